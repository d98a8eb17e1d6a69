/*
 * Plots several channels over one shared sample-index axis and lets the user measure them with
 * cursor lines and tags. Samples get a running key per channel and widen that channel's extremes;
 * samplesAdded then refits the value axis, scrolls the window and puts the cursor lines back. The
 * cursor lines live on reference axes of their own, which panning and zooming leave alone. The
 * mouse handlers share m_selectedLine and m_dragState: hovering selects a line, a press chooses
 * between panning and moving that line, and a release ends either. Hovering, panning and zooming
 * rest while the scope runs.
 */
#include "scope/scopeplotwidget.h"

#include "core/global.h"
#include "scope/scopeformat.h"

#include <QCoreApplication>
#include <QtNumeric>
#include <algorithm>
#include <cmath>

namespace {

const QColor kCursorColor(QStringLiteral("#00ff00"));

// Half the height of the value range of a channel whose samples are all equal.
constexpr double kFlatMargin = 0.0001;
// Share of a channel's value span added above and below it.
constexpr double kRangeMargin = 0.3;

// Proximity of the mouse to a cursor line, as a share of the reference span.
constexpr double kVerticalTolerance = 0.005;
// With the reference ranges set in initPlot, a vertical line is caught within 5 of 1000 units and
// a horizontal one within 0.04 of 2.
constexpr double kHorizontalTolerance = 0.02;

// A channel's graph. Where more samples are visible than the axis rect has pixel columns,
// the library draws each column as vertical strokes that already cover their neighbours,
// and a 2-pixel pen there costs seconds per redraw at 10^6 samples (each stroke is
// outlined and filled); those strokes are drawn with a 1-pixel pen of the same colour.
// Sparser data keep the channel's own pen.
class ScopeGraph : public QCPGraph
{
public:
    using QCPGraph::QCPGraph;

protected:
    void draw(QCPPainter *painter) override
    {
        const QCPRange keys = keyAxis()->range();
        const auto begin = data()->findBegin(keys.lower);
        const auto end = data()->findEnd(keys.upper);
        const double columns = std::fabs(keyAxis()->coordToPixel(keys.upper) - keyAxis()->coordToPixel(keys.lower));
        // 5000 visible samples on 800 pixel columns get the thin pen, 500 do not. Vector output
        // keeps the channel's own pen at any density.
        if (end - begin <= columns || pen().widthF() <= 1.0 || painter->modes().testFlag(QCPPainter::pmVectorized)) {
            QCPGraph::draw(painter);
            return;
        }
        const QPen own = pen();
        QPen thin = own;
        // Width 0 is Qt's cosmetic pen, one pixel wide whatever the painter's scale.
        thin.setWidth(0);
        setPen(thin);
        QCPGraph::draw(painter);
        // Without this the next call would read width 0 in the test above, and sparse data would
        // stay thin too.
        setPen(own);
    }
};

} // namespace

ScopePlotWidget::ScopePlotWidget(QWidget *parent) : QCustomPlot(parent)
{
    initPlot();
    initCursorLines();
}

ScopePlotWidget::~ScopePlotWidget()
{
    // The lines and tags put items on this plot; they take them off while the plot is
    // still whole. Each goes once, through the member that made it (the highlighted line
    // is one of the cursor lines, and its guard reads null afterwards).
    delete m_mouseMoveLine.data();
    delete m_cursorline_y2.data();
    delete m_cursorline_y1.data();
    delete m_cursorline_x2.data();
    delete m_cursorline_x1.data();
    qDeleteAll(m_tracerTags);
    m_tracerTags.clear();
}

