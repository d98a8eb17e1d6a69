/*
 * Draws one or two straight cursor lines and a text label on a QCustomPlot, placed in the plot
 * coordinates of one fixed pair of axes. The constructor creates the items; later calls act on
 * those that still exist, because the plot owns them and may delete them first. Moving the lines
 * reads the axis ranges afresh, while the label is moved by a separate call, so a caller that
 * moves one normally moves both.
 */
#include "scope/tracerline.h"

#include "scope/scopeplotwidget.h"

#include <qcustomplot.h>

namespace {

// The fixed frame of the lines: the scope plot's reference axes; on any other plot its
// first key and value axes.
QCPAxis *referenceXAxis(QCustomPlot *plot)
{
    if (auto *scope = qobject_cast<ScopePlotWidget *>(plot))
        return scope->m_refXAxis;
    return plot->xAxis;
}

QCPAxis *referenceYAxis(QCustomPlot *plot)
{
    if (auto *scope = qobject_cast<ScopePlotWidget *>(plot))
        return scope->m_refYAxis;
    return plot->yAxis;
}

const QColor kLineColor(QStringLiteral("#00FF00"));

// Both points start at (0, 0), which gives the line no direction; updatePosition has to set them
// apart before there is a line to draw.
QCPItemStraightLine *makeLine(QCustomPlot *plot, QCPAxis *xAxis, QCPAxis *yAxis)
{
    auto *line = new QCPItemStraightLine(plot);
    line->setLayer(QStringLiteral("overlay"));
    line->setPen(QPen(kLineColor, 1, Qt::SolidLine));
    line->setClipToAxisRect(true);
    for (QCPItemPosition *position : {line->point1, line->point2}) {
        position->setAxes(xAxis, yAxis);
        position->setType(QCPItemPosition::ptPlotCoords);
        position->setCoords(0, 0);
    }
    return line;
}

} // namespace

// A null plot leaves the item pointers null, and the other methods then do nothing. A type outside
// the three enum values gets a label but no line.
TracerLine::TracerLine(QCustomPlot *plot, int type, QObject *parent)
    : QObject(parent), m_plot(plot), m_type(type)
{
    if (!plot)
        return;
    QCPAxis *xAxis = referenceXAxis(plot);
    QCPAxis *yAxis = referenceYAxis(plot);
    if (type == Horizontal || type == Both)
        m_hLine = makeLine(plot, xAxis, yAxis);
    if (type == Vertical || type == Both)
        m_vLine = makeLine(plot, xAxis, yAxis);

    m_label = new QCPItemText(plot);
    m_label->setClipToAxisRect(false);
    m_label->position->setAxes(xAxis, yAxis);
    m_label->position->setType(QCPItemPosition::ptPlotCoords);
    m_label->position->setCoords(0, 0);
    m_label->setColor(kLineColor);
    m_label->setFont(QFont(QStringLiteral("Arial"), 12));
}

TracerLine::~TracerLine()
{
    if (!m_plot)
        return;
    // removeItem deletes the item; one already gone reads null.
    for (QCPAbstractItem *item : {static_cast<QCPAbstractItem *>(m_hLine.data()),
                                  static_cast<QCPAbstractItem *>(m_vLine.data()),
                                  static_cast<QCPAbstractItem *>(m_label.data())}) {
        if (item)
            m_plot->removeItem(item);
    }
}

void TracerLine::updatePosition(double x, double y)
{
    if (!m_plot)
        return;
    m_x = x;
    m_y = y;
    const QCPRange rx = referenceXAxis(m_plot)->range();
    const QCPRange ry = referenceYAxis(m_plot)->range();
    // Two points with the same x make the line vertical: x = 5 with a value range of 0..10 gives
    // (5, 0) and (5, 10). The item extends beyond its points, so a later pan or zoom does not
    // shorten it.
    if (m_vLine) {
        m_vLine->point1->setCoords(x, ry.lower);
        m_vLine->point2->setCoords(x, ry.upper);
    }
    if (m_hLine) {
        m_hLine->point1->setCoords(rx.lower, y);
        m_hLine->point2->setCoords(rx.upper, y);
    }
}

void TracerLine::setLabelCoords(double x, double y)
{
    if (m_plot && m_label)
        m_label->position->setCoords(x, y);
}

void TracerLine::setLabelText(const QString &text)
{
    if (m_plot && m_label)
        m_label->setText(text);
}

void TracerLine::setLabelColor(const QColor &color)
{
    if (m_plot && m_label)
        m_label->setColor(color);
}

void TracerLine::setLabelAlignment(Qt::Alignment alignment)
{
    if (m_plot && m_label)
        m_label->setPositionAlignment(alignment);
}

void TracerLine::hideLabel()
{
    if (m_plot && m_label)
        m_label->setVisible(false);
}

void TracerLine::setPen(const QPen &pen)
{
    if (!m_plot)
        return;
    if (m_vLine)
        m_vLine->setPen(pen);
    if (m_hLine)
        m_hLine->setPen(pen);
}

// Showing also brings back a label that hideLabel had hidden, so a caller that wants bare lines
// calls hideLabel afterwards.
void TracerLine::setVisible(bool visible)
{
    if (!m_plot)
        return;
    if (m_vLine)
        m_vLine->setVisible(visible);
    if (m_hLine)
        m_hLine->setVisible(visible);
    if (m_label)
        m_label->setVisible(visible);
}

// The label does not count: a tracer with only its label showing reads as hidden.
bool TracerLine::isVisible() const
{
    return (m_vLine && m_vLine->visible()) || (m_hLine && m_hLine->visible());
}
