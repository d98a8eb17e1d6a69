/*
 * Builds a tag from three plot items chained by anchors: a hidden tracer holds the marked point,
 * and the label and arrow hang on it at pixel offsets. The type picks the tracer's coordinate
 * system in the constructor and the offsets in updatePosition, so the two switches have to agree.
 * Moving the tag sets the tracer's coordinates, and the rest follows.
 */
#include "scope/tracertag.h"

#include <qcustomplot.h>

// A null plot leaves the item pointers null, and the other methods then do nothing.
TracerTag::TracerTag(QCustomPlot *plot, int type, QObject *parent) : QObject(parent), m_plot(plot), m_type(type)
{
    if (!plot)
        return;
    const QPen pen(Qt::red, 1);

    // The tracer only carries the anchor; it is never drawn.
    m_tracer = new QCPItemTracer(plot);
    m_tracer->setPen(pen);
    m_tracer->setBrush(Qt::NoBrush);
    m_tracer->setStyle(QCPItemTracer::tsCircle);
    m_tracer->setInterpolating(true);
    m_tracer->setVisible(false);

    m_label = new QCPItemText(plot);
    m_label->setLayer(QStringLiteral("overlay"));
    m_label->setClipToAxisRect(false);
    m_label->setPadding(QMargins(8, 0, 8, 0));
    m_label->setBrush(QBrush(Qt::white));
    m_label->setPen(pen);
    m_label->setFont(QFont(QStringLiteral("Arial"), 8));
    m_label->setColor(Qt::black);
    m_label->setTextAlignment(Qt::AlignLeft);
    m_label->setText(QString());
    // With a parent anchor the label's coordinates are pixel offsets from the tracer, x to the
    // right and y downwards, no longer plot units.
    m_label->position->setParentAnchor(m_tracer->position);

    m_arrow = new QCPItemLine(plot);
    m_arrow->setLayer(QStringLiteral("overlay"));
    m_arrow->setClipToAxisRect(false);
    m_arrow->setPen(pen);
    m_arrow->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 8, 10));

    switch (type) {
    case 0:
        m_tracer->position->setTypeX(QCPItemPosition::ptPlotCoords);
        m_tracer->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
        m_tracer->setSize(7);
        m_label->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
        m_arrow->end->setParentAnchor(m_tracer->position);
        m_arrow->start->setParentAnchor(m_arrow->end);
        m_arrow->start->setCoords(0, 20);
        break;
    case 1:
        // The mirror of type 0: x is a fraction of the axis rect's width and y a plot value, so
        // the tag stays at the edge while the key axis scrolls.
        m_tracer->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
        m_tracer->position->setTypeY(QCPItemPosition::ptPlotCoords);
        m_tracer->setSize(7);
        m_label->setPositionAlignment(Qt::AlignRight | Qt::AlignHCenter);
        m_arrow->end->setParentAnchor(m_tracer->position);
        // The start hangs on the label, not on the tracer: with the label 20 pixels left of the
        // point, the arrow starts 40 pixels left of it.
        m_arrow->start->setParentAnchor(m_label->position);
        m_arrow->start->setCoords(-20, 0);
        break;
    default:
        m_tracer->position->setTypeX(QCPItemPosition::ptPlotCoords);
        m_tracer->position->setTypeY(QCPItemPosition::ptPlotCoords);
        m_tracer->setSize(10);
        m_label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        m_arrow->end->setParentAnchor(m_tracer->position);
        m_arrow->start->setParentAnchor(m_arrow->end);
        m_arrow->start->setCoords(20, 0);
        break;
    }
}

TracerTag::~TracerTag()
{
    // Each item removes itself through the plot that holds it; one already gone (with its
    // plot) reads null and the plot is not touched.
    for (QCPAbstractItem *item : {static_cast<QCPAbstractItem *>(m_tracer.data()),
                                  static_cast<QCPAbstractItem *>(m_arrow.data()),
                                  static_cast<QCPAbstractItem *>(m_label.data())}) {
        if (item)
            item->parentPlot()->removeItem(item);
    }
}

// Takes over the axes only. The tracer is not bound to the graph's data, so it does not snap to
// samples; its place comes from updatePosition.
void TracerTag::setGraph(QCPGraph *graph)
{
    if (m_tracer && graph)
        m_tracer->position->setAxes(graph->keyAxis(), graph->valueAxis());
}

void TracerTag::setVisible(bool visible)
{
    if (m_arrow)
        m_arrow->setVisible(visible);
    if (m_label)
        m_label->setVisible(visible);
}

bool TracerTag::isVisible() const
{
    return (m_label && m_label->visible()) || (m_arrow && m_arrow->visible());
}

// The pen also draws the label's frame; the text keeps the colour given to setText.
void TracerTag::setPen(const QPen &pen)
{
    if (m_tracer)
        m_tracer->setPen(pen);
    if (m_arrow)
        m_arrow->setPen(pen);
    if (m_label)
        m_label->setPen(pen);
}

void TracerTag::setText(const QString &text, const QColor &color)
{
    if (!m_label)
        return;
    m_label->setText(text);
    m_label->setColor(color);
}

void TracerTag::updatePositionRight(double x, double y)
{
    updatePosition(x, y, 1);
}

void TracerTag::updatePositionLeft(double x, double y)
{
    updatePosition(x, y, -1);
}

// side: 1 label right of the point, -1 left of it (type 2).
void TracerTag::updatePosition(double x, double y, int side)
{
    if (!m_tracer || !m_label || !m_arrow)
        return;
    switch (m_type) {
    case 0:
        // An axis rect ratio of 1.0 is the bottom edge, whatever the value range; the label then
        // hangs 15 pixels below it.
        m_tracer->position->setCoords(x, 1.0);
        m_label->position->setCoords(0, 15);
        m_arrow->start->setCoords(0, 15);
        m_arrow->end->setCoords(0, 0);
        // Types 0 and 1 write their own text in black on each move, replacing what setText gave.
        // The default type leaves text and colour to the caller.
        setText(QString::number(x, 'g', 6), Qt::black);
        break;
    case 1:
        m_tracer->position->setCoords(0, y);
        m_label->position->setCoords(-20, 0);
        setText(QString::number(y, 'g', 6), Qt::black);
        break;
    default:
        m_label->setPositionAlignment((side > 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
        m_tracer->position->setCoords(x, y);
        // Label and arrow tail share one spot. Side 1 puts the label's left edge at +20 pixels,
        // side -1 its right edge at -20, so the text grows away from the point.
        m_label->position->setCoords(20 * side, 0);
        m_arrow->end->setCoords(0, 0);
        m_arrow->start->setCoords(20 * side, 0);
        break;
    }
}