// The added axes share one rect with yAxis1, so each channel has its own scale while all of them
// use xAxis for their keys. The grid has separate axes and therefore stands still when the data
// are panned.
void ScopePlotWidget::initPlot()
{
    QCPAxisRect *rect = axisRect();
    yAxis1 = yAxis;
    auto newAxis = [rect](QCPAxis::AxisType type) { return rect->addAxis(type, new QCPAxis(rect, type)); };
    yAxis2 = newAxis(QCPAxis::atLeft);
    yAxis3 = newAxis(QCPAxis::atLeft);
    yAxis4 = newAxis(QCPAxis::atLeft);
    m_gridYAxis = newAxis(QCPAxis::atLeft);
    m_refYAxis = newAxis(QCPAxis::atLeft);
    m_gridXAxis = newAxis(QCPAxis::atBottom);
    m_refXAxis = newAxis(QCPAxis::atBottom);

    yAxis1->setObjectName(QStringLiteral("yAxis1"));
    yAxis2->setObjectName(QStringLiteral("yAxis2"));
    yAxis3->setObjectName(QStringLiteral("yAxis3"));
    yAxis4->setObjectName(QStringLiteral("yAxis4"));

    for (QCPAxis *axis : {yAxis1, yAxis2, yAxis3, yAxis4, xAxis, m_refYAxis, m_refXAxis})
        axis->setVisible(false);

    // An axis ignores a range of zero size, so a channel without samples starts at -0.0001 to
    // 0.0001.
    for (int i = 0; i < kChannels; ++i)
        valueAxis(i)->setRange(-kFlatMargin, kFlatMargin);
    m_refYAxis->setRange(-1, 1);
    m_refXAxis->setRange(0, 1000);

    // A new graph registers itself with the plot, which then owns it. The order of creation makes
    // graph(i) the graph of channel i, so no other graph may be added before these.
    for (int i = 0; i < kChannels; ++i) {
        QCPGraph *g = new ScopeGraph(xAxis, yAxis);
        g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssNone, 6));
        g->setLineStyle(QCPGraph::lsLine);
        g->setValueAxis(valueAxis(i));
    }

    // Tags start hidden: the scope window shows them by channel.
    for (int i = 0; i < kChannels; ++i) {
        auto *tag = new TracerTag(this, 2, nullptr);
        m_tracerTags.append(tag);
        tag->setGraph(graph(i));
        tag->setVisible(false);
    }

    // iRangeZoom has to stay set for the zoom step that wheelEvent leaves to the library.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectAxes | QCP::iSelectLegend |
                    QCP::iSelectPlottables);

    const QPen basePen(Qt::white, 3);
    const QPen gridPen(Qt::white, 0.5, Qt::DashLine);
    m_gridXAxis->ticker()->setTickCount(10);
    m_gridXAxis->grid()->setVisible(true);
    m_gridXAxis->setBasePen(basePen);
    m_gridXAxis->setTickLabelColor(Qt::white);
    m_gridXAxis->setTickLabels(false);
    m_gridXAxis->grid()->setPen(gridPen);

    m_gridYAxis->ticker()->setTickCount(10);
    m_gridYAxis->setRange(0, 100);
    m_gridYAxis->setTickLabels(false);
    m_gridYAxis->grid()->setVisible(true);
    m_gridYAxis->setBasePen(basePen);
    m_gridYAxis->setTickLabelColor(Qt::white);
    m_gridYAxis->grid()->setPen(gridPen);

    setBackground(QBrush(QColor(7, 80, 117)));
    // Solid 2-pixel pens drawn segment by segment: an outline of the whole polyline costs
    // several times more (see ScopeGraph for dense channels).
    setPlottingHint(QCP::phFastPolylines, true);

    // Centre lines of the display, in axis-rect ratio.
    const struct { double x1, y1, x2, y2; } centres[] = {{0, 0.5, 1, 0.5}, {0.5, 0, 0.5, 1}};
    for (const auto &c : centres) {
        auto *line = new QCPItemLine(this);
        line->setPen(QPen(Qt::white, 1));
        line->start->setType(QCPItemPosition::ptAxisRectRatio);
        line->end->setType(QCPItemPosition::ptAxisRectRatio);
        line->start->setCoords(c.x1, c.y1);
        line->end->setCoords(c.x2, c.y2);
        // The overlay layer lies above the graphs, so the data do not cover the centre lines.
        line->setLayer(QStringLiteral("overlay"));
    }
}

// The object name is more than a label: isVerticalCursor recognises the x lines by it, so a name
// changed on one side only would make the hover test compare the wrong coordinate.
QPointer<TracerLine> ScopePlotWidget::createCursorLine(QCustomPlot *plot, int type, const QString &objectName,
                                                       Qt::Alignment alignment, const QString &labelText)
{
    QPointer<TracerLine> line = new TracerLine(plot, type, nullptr);
    line->setObjectName(objectName);
    line->setLabelAlignment(alignment);
    line->setLabelText(labelText);
    line->setVisible(false);
    return line;
}

void ScopePlotWidget::initCursorLines()
{
    m_cursorline_x1 = createCursorLine(this, TracerLine::Vertical, QStringLiteral("m_cursorline_x1"),
                                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" x1"));
    m_cursorline_x2 = createCursorLine(this, TracerLine::Vertical, QStringLiteral("m_cursorline_x2"),
                                       Qt::AlignLeft | Qt::AlignBottom, QStringLiteral(" x2"));
    m_cursorline_y1 = createCursorLine(this, TracerLine::Horizontal, QStringLiteral("m_cursorline_y1"),
                                       Qt::AlignLeft | Qt::AlignTop, QStringLiteral(" y1"));
    m_cursorline_y2 = createCursorLine(this, TracerLine::Horizontal, QStringLiteral("m_cursorline_y2"),
                                       Qt::AlignRight | Qt::AlignTop, QStringLiteral(" y2"));
    // This line is not among those isCursorLine accepts: it follows the mouse and can be neither
    // grabbed nor sent home.
    m_mouseMoveLine = new TracerLine(this, TracerLine::Vertical, nullptr);
    m_mouseMoveLine->setObjectName(QStringLiteral("m_mouseMoveLine"));
    m_mouseMoveLine->setVisible(false);
    m_mouseMoveLine->hideLabel();
}

// Takes an index from 0, while lineNum in the methods below counts from 1. An index outside 0 to 2
// gives yAxis4, so callers check their range first.
QCPAxis *ScopePlotWidget::valueAxis(int index) const
{
    switch (index) {
    case 0:
        return yAxis1;
    case 1:
        return yAxis2;
    case 2:
        return yAxis3;
    default:
        return yAxis4;
    }
}

// ---- data -------------------------------------------------------------------------------

void ScopePlotWidget::addData(int lineNum, double value)
{
    if (lineNum < 1 || lineNum > kChannels)
        return;
    const int i = lineNum - 1;
    // The key is the number of samples so far: the first one lies at 0. A value that is not finite
    // uses up its key too, which keeps the channels aligned by sample index.
    const double key = m_sampleCount[i];
    m_sampleCount[i] += 1;

    // A value that is not finite is no number: a NaN point at its key breaks the line
    // on both sides of it, and the value range leaves it out.
    const bool finite = std::isfinite(value);
    graph(i)->addData(key, finite ? value : qQNaN());
    if (finite)
        widenRange(i, value);
    samplesAdded(i, finite);
}

void ScopePlotWidget::addSamples(int lineNum, const QVector<double> &values,
                                 const std::function<double(double)> &convert)
{
    if (lineNum < 1 || lineNum > kChannels || values.isEmpty())
        return;
    // Does for a whole batch what addData does for one value, but refits the axis and emits the
    // signal once at the end.
    const int i = lineNum - 1;
    QVector<QCPGraphData> points;
    points.reserve(values.size());
    double key = m_sampleCount[i];
    bool drawn = false;
    for (double value : values) {
        if (convert)
            value = convert(value);
        // Tested after the conversion, since that can itself yield an infinity or a NaN.
        if (std::isfinite(value)) {
            widenRange(i, value);
            drawn = true;
        } else {
            value = qQNaN(); // a break in the line, as in addData
        }
        points.append(QCPGraphData(key, value));
        key += 1;
    }
    m_sampleCount[i] = key;
    // true tells the container that the points are already sorted: the keys rise by 1 and continue
    // after the last stored one. updateTags relies on that order for its binary search.
    graph(i)->data()->add(points, true);
    samplesAdded(i, drawn);
}

void ScopePlotWidget::setSamples(int lineNum, const QVector<double> &values,
                                 const std::function<double(double)> &convert)
{
    if (lineNum < 1 || lineNum > kChannels)
        return;
    const int i = lineNum - 1;
    graph(i)->data()->clear();
    m_sampleCount[i] = 0;
    // Makes widenRange start from the first new value; otherwise the extremes of the replaced
    // samples would still stretch the axis.
    m_hasRange[i] = false;
    valueAxis(i)->setRange(-kFlatMargin, kFlatMargin);
    // With empty values this returns at once, so the channel stays empty and no signal is emitted.
    addSamples(lineNum, values, convert);
}

// Expects a finite value. A NaN taken as the first value would stay, because no later comparison
// with it is true.
void ScopePlotWidget::widenRange(int i, double value)
{
    if (!m_hasRange[i]) {
        m_min[i] = m_max[i] = value;
        m_hasRange[i] = true;
    } else {
        m_min[i] = std::min(m_min[i], value);
        m_max[i] = std::max(m_max[i], value);
    }
}

// Common end of addData and addSamples; drawn tells whether a finite value arrived. It asks for no
// replot itself, so many calls can be made before one redraw.
void ScopePlotWidget::samplesAdded(int i, bool drawn)
{
    if (drawn) {
        // Samples from 2 to 12 give a margin of 3 and an axis from -1 to 15; a channel constant at
        // 5 gets 4.9999 to 5.0001.
        const double margin = m_min[i] == m_max[i] ? kFlatMargin : kRangeMargin * (m_max[i] - m_min[i]);
        valueAxis(i)->setRange(m_min[i] - margin, m_max[i] + margin);
    }
    // The longest channel sets the right edge, whichever channel has just grown. At a width of
    // 1000 and 1500 samples the window becomes 500 to 1500.
    const double maxCount = *std::max_element(m_sampleCount, m_sampleCount + kChannels);

    emit sigUpdateScopeInfo();

    // The window follows the leading channel once the data pass its right edge; a range
    // the user panned or zoomed stays until then.
    if (graph(i)->dataCount() - 1 > xAxis->range().upper)
        xAxis->setRange(maxCount - m_xRangeWidth, maxCount);

    // Shown cursor lines go home with each addition, so a position set by dragging lasts until the
    // next samples arrive.
    homeCursorLines();
}

void ScopePlotWidget::clearData()
{
    for (int i = 0; i < kChannels; ++i)
        graph(i)->data()->clear();
    replot(rpRefreshHint);
    // Restarts the keys at 0. m_min and m_max may keep old values, because m_hasRange makes
    // widenRange overwrite both at the next finite sample.
    for (int i = 0; i < kChannels; ++i) {
        m_sampleCount[i] = 0;
        m_hasRange[i] = false;
    }
    xAxis->setRange(0, m_xRangeWidth);
    for (int i = 0; i < kChannels; ++i)
        valueAxis(i)->setRange(-kFlatMargin, kFlatMargin);
}

// ---- channels ---------------------------------------------------------------------------

void ScopePlotWidget::setLineColor(QColor color, int lineNum)
{
    if (lineNum < 1 || lineNum > kChannels)
        return;
    // Replaces the whole pen. Width 2 is above the limit in ScopeGraph::draw, so dense data of
    // this channel are still thinned.
    graph(lineNum - 1)->setPen(QPen(color, 2, Qt::SolidLine));
    replot(rpRefreshHint);
}

void ScopePlotWidget::setLineVisible(int lineNum, bool isVisible)
{
    if (lineNum < 1 || lineNum > kChannels)
        return;
    QCPGraph *g = graph(lineNum - 1);
    // An unchanged state ends here and saves a full replot.
    if (g->visible() == isVisible)
        return;
    g->setVisible(isVisible);
    replot(rpRefreshHint);
}

void ScopePlotWidget::setTagVisible(int lineNum, bool isVisible)
{
    if (lineNum < 1 || lineNum > m_tracerTags.size())
        return;
    m_tracerTags.at(lineNum - 1)->setVisible(isVisible);
    replot(rpRefreshHint);
}

// ---- cursor lines -----------------------------------------------------------------------

bool ScopePlotWidget::isCursorLine(const TracerLine *line) const
{
    // Without the null test a null line would equal a guard whose line is already gone.
    return line && (line == m_cursorline_x1 || line == m_cursorline_x2 || line == m_cursorline_y1 ||
                    line == m_cursorline_y2);
}

bool ScopePlotWidget::isVerticalCursor(const TracerLine *line) const
{
    return line && (line->objectName() == QLatin1String("m_cursorline_x1") ||
                    line->objectName() == QLatin1String("m_cursorline_x2"));
}

// mouseMoveEvent uses this to choose between a full replot and one of the overlay layer alone.
bool ScopePlotWidget::anyCursorLineShown() const
{
    for (const TracerLine *line : {m_cursorline_x1.data(), m_cursorline_x2.data(), m_cursorline_y1.data(),
                                   m_cursorline_y2.data()}) {
        if (line && line->isVisible())
            return true;
    }
    return false;
}

// Takes x and y in reference coordinates and pins the label to one end of the line: x1 at the top,
// x2 at the bottom, y1 at the left, y2 at the right. The label has to be set along with each move,
// or it would stay behind.
void ScopePlotWidget::placeCursorLine(TracerLine *line, double x, double y)
{
    if (!line)
        return;
    const QCPRange rx = m_refXAxis->range();
    const QCPRange ry = m_refYAxis->range();
    line->updatePosition(x, y);
    if (line == m_cursorline_x1)
        line->setLabelCoords(x, ry.upper);
    else if (line == m_cursorline_x2)
        line->setLabelCoords(x, ry.lower);
    else if (line == m_cursorline_y1)
        line->setLabelCoords(rx.lower, y);
    else if (line == m_cursorline_y2)
        line->setLabelCoords(rx.upper, y);
}

// With reference ranges 0 to 1000 and -1 to 1, x1 goes to 250, x2 to 750, y1 to 0.5 and y2 to
// -0.5. Hidden lines are not moved.
void ScopePlotWidget::homeCursorLines()
{
    const QCPRange rx = m_refXAxis->range();
    const QCPRange ry = m_refYAxis->range();
    const double sx = rx.size(), sy = ry.size();
    const struct { TracerLine *line; double x, y; } homes[] = {
        {m_cursorline_x1, rx.lower + sx / 4, ry.upper},
        {m_cursorline_x2, rx.lower + 3 * sx / 4, ry.lower},
        {m_cursorline_y1, rx.lower, ry.lower + 3 * sy / 4},
        {m_cursorline_y2, rx.upper, ry.lower + sy / 4},
    };
    for (const auto &home : homes) {
        if (home.line && home.line->isVisible())
            placeCursorLine(home.line, home.x, home.y);
    }
}

// Compares only the coordinate that the line fixes: x for a vertical line, y for a horizontal one.
// The line must not be null; highlightCursorLine checks that before calling.
bool ScopePlotWidget::isNearLine(const TracerLine *line, double rx, double ry, double tolerance) const
{
    return isVerticalCursor(line) ? std::fabs(rx - line->x()) < tolerance : std::fabs(ry - line->y()) < tolerance;
}

void ScopePlotWidget::highlightCursorLine(TracerLine *line, QMouseEvent *event)
{
    if (!line)
        return;
    const QPoint pos = event->pos();
    const double rx = m_refXAxis->pixelToCoord(pos.x());
    const double ry = m_refYAxis->pixelToCoord(pos.y());
    const bool vertical = isVerticalCursor(line);
    const double span = vertical ? m_refXAxis->range().size() : m_refYAxis->range().size();
    // A grabbed line stays highlighted while the button is held.
    const bool held = (event->buttons() & Qt::LeftButton) && m_selectedLine;
    // Pointer and line within the reference range are at most one span apart, so twice the span
    // always passes.
    const double tolerance = held ? 2 * span : (vertical ? kVerticalTolerance : kHorizontalTolerance) * span;

    if (isNearLine(line, rx, ry, tolerance)) {
        line->setPen(QPen(kCursorColor, 3, Qt::SolidLine));
        line->setLabelColor(kCursorColor);
        m_selectedLine = line;
    } else {
        line->setPen(QPen(kCursorColor, 1, Qt::SolidLine));
        line->setLabelColor(kCursorColor);
        // Only the selected line itself may give up the selection; a miss on another line must not
        // clear it.
        if (m_selectedLine == line)
            m_selectedLine = nullptr;
    }
}

// ---- tags -------------------------------------------------------------------------------

void ScopePlotWidget::updateTagText(TracerTag *tag, double x, double y)
{
    // Without a provider x is shown as a plain sample index.
    bool sampleIndex = true;
    TimeBase timeBase;
    if (m_timeBaseProvider) {
        timeBase = m_timeBaseProvider();
        // The mode is compared as translated text, so the provider has to return it in the
        // language now in use.
        sampleIndex = timeBase.modeText == QCoreApplication::translate("ScopeWidget", "Computer");
    }
    // At a sample period of 50 us, x = 30 reads 1500.0us and x = 40 reads 2ms.
    const QString xText = sampleIndex ? QString::number(x, 'f', 2)
                                      : ScopeFormat::formatTimeWithUnit(timeBase.samplePeriodUs * x);
    tag->setText(QStringLiteral("x:%1\ny:%2").arg(xText, QString::number(y, 'f', 2)), Qt::black);
}

// Moves the tag of each visible channel to the sample at x. The result is true when a tag on
// display moved, which tells mouseMoveEvent that the overlay needs drawing.
bool ScopePlotWidget::updateTags(double x)
{
    bool shownTagMoved = false;
    const QCPRange keyRange = xAxis->range();
    // In the last ninth of the window the tag takes its left position: for keys 0 to 900 that
    // starts above 800.
    const bool leftOfPoint = x > keyRange.upper - std::fabs(keyRange.size()) / 9;
    for (int i = 0; i < m_tracerTags.size(); ++i) {
        TracerTag *tag = m_tracerTags.at(i);
        QCPGraph *g = graph(i);
        // Set on each pass, so a colour changed through setLineColor reaches the tag with the next
        // mouse move.
        tag->setPen(QPen(g->pen().color(), 1.5));
        tag->setGraph(g);
        if (!g->visible())
            continue;
        // The sample at or just below x (the first one when x is below all of them).
        const QSharedPointer<QCPGraphDataContainer> data = g->data();
        if (data->isEmpty())
            continue;
        // For keys 0, 1, 2, 3 and x = 2.6 the search stops at 3 and the step back gives 2; for x =
        // -0.4 it stops at the first sample, which is kept.
        auto it = std::upper_bound(data->constBegin(), data->constEnd(), x,
                                   [](double key, const QCPGraphData &d) { return key < d.key; });
        if (it != data->constBegin())
            --it;
        const double v = it->value;
        // A row without a number has nothing to point at: the tag stays where it was.
        if (std::isnan(v))
            continue;
        // The tag shows the mouse's own x, not the sample's key, together with that sample's
        // value.
        updateTagText(tag, x, v);
        if (leftOfPoint)
            tag->updatePositionLeft(x, v);
        else
            tag->updatePositionRight(x, v);
        shownTagMoved = shownTagMoved || tag->isVisible();
    }
    return shownTagMoved;
}

// ---- mouse ------------------------------------------------------------------------------

void ScopePlotWidget::mousePressEvent(QMouseEvent *event)
{
    // The base handler is not called, so the library starts no range drag of its own beside the
    // panning in mouseMoveEvent.
    if (event->button() != Qt::LeftButton)
        return;
    m_pressPos = event->pos();
    // State 1 pans the view and 2 moves a cursor line. Panning is assumed until the press proves
    // to lie on the highlighted line.
    m_dragState = 1;
    TracerLine *line = m_selectedLine;
    if (line) {
        const double rx = m_refXAxis->pixelToCoord(m_pressPos.x());
        const double ry = m_refYAxis->pixelToCoord(m_pressPos.y());
        const bool vertical = line == m_cursorline_x1 || line == m_cursorline_x2;
        const bool horizontal = line == m_cursorline_y1 || line == m_cursorline_y2;
        if ((vertical && std::fabs(rx - line->x()) < kVerticalTolerance * m_refXAxis->range().size()) ||
            (horizontal && std::fabs(ry - line->y()) < kHorizontalTolerance * m_refYAxis->range().size()))
            m_dragState = 2;
    }
}

void ScopePlotWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // In state 0 the hover test of mouseMoveEvent runs again; the line stays selected until the
    // pointer leaves it.
    m_pressPos = QPoint(0, 0);
    m_dragState = 0;
}

void ScopePlotWidget::mouseMoveEvent(QMouseEvent *event)
{
    // Called before the running check, so the library's mouse signals still go out while the scope
    // runs.
    QCustomPlot::mouseMoveEvent(event);
    if (Global::instance()->m_isScopeRunning)
        return;

    const QPoint pos = event->pos();
    const double x = xAxis->pixelToCoord(pos.x());
    const double y = yAxis1->pixelToCoord(pos.y());
    const double rx = m_refXAxis->pixelToCoord(pos.x());
    const double ry = m_refYAxis->pixelToCoord(pos.y());
    // Outside the axis rect nothing moves. m_pressPos keeps the last position handled, so a drag
    // that returns continues from there.
    if (!xAxis->range().contains(x) || !yAxis1->range().contains(y))
        return;

    if (m_dragState == 0) {
        for (TracerLine *line : {m_cursorline_x1.data(), m_cursorline_x2.data(), m_cursorline_y1.data(),
                                 m_cursorline_y2.data()}) {
            // While a line is selected only that one is tested again, so two lines close together
            // are never highlighted at once.
            if (m_selectedLine && m_selectedLine != line)
                continue;
            highlightCursorLine(line, event);
            if (m_selectedLine)
                break;
        }
    }

    const bool shownTagMoved = updateTags(x);

    const bool leftHeld = event->buttons() & Qt::LeftButton;
    if (leftHeld) {
        if (m_dragState == 1) {
            // Dragging from pixel 400 to 300 in a widget 800 wide shifts a range of 1000 by 125,
            // so the data follow the mouse.
            xAxis->moveRange((m_pressPos.x() - pos.x()) * xAxis->range().size() / width());
            // Each axis moves by the same share of its own range. The difference is reversed
            // against x because pixel rows count downward.
            for (int i = 0; i < kChannels; ++i) {
                QCPAxis *axis = valueAxis(i);
                axis->moveRange((pos.y() - m_pressPos.y()) * axis->range().size() / height());
            }
        } else if (m_dragState == 2 && isCursorLine(m_selectedLine) && m_selectedLine->isVisible()) {
            placeCursorLine(m_selectedLine, rx, ry);
        }
        emit sigUpdateScopeInfo();
        // The next move counts from here; otherwise the distance already panned would be added
        // again.
        m_pressPos = pos;
    }

    bool mouseLineMoved = false;
    // A move event can arrive at an unchanged position, and then the mouse line needs no redraw.
    if (pos != m_lastMovePos) {
        if (m_mouseMoveLine && m_mouseMoveLine->isVisible()) {
            m_mouseMoveLine->updatePosition(rx, ry);
            mouseLineMoved = true;
        }
        m_lastMovePos = pos;
    }

    if (leftHeld || mouseLineMoved || anyCursorLineShown())
        replot(rpRefreshHint);
    else if (shownTagMoved)
        layer(QStringLiteral("overlay"))->replot(); // the tags are on this buffered layer
}

void ScopePlotWidget::wheelEvent(QWheelEvent *event)
{
    if (Global::instance()->m_isScopeRunning)
        return;

    const QPointF pos = event->position();
    // Scaling about this key keeps the sample under the pointer in place.
    const double k = xAxis->pixelToCoord(pos.x());
    // One wheel notch is 120, which gives a factor of about 0.89 forward and 1.12 backward. Two
    // notches in one event would give 0.8 or 1.25 and are held to 0.85 and 1.15.
    double factor = std::pow(0.8, event->angleDelta().y() / 240.0);
    if (factor > 1.15)
        factor = 1.15;
    else if (factor <= 0.85)
        factor = 0.85;

    // Each value axis is scaled about its own coordinate at the pointer's height, so the channels
    // keep their places relative to the mouse.
    auto scaleValueAxes = [this, factor, pos] {
        for (int i = 0; i < kChannels; ++i) {
            QCPAxis *axis = valueAxis(i);
            axis->scaleRange(factor, axis->pixelToCoord(pos.y()));
        }
    };
    // Other modifiers are masked out so that the comparisons below can be exact. In this pass Ctrl
    // alone scales the keys, Shift with or without Ctrl the value axes, and neither key both.
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    QCPAxisRect *rect = axisRect();
    if (mods == Qt::ControlModifier) {
        rect->setRangeZoom(Qt::Horizontal);
        xAxis->scaleRange(factor, k);
    } else if (mods == Qt::ShiftModifier) {
        rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
        scaleValueAxes();
    } else if (mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        rect->setRangeZoom(Qt::Vertical);
        scaleValueAxes();
    } else {
        rect->setRangeZoom(Qt::Horizontal | Qt::Vertical);
        xAxis->scaleRange(factor, k);
        scaleValueAxes();
    }

    replot(rpRefreshHint);
    // The library then zooms the rect's zoom axes (xAxis and yAxis1) once more.
    QCustomPlot::wheelEvent(event);
    // Emitted last, so that receivers read the ranges after both zoom steps.
    emit sigUpdateScopeInfo();
}
