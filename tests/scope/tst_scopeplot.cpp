// The scope plot: ranges while samples arrive, channels' pens, visibility and tags, the
// mouse (highlight, pan, drag, wheel zoom), value tags and the teardown.
#include "core/global.h"
#include "scope/scopeplotwidget.h"
#include "tests/support/testworkdir.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

// Drives a real scope plot with samples and synthetic mouse and wheel events, then checks its axis
// ranges, items, signals and rendered pixels. Each data row gets a fresh plot from init(), and
// cleanup() removes it, so rows share no samples or line positions. Small helpers turn plot
// coordinates into pixels and deliver events synchronously, which lets a check follow directly
// after an event. The running flag in the Global singleton is the state that outlives a plot, so
// it is reset on both sides of a test. The last group destroys plots in several ways and counts
// which of their lines and tags survive.
Q_DECLARE_METATYPE(QCPRange)

namespace {

// A plot on a plain parent, laid out at a fixed size.
struct PlotFixture
{
    PlotFixture()
    {
        parent.resize(800, 500);
        // The parent owns the plot and deletes it when the fixture goes. A test may delete the
        // plot earlier, as a dying child leaves its parent's list, but this pointer must not be
        // used after that.
        plot = new ScopePlotWidget(&parent);
        // The same 800 x 500 is passed to toPixmap() in the tests, so a pixel computed with
        // coordToPixel() on the live plot also indexes the rendered image.
        plot->setGeometry(0, 0, 800, 500);
        // The plot takes its viewport from its resize event, which a hidden widget gets
        // only when shown.
        parent.show();
        QTest::qWaitForWindowExposed(&parent);
        // The library lays out its axis rects during a replot. Without one here, coordToPixel()
        // would work from an outdated geometry.
        plot->replot();
    }
    QWidget parent;
    ScopePlotWidget *plot = nullptr;
};

// The value is read on channel 1's axis, whatever channel the caller is interested in. Rounding to
// a whole pixel shifts the key slightly, so a test that needs the exact key converts the pixel
// back with pixelToCoord().
QPoint pixelOf(ScopePlotWidget *plot, double key, double value)
{
    return QPoint(qRound(plot->xAxis->coordToPixel(key)), qRound(plot->yAxis1->coordToPixel(value)));
}

// Cursor lines live on the reference axes, 0 to 1000 across and -1 to 1 upwards. These do not
// follow the samples, so a position such as (250, 0.1) means the same spot in each test.
QPoint refPixel(ScopePlotWidget *plot, double rx, double ry)
{
    return QPoint(qRound(plot->m_refXAxis->coordToPixel(rx)), qRound(plot->m_refYAxis->coordToPixel(ry)));
}

// button is the one that caused the event, while buttons are those held once it has happened. A
// press therefore carries the left button in both, a release in the first alone.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, modifiers);
    // sendEvent() runs the handlers before it returns and does not take ownership, so the event
    // can live on the stack.
    QCoreApplication::sendEvent(w, &event);
}

// A move is caused by no button. A drag is told from plain hovering by the held buttons alone.
void move(QWidget *w, QPoint pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    sendMouse(w, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

void press(QWidget *w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

void release(QWidget *w, QPoint pos)
{
    sendMouse(w, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// The delta is an angle in eighths of a degree, where 120 is one notch of a usual wheel. It goes
// in as the vertical angle with no pixel delta, and a positive value turns the wheel away from the
// user.
void sendWheel(QWidget *w, QPoint pos, int delta, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(pos), QPointF(w->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}

// The tolerance grows with the larger bound but not below a scale of 1: for (100, 600) it is 6e-7,
// for (-0.0001, 0.0001) it is 1e-9. An eps of 0 demands equal bounds, and a NaN bound makes the
// result false.
bool sameRange(const QCPRange &a, const QCPRange &b, double eps = 1e-9)
{
    const double scale = std::max({1.0, std::fabs(a.lower), std::fabs(a.upper)});
    return std::fabs(a.lower - b.lower) <= eps * scale && std::fabs(a.upper - b.upper) <= eps * scale;
}

QString rangeText(const QCPRange &r)
{
    // Twelve significant digits, so that a failure message shows a difference the default six
    // would round away.
    return QStringLiteral("(%1, %2)").arg(r.lower, 0, 'g', 12).arg(r.upper, 0, 'g', 12);
}

// The value range the plot must show for these samples: their extremes with a margin of
// 30% of the span, or 0.0001 when all are equal.
QCPRange expectedValueRange(const QVector<double> &values)
{
    // The list must not be empty, because both iterators are dereferenced next, and it must hold
    // no NaN, which has no place in the ordering.
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // For samples from 0 to 10 the margin is 3 and the range (-3, 13). Equal samples have no span,
    // and the fixed margin keeps the range from collapsing to zero width.
    const double margin = *lo == *hi ? 0.0001 : 0.3 * (*hi - *lo);
    return QCPRange(*lo - margin, *hi + margin);
}

// Index i belongs to channel i + 1, the same offset as for graph(i) and the tags.
QList<QCPAxis *> valueAxes(ScopePlotWidget *plot)
{
    return {plot->yAxis1, plot->yAxis2, plot->yAxis3, plot->yAxis4};
}

} // namespace

class TstScopePlot : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void layout();
    void valueRanges_data();
    void valueRanges();
    void keyWindow_data();
    void keyWindow();
    void clearStartsAtKeyZero();
    void randomSeriesMatchesFullRecomputation();
    void invalidSamplesBreakTheLine_data();
    void invalidSamplesBreakTheLine();
    void gapIsDrawnAsABreak_data();
    void gapIsDrawnAsABreak();
    void addDataNeverReplots();
    void shownCursorLinesGoHomeOnEachSample();

    void lineColour();
    void denseChannelKeepsItsPenAndColour();
    void lineVisibility();
    void tagVisibility();

    void panMovesEveryAxis();
    void nothingHappensOutsideTheRanges();
    void highlight_data();
    void highlight();
    void grabbedLineStaysHighlightedWhileHeld();
    void pressOnHighlightedLineDragsIt_data();
    void pressOnHighlightedLineDragsIt();
    void hiddenLineCanBeGrabbedButDoesNotMove();
    void mouseLineFollowsTheMouse();
    void wheel_data();
    void wheel();
    void captureRunningFreezesMoveAndWheel();
    void tagSide_data();
    void tagSide();
    void otherTagTypes_data();
    void otherTagTypes();
    void tagText_data();
    void tagText();
    void tagShowsSampleUnderTheMouse();
    void emptyChannelGetsNoTag();
    void shownTagIsRedrawnWithoutFullReplot();

    void teardownRightAfterConstruction();
    void teardownWithSelectedLineWhileDragging();
    void teardownAfterLineDeletedOutside();
    void teardownThroughBasePointers_data();
    void teardownThroughBasePointers();
    void teardownWithParent();

private:
    // Declared before the fixture, so that even the implicit destruction, which runs in reverse,
    // removes the plot while the directory object still exists.
    std::unique_ptr<TestWorkDir> m_dir;
    std::unique_ptr<PlotFixture> m_f;
};

void TstScopePlot::initTestCase()
{
    qRegisterMetaType<QCPRange>();
}

// The directory object and the cleared flag come first, so the plot is constructed with both in
// place. A flag left at true would make the plot ignore moves and wheel turns.
void TstScopePlot::init()
{
    m_dir.reset(new TestWorkDir);
    Global::instance()->m_isScopeRunning = false;
    m_f.reset(new PlotFixture);
}

// Qt Test calls this after a failed row as well. That matters for the capture test, which leaves
// the running flag set for the rest of its body.
void TstScopePlot::cleanup()
{
    m_f.reset();
    Global::instance()->m_isScopeRunning = false;
    m_dir.reset();
}

// ---- construction -----------------------------------------------------------------------

void TstScopePlot::layout()
{
    ScopePlotWidget *plot = m_f->plot;
    QCOMPARE(plot->graphCount(), 4);
    const QList<QCPAxis *> axes = valueAxes(plot);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(axes[i]->objectName(), QStringLiteral("yAxis%1").arg(i + 1));
        QCOMPARE(plot->graph(i)->valueAxis(), axes[i]);
        QCOMPARE(plot->graph(i)->keyAxis(), plot->xAxis);
        QCOMPARE(axes[i]->visible(), false);
        // A channel without samples shows the range of a constant zero: 0 with the fixed margin of
        // 0.0001 on either side.
        QVERIFY(sameRange(axes[i]->range(), QCPRange(-0.0001, 0.0001)));
        QCOMPARE(plot->graph(i)->lineStyle(), QCPGraph::lsLine);
    }
    // Channel 1 uses the axis the library creates itself, not an added one. The library's own
    // wheel zoom acts on it for that reason, which the wheel table has to take into account.
    QCOMPARE(plot->yAxis1, plot->yAxis);
    QCOMPARE(plot->xAxis->visible(), false);
    QCOMPARE(plot->m_refXAxis->visible(), false);
    QCOMPARE(plot->m_refYAxis->visible(), false);
    QVERIFY(plot->m_gridXAxis->visible());
    QVERIFY(plot->m_gridYAxis->visible());
    QVERIFY(plot->m_gridXAxis->grid()->visible());
    QVERIFY(plot->m_gridYAxis->grid()->visible());
    QCOMPARE(plot->m_gridXAxis->tickLabels(), false);
    QVERIFY(sameRange(plot->m_gridYAxis->range(), QCPRange(0, 100)));
    QVERIFY(sameRange(plot->m_refXAxis->range(), QCPRange(0, 1000)));
    QVERIFY(sameRange(plot->m_refYAxis->range(), QCPRange(-1, 1)));
    // On the left are the four channel axes, the grid axis and the reference axis. At the bottom
    // are the key axis and again one each for grid and reference.
    QCOMPARE(plot->axisRect()->axes(QCPAxis::atLeft).size(), 6);
    QCOMPARE(plot->axisRect()->axes(QCPAxis::atBottom).size(), 3);

    // What the user sees: the background colour in the middle of an empty plot.
    const QImage image = plot->toPixmap(800, 500).toImage();
    // This pixel has to miss the grid lines, which are painted over the background. Other margins
    // or tick spacing could put a line there and change the colour read.
    QCOMPARE(QColor(image.pixel(200, 120)), QColor(7, 80, 117));

    // Tags start hidden; cursor lines and the mouse line too.
    for (TracerTag *tag : plot->tracerTags())
        QCOMPARE(tag->isVisible(), false);
    for (TracerLine *line : {plot->m_cursorline_x1.data(), plot->m_cursorline_x2.data(), plot->m_cursorline_y1.data(),
                             plot->m_cursorline_y2.data(), plot->m_mouseMoveLine.data()}) {
        QVERIFY(line);
        QCOMPARE(line->isVisible(), false);
    }
    QCOMPARE(plot->m_cursorline_x1->objectName(), QStringLiteral("m_cursorline_x1"));
    QCOMPARE(plot->m_cursorline_y2->label()->text(), QStringLiteral(" y2"));
    // The alignment names the part of the text that sits on its anchor. The y2 label is anchored
    // at the right edge and grows to the left, the x2 label at the bottom edge and grows upwards,
    // so both stay inside the plot.
    QCOMPARE(plot->m_cursorline_y2->label()->positionAlignment(), Qt::AlignRight | Qt::AlignTop);
    QCOMPARE(plot->m_cursorline_x2->label()->positionAlignment(), Qt::AlignLeft | Qt::AlignBottom);
    QCOMPARE(plot->m_cursorline_x1->verticalLine()->layer()->name(), QStringLiteral("overlay"));
    QCOMPARE(plot->m_cursorline_y1->horizontalLine() != nullptr, true);
    // A line has an item for its own direction and a null pointer for the other, so callers must
    // look at type() before they use either.
    QCOMPARE(plot->m_cursorline_y1->verticalLine() == nullptr, true);
    // A buffered layer has its own paint buffer and can be redrawn by itself, without repainting
    // the graphs.
    QCOMPARE(plot->layer(QStringLiteral("overlay"))->mode(), QCPLayer::lmBuffered);
}

// ---- ranges -----------------------------------------------------------------------------

void TstScopePlot::valueRanges_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QVector<double>>("values");
    // QCPRange can be a column type because of the metatype declaration at the top. Without it the
    // template would not compile.
    QTest::addColumn<QCPRange>("expected");
    QTest::newRow("first sample") << 1 << QVector<double>{5} << QCPRange(4.9999, 5.0001);
    QTest::newRow("first sample, channel 4") << 4 << QVector<double>{-2} << QCPRange(-2.0001, -1.9999);
    QTest::newRow("constant") << 2 << QVector<double>(50, 7.0) << QCPRange(6.9999, 7.0001);
    QVector<double> ramp;
    for (int i = 0; i <= 10; ++i)
        ramp << i;
    QTest::newRow("0..10") << 3 << ramp << QCPRange(-3, 13);
    // The last sample lies between the extremes and must not move them: they stay 0 and 10, so the
    // margin is 3.
    QTest::newRow("down then up") << 1 << QVector<double>{10, 0, 5} << QCPRange(-3, 13);
    // The extremes are -11 and -1. A span of 10 gives the margin 3 at both ends.
    QTest::newRow("negative") << 2 << QVector<double>{-1, -11} << QCPRange(-14, 2);
}

void TstScopePlot::valueRanges()
{
    QFETCH(int, channel);
    QFETCH(QVector<double>, values);
    QFETCH(QCPRange, expected);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (double v : values)
        plot->addData(channel, v);
    // Channels count from 1, the list from 0.
    const QCPRange range = valueAxes(plot).at(channel - 1)->range();
    QVERIFY2(sameRange(range, expected), qPrintable(rangeText(range)));
    // The other channels keep their empty range.
    for (int i = 0; i < 4; ++i) {
        if (i != channel - 1)
            QVERIFY(sameRange(valueAxes(plot).at(i)->range(), QCPRange(-0.0001, 0.0001)));
    }
    QCOMPARE(plot->graph(channel - 1)->dataCount(), values.size());
}

void TstScopePlot::keyWindow_data()
{
    QTest::addColumn<int>("leader");        // samples on channel 1
    QTest::addColumn<QCPRange>("pan");      // set after them (empty: none)
    QTest::addColumn<int>("follower");      // then samples on channel 2
    QTest::addColumn<int>("more");          // then more samples on channel 1
    QTest::addColumn<QCPRange>("expected");
    const QCPRange none(0, 0);
    QTest::newRow("500 samples stay") << 500 << none << 0 << 0 << QCPRange(0, 500);
    // Keys start at 0, so the 501st sample has key 500 and still lies on the upper edge of the
    // window.
    QTest::newRow("501 samples stay") << 501 << none << 0 << 0 << QCPRange(0, 500);
    // Key 501 passes the edge. The window then ends at the number of samples, one beyond the
    // newest key, and keeps a width of 500: (2, 502).
    QTest::newRow("502nd scrolls") << 502 << none << 0 << 0 << QCPRange(2, 502);
    QTest::newRow("keeps scrolling") << 1500 << none << 0 << 0 << QCPRange(1000, 1500);
    // The 302nd sample of channel 2 has key 301 and passes the panned edge at 300. The window
    // jumps to the end of the longest channel, 600, not to the end of the one that triggered it.
    QTest::newRow("lagging channel follows the leader") << 600 << QCPRange(0, 300) << 302 << 0 << QCPRange(100, 600);
    // One sample fewer ends at key 300, exactly on the edge, and the panned window stays.
    QTest::newRow("lagging channel inside the window") << 600 << QCPRange(0, 300) << 301 << 0 << QCPRange(0, 300);
    // 700 samples end at key 699, still inside the panned window.
    QTest::newRow("panned range stays") << 600 << QCPRange(50, 700) << 0 << 100 << QCPRange(50, 700);
    // 702 samples end at key 701, beyond 700. The window follows and goes back from the panned
    // width of 650 to 500, which gives (202, 702).
    QTest::newRow("until the data pass it") << 600 << QCPRange(50, 700) << 0 << 102 << QCPRange(202, 702);
}

void TstScopePlot::keyWindow()
{
    QFETCH(int, leader);
    QFETCH(QCPRange, pan);
    QFETCH(int, follower);
    QFETCH(int, more);
    QFETCH(QCPRange, expected);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    QVERIFY(sameRange(plot->xAxis->range(), QCPRange(0, 500)));
    for (int i = 0; i < leader; ++i)
        plot->addData(1, std::sin(i * 0.1));
    // A range of zero size marks a row without panning.
    if (pan.size() > 0)
        plot->xAxis->setRange(pan);
    for (int i = 0; i < follower; ++i)
        plot->addData(2, i);
    for (int i = 0; i < more; ++i)
        plot->addData(1, i);
    QVERIFY2(sameRange(plot->xAxis->range(), expected), qPrintable(rangeText(plot->xAxis->range())));
}

void TstScopePlot::clearStartsAtKeyZero()
{
    ScopePlotWidget *plot = m_f->plot;
    // 700 samples are enough to scroll the key window and to widen two value ranges, so the clear
    // has something to undo in each place.
    for (int i = 0; i < 700; ++i) {
        plot->addData(1, i);
        plot->addData(3, -i);
    }
    plot->clearData();
    for (int i = 0; i < 4; ++i)
        QCOMPARE(plot->graph(i)->dataCount(), 0);
    QVERIFY(sameRange(plot->xAxis->range(), QCPRange(0, 500)));
    QVERIFY(sameRange(plot->yAxis3->range(), QCPRange(-0.0001, 0.0001)));
    plot->addData(1, 42);
    QCOMPARE(plot->graph(0)->dataCount(), 1);
    QCOMPARE(plot->graph(0)->data()->constBegin()->key, 0.0);
    // The extremes start again too.
    QVERIFY(sameRange(plot->yAxis1->range(), QCPRange(41.9999, 42.0001)));
    // A second channel that had samples before shows that the next key is reset for more than the
    // first one.
    plot->addData(3, 1);
    QCOMPARE(plot->graph(2)->data()->constBegin()->key, 0.0);
}

void TstScopePlot::randomSeriesMatchesFullRecomputation()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    // A fixed seed yields the same series on each run, so a reported step and channel can be
    // reproduced.
    QRandomGenerator random(20261212);
    QVector<double> values[4];
    for (int step = 0; step < 4000; ++step) {
        const int channel = 1 + int(random.bounded(4));
        // Drifting walks with rare spikes, so the extremes change now and then.
        const double previous = values[channel - 1].isEmpty() ? 0.0 : values[channel - 1].last();
        // The step lies between -0.5 and 0.5, so the walk often stays inside its old extremes.
        double v = previous + random.generateDouble() - 0.5;
        // About one sample in 200 is multiplied by 20. The walk goes on from the spike, since the
        // next sample starts from the stored value.
        if (random.bounded(200) == 0)
            v *= 20;
        values[channel - 1] << v;
        plot->addData(channel, v);
        // Comparing each stored point takes longer as the series grows, so it happens at every
        // 97th step and then at each of the last nine, 3991 to 3999.
        if (step % 97 == 0 || step > 3990) {
            for (int i = 0; i < 4; ++i) {
                if (values[i].isEmpty())
                    continue;
                // Brute force over the graph's own points.
                QVector<double> shown;
                for (auto it = plot->graph(i)->data()->constBegin(); it != plot->graph(i)->data()->constEnd(); ++it)
                    shown << it->value;
                QCOMPARE(shown, values[i]);
                const QCPRange range = valueAxes(plot).at(i)->range();
                // An eps of 0 allows no rounding difference between the range kept sample by
                // sample and the one computed afresh. The margin must therefore be calculated with
                // the same arithmetic on both sides; an equivalent formula in another order could
                // already fail.
                QVERIFY2(sameRange(range, expectedValueRange(shown), 0),
                         qPrintable(QStringLiteral("step %1 channel %2 %3").arg(step).arg(i + 1).arg(rangeText(range))));
            }
        }
    }
}

void TstScopePlot::invalidSamplesBreakTheLine_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("value");
    // Tells a sample that is stored as a break from one that is rejected altogether because of its
    // channel number.
    QTest::addColumn<bool>("takesKey");
    QTest::addColumn<bool>("bulk"); // through addSamples, as an opened recording is plotted
    QTest::newRow("NaN") << 1 << std::numeric_limits<double>::quiet_NaN() << true << false;
    QTest::newRow("+inf") << 2 << std::numeric_limits<double>::infinity() << true << false;
    QTest::newRow("-inf") << 2 << -std::numeric_limits<double>::infinity() << true << false;
    // The value is finite and huge, so if it reached a channel by mistake, that channel's range
    // would visibly change.
    QTest::newRow("channel 0") << 0 << 1e6 << false << false;
    QTest::newRow("channel 5") << 5 << 1e6 << false << false;
    QTest::newRow("channel -1") << -1 << 1e6 << false << false;
    QTest::newRow("NaN in bulk") << 3 << std::numeric_limits<double>::quiet_NaN() << true << true;
    QTest::newRow("+inf in bulk") << 4 << std::numeric_limits<double>::infinity() << true << true;
    QTest::newRow("-inf in bulk") << 1 << -std::numeric_limits<double>::infinity() << true << true;
    QTest::newRow("channel 5 in bulk") << 5 << 1e6 << false << true;
}

// A sample that is not finite takes its key as a NaN point (the line breaks there) and
// leaves the value ranges alone; a channel number out of range adds nothing.
void TstScopePlot::invalidSamplesBreakTheLine()
{
    QFETCH(int, channel);
    QFETCH(double, value);
    QFETCH(bool, takesKey);
    QFETCH(bool, bulk);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    // Each channel starts with keys 0 and 1 and the range (0.7, 2.3), so a disturbed neighbour
    // would show up as well.
    for (int ch = 1; ch <= 4; ++ch) {
        plot->addData(ch, 1);
        plot->addData(ch, 2);
    }
    QList<QCPRange> before;
    for (QCPAxis *axis : valueAxes(plot))
        before << axis->range();
    if (bulk)
        plot->addSamples(channel, {value, value});
    else
        plot->addData(channel, value);
    // The bulk rows pass the value twice, which also covers two breaks in succession.
    const int added = takesKey ? (bulk ? 2 : 1) : 0;
    for (int i = 0; i < 4; ++i) {
        // For the channels 0, 5 and -1 no index matches, so each graph must still hold its two
        // points.
        QCOMPARE(plot->graph(i)->dataCount(), 2 + (i == channel - 1 ? added : 0));
        QVERIFY(sameRange(valueAxes(plot).at(i)->range(), before.at(i)));
        QVERIFY(std::isfinite(valueAxes(plot).at(i)->range().lower));
    }
    if (!takesKey)
        return;
    const QSharedPointer<QCPGraphDataContainer> data = plot->graph(channel - 1)->data();
    // The breaks continue the key sequence at 2. They have to use up keys, or later samples would
    // move left and close the gap.
    for (int k = 2; k < 2 + added; ++k) {
        QCOMPARE(data->at(k)->key, double(k));
        QVERIFY(std::isnan(data->at(k)->value));
    }
    // The next sample takes the key after it.
    plot->addData(channel, 3);
    // Key 3 after a single break, key 4 after the two of a bulk row.
    QCOMPARE((data->constEnd() - 1)->key, double(2 + added));
    QCOMPARE((data->constEnd() - 1)->value, 3.0);
}

void TstScopePlot::gapIsDrawnAsABreak_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("gapFrom");
    QTest::addColumn<int>("gapTo"); // the last row without a number
    QTest::addColumn<bool>("bulk");
    QTest::newRow("one by one") << 40 << 10 << 26 << false;
    QTest::newRow("in bulk") << 40 << 10 << 26 << true;
    // More samples than pixel columns: drawn in thin strokes.
    QTest::newRow("dense") << 20000 << 8000 << 11999 << true;
}

// A flat channel with rows without a number in its middle: no stroke of its colour across
// the gap, the line on either side of it.
void TstScopePlot::gapIsDrawnAsABreak()
{
    QFETCH(int, rows);
    QFETCH(int, gapFrom);
    QFETCH(int, gapTo);
    QFETCH(bool, bulk);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    QVector<double> values;
    // Infinity is used here, not NaN, so the row also depends on the plot storing it as a break.
    for (int row = 0; row < rows; ++row)
        values << (row >= gapFrom && row <= gapTo ? std::numeric_limits<double>::infinity() : 5.0);
    if (bulk) {
        plot->addSamples(1, values);
    } else {
        for (double v : values)
            plot->addData(1, v);
    }
    // The whole series has to be in view, since the probes below turn keys from both ends into
    // pixel columns of the image.
    plot->xAxis->setRange(0, rows - 1);
    plot->setLineColor(QColor(255, 200, 0), 1);
    const QImage image = plot->toPixmap(800, 500).toImage();
    const int y = qRound(plot->yAxis1->coordToPixel(5.0));
    // Looks three pixels up and down from the level of the line, which absorbs rounding and stroke
    // width. The colour is matched with limits, because smoothed strokes blend with the
    // background; its (7, 80, 117) fails them clearly.
    auto drawnAt = [&](double key) {
        const int x = qRound(plot->xAxis->coordToPixel(key));
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor c(image.pixel(x, y + dy));
            if (c.red() > 180 && c.green() > 140 && c.blue() < 90)
                return true;
        }
        return false;
    };
    // With the gap from 10 to 26 the probes are at 18 and 14 inside it, and at 5 and 33 on the
    // line. They keep away from the edges of the gap, where the stroke ends.
    const double gapMiddle = (gapFrom + gapTo) / 2.0;
    QVERIFY(!drawnAt(gapMiddle));
    QVERIFY(!drawnAt(gapFrom + (gapTo - gapFrom) / 4.0));
    QVERIFY(drawnAt(gapFrom / 2.0));
    QVERIFY(drawnAt((gapTo + rows) / 2.0));
}

void TstScopePlot::addDataNeverReplots()
{
    ScopePlotWidget *plot = m_f->plot;
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    QSignalSpy infos(plot, &ScopePlotWidget::sigUpdateScopeInfo);
    // A shown cursor line is moved by each sample, so this covers the case where addData() changes
    // an item and still leaves the drawing to its caller.
    plot->m_cursorline_x1->setVisible(true);
    // The samples go round the four channels, 250 to each, and each one must announce itself once.
    for (int i = 0; i < 1000; ++i)
        plot->addData(1 + i % 4, i);
    QCOMPARE(replots.count(), 0);
    QCOMPARE(infos.count(), 1000);
}

void TstScopePlot::shownCursorLinesGoHomeOnEachSample()
{
    ScopePlotWidget *plot = m_f->plot;
    // Takes the lines away from their home positions first. A vertical line uses the first
    // coordinate, a horizontal one the second.
    for (TracerLine *line : {plot->m_cursorline_x1.data(), plot->m_cursorline_x2.data(), plot->m_cursorline_y1.data()}) {
        line->setVisible(true);
        plot->placeCursorLine(line, 600, 0.1);
    }
    plot->placeCursorLine(plot->m_cursorline_y2, 600, 0.1); // hidden: stays
    plot->addData(1, 1);
    QCOMPARE(plot->m_cursorline_x1->x(), 250.0);
    // Each label sits at its own end of the line: x1 at the top, x2 at the bottom, y1 at the left
    // and y2 at the right. Labels of neighbouring lines therefore do not pile up in one corner.
    QCOMPARE(plot->m_cursorline_x1->label()->position->coords(), QPointF(250, 1));
    QCOMPARE(plot->m_cursorline_x2->x(), 750.0);
    QCOMPARE(plot->m_cursorline_x2->label()->position->coords(), QPointF(750, -1));
    QCOMPARE(plot->m_cursorline_y1->y(), 0.5);
    QCOMPARE(plot->m_cursorline_y1->label()->position->coords(), QPointF(0, 0.5));
    QCOMPARE(plot->m_cursorline_y1->horizontalLine()->point1->coords(), QPointF(0, 0.5));
    QCOMPARE(plot->m_cursorline_y1->horizontalLine()->point2->coords(), QPointF(1000, 0.5));
    QCOMPARE(plot->m_cursorline_y2->y(), 0.1);
    // Once shown, the line goes home with the next sample, so being skipped while hidden has no
    // lasting effect.
    plot->m_cursorline_y2->setVisible(true);
    plot->addData(1, 1);
    QCOMPARE(plot->m_cursorline_y2->y(), -0.5);
    QCOMPARE(plot->m_cursorline_y2->label()->position->coords(), QPointF(1000, -0.5));
}

// ---- channels ---------------------------------------------------------------------------

void TstScopePlot::lineColour()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    // Alternating between 0 and 1 makes the trace cross most of the plot's height again and again,
    // which leaves plenty of pixels in the exact colour.
    for (int i = 0; i < 600; ++i)
        plot->addData(2, i % 2 ? 1 : 0);
    plot->graph(1)->setPen(QPen(Qt::black));
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    plot->setLineColor(QColor(255, 200, 0), 2);
    QCOMPARE(replots.count(), 1);
    QCOMPARE(plot->graph(1)->pen(), QPen(QColor(255, 200, 0), 2, Qt::SolidLine));
    // The trace shows in that colour.
    const QImage image = plot->toPixmap(800, 500).toImage();
    int coloured = 0;
    // Looking at every third column is enough for a count above 100 and keeps the loop short.
    for (int x = 0; x < image.width(); x += 3)
        for (int y = 0; y < image.height(); ++y)
            coloured += QColor(image.pixel(x, y)) == QColor(255, 200, 0) ? 1 : 0;
    QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
    plot->setLineColor(Qt::red, 0);
    plot->setLineColor(Qt::red, 5);
    // The count is still 1: neither rendering to a pixmap nor a channel number outside 1 to 4
    // causes a replot.
    QCOMPARE(replots.count(), 1);
}

// Denser than the pixel columns, a channel is drawn with thin strokes of its colour; its
// pen stays what was set.
void TstScopePlot::denseChannelKeepsItsPenAndColour()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    // One wave takes about 126 samples, so 20000 samples hold some 159 waves. At about five pixels
    // each they merge into a filled band.
    for (int i = 0; i < 20000; ++i)
        plot->addData(1, std::sin(i * 0.05));
    plot->xAxis->setRange(0, 20000);
    plot->setLineColor(QColor(255, 200, 0), 1);
    plot->replot();
    QCOMPARE(plot->graph(0)->pen(), QPen(QColor(255, 200, 0), 2, Qt::SolidLine));
    const QImage image = plot->toPixmap(800, 500).toImage();
    // Checked again after rendering, because drawing with thin strokes could leave its temporary
    // pen behind in the graph.
    QCOMPARE(plot->graph(0)->pen(), QPen(QColor(255, 200, 0), 2, Qt::SolidLine));
    // A band of the channel's colour across the middle of the plot.
    int coloured = 0;
    // A hundred columns in the middle must give more than one matching pixel each on average. The
    // limits allow for smoothed strokes, which seldom show the pure colour.
    for (int x = 350; x < 450; ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c(image.pixel(x, y));
            coloured += c.red() > 180 && c.green() > 140 && c.blue() < 90 ? 1 : 0;
        }
    }
    QVERIFY2(coloured > 100, qPrintable(QString::number(coloured)));
}

void TstScopePlot::lineVisibility()
{
    ScopePlotWidget *plot = m_f->plot;
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    // The channel is visible already. Setting the state it has must not cost a replot.
    plot->setLineVisible(3, true);
    QCOMPARE(replots.count(), 0);
    plot->setLineVisible(3, false);
    QCOMPARE(replots.count(), 1);
    QCOMPARE(plot->graph(2)->visible(), false);
    plot->setLineVisible(3, false);
    QCOMPARE(replots.count(), 1);
    plot->setLineVisible(3, true);
    QCOMPARE(replots.count(), 2);
    QCOMPARE(plot->graph(2)->visible(), true);
}

void TstScopePlot::tagVisibility()
{
    ScopePlotWidget *plot = m_f->plot;
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    plot->setTagVisible(2, true);
    QCOMPARE(replots.count(), 1);
    TracerTag *tag = plot->tracerTags().at(1);
    QVERIFY(tag->label()->visible());
    QVERIFY(tag->arrow()->visible());
    // The tracer anchors the label and the arrow to a point of the trace and stays hidden even
    // while its tag is shown.
    QCOMPARE(tag->tracer()->visible(), false);
    QCOMPARE(plot->tracerTags().at(0)->isVisible(), false);
    plot->setTagVisible(2, false);
    QCOMPARE(tag->label()->visible(), false);
    QCOMPARE(tag->arrow()->visible(), false);
    QCOMPARE(replots.count(), 2);
}

// ---- mouse ------------------------------------------------------------------------------

void TstScopePlot::panMovesEveryAxis()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    // The four channels have very different spans, 99, 99, 990 and 0.099. One shift applied to
    // them all would be wrong for at least some, so each axis has to move by its own share.
    for (int i = 0; i < 100; ++i) {
        plot->addData(1, i);
        plot->addData(2, -i);
        plot->addData(3, i * 10);
        plot->addData(4, 0.001 * i);
    }
    plot->replot();
    QList<QCPRange> before;
    for (QCPAxis *axis : valueAxes(plot))
        before << axis->range();
    const QCPRange keysBefore = plot->xAxis->range();
    QSignalSpy infos(plot, &ScopePlotWidget::sigUpdateScopeInfo);

    // 60 pixels to the left and 40 down, so that the signs of both directions are tested.
    const QPoint from(400, 250), to(340, 290);
    press(plot, from);
    // The state is 1 while the view is panned, 2 while a cursor line is dragged and 0 when nothing
    // is held.
    QCOMPARE(plot->dragState(), 1);
    move(plot, to, Qt::LeftButton);
    QCOMPARE(infos.count(), 1);
    // The shift is measured against the width of the widget, not of the axis rect: 60 of 800
    // pixels in a window of 500 keys gives 37.5, so the range becomes (37.5, 537.5).
    const double dx = (from.x() - to.x()) * keysBefore.size() / plot->width();
    QVERIFY2(sameRange(plot->xAxis->range(), QCPRange(keysBefore.lower + dx, keysBefore.upper + dx)),
             qPrintable(rangeText(plot->xAxis->range())));
    for (int i = 0; i < 4; ++i) {
        // Pixel rows count downwards while values count upwards, hence the reversed difference. 40
        // of 500 pixels raise each range by 0.08 of its span, and the traces move down with the
        // mouse.
        const double dy = (to.y() - from.y()) * before[i].size() / plot->height();
        QVERIFY2(sameRange(valueAxes(plot).at(i)->range(), QCPRange(before[i].lower + dy, before[i].upper + dy)),
                 qPrintable(rangeText(valueAxes(plot).at(i)->range())));
    }
    release(plot, to);
    QCOMPARE(plot->dragState(), 0);
    // A move without the button pans nothing.
    const QCPRange keysAfter = plot->xAxis->range();
    move(plot, from);
    QVERIFY(sameRange(plot->xAxis->range(), keysAfter));
}

void TstScopePlot::nothingHappensOutsideTheRanges()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, 1);
    plot->addData(1, 2);
    plot->replot();
    // Above the axis rect y lies outside yAxis1's range.
    const QPoint outside(400, plot->axisRect()->top() - 3);
    // Confirms the condition the test rests on. If a change of the margins put the point inside
    // the range, the checks below would be testing an ordinary pan.
    QVERIFY(!plot->yAxis1->range().contains(plot->yAxis1->pixelToCoord(outside.y())));
    const QCPRange keys = plot->xAxis->range();
    press(plot, outside);
    move(plot, outside + QPoint(-50, -2), Qt::LeftButton);
    QVERIFY(sameRange(plot->xAxis->range(), keys));
}

void TstScopePlot::highlight_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<double>("share"); // distance as a share of the tolerance
    QTest::addColumn<bool>("near");
    for (const char *line : {"m_cursorline_x1", "m_cursorline_x2", "m_cursorline_y1", "m_cursorline_y2"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 on it").arg(QLatin1String(line)))) << line << 0.0 << true;
        QTest::newRow(qPrintable(QStringLiteral("%1 within").arg(QLatin1String(line)))) << line << 0.5 << true;
        // Well beyond 1, because the position is rounded to a pixel and one pixel covers at least
        // 1.25 reference units across. A share close to 1 would depend on that rounding.
        QTest::newRow(qPrintable(QStringLiteral("%1 beyond").arg(QLatin1String(line)))) << line << 1.6 << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 beyond, other side").arg(QLatin1String(line)))) << line << -1.6 << false;
    }
}

void TstScopePlot::highlight()
{
    QFETCH(QString, line);
    QFETCH(double, share);
    QFETCH(bool, near);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    for (TracerLine *l : {plot->m_cursorline_x1.data(), plot->m_cursorline_x2.data(), plot->m_cursorline_y1.data(),
                          plot->m_cursorline_y2.data()})
        l->setVisible(true);
    // Puts the shown lines at x 250 and 750 and at y 0.5 and -0.5, from which the distances below
    // are measured.
    plot->homeCursorLines();
    TracerLine *target = plot->findChild<TracerLine *>(line);
    QVERIFY(!target); // lines have no parent object
    // With no parent object to find them through, the lines are matched by name among the plot's
    // own pointers. It also means that deleting them is up to the plot.
    for (TracerLine *l : {plot->m_cursorline_x1.data(), plot->m_cursorline_x2.data(), plot->m_cursorline_y1.data(),
                          plot->m_cursorline_y2.data()})
        if (l->objectName() == line)
            target = l;
    QVERIFY(target);
    const bool vertical = target->type() == TracerLine::Vertical;
    // 0.005 of the reference x span (5 of 1000), 0.02 of the reference y span (0.04 of 2).
    const double tolerance = vertical ? 5.0 : 0.04;
    // Away from the other lines: the centre of the plot, shifted to the distance asked.
    double rx = 420, ry = 0.1;
    if (vertical)
        rx = target->x() + share * tolerance;
    else
        ry = target->y() + share * tolerance;
    const QPoint pos = refPixel(plot, rx, ry);
    move(plot, pos);
    QCOMPARE(plot->selectedLine() == target, near);
    const QPen pen = vertical ? target->verticalLine()->pen() : target->horizontalLine()->pen();
    // The highlight shows in the width alone, 3 against 1; line and label keep their green.
    QCOMPARE(pen.widthF(), near ? 3.0 : 1.0);
    QCOMPARE(pen.color(), QColor(QStringLiteral("#00ff00")));
    QCOMPARE(target->label()->color(), QColor(QStringLiteral("#00ff00")));
    // Leaving it drops the highlight.
    if (near) {
        move(plot, refPixel(plot, 420, 0.1));
        QVERIFY(!plot->selectedLine());
        QCOMPARE((vertical ? target->verticalLine() : target->horizontalLine())->pen().widthF(), 1.0);
    }
}

void TstScopePlot::grabbedLineStaysHighlightedWhileHeld()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    plot->m_cursorline_x1->setVisible(true);
    plot->homeCursorLines();
    // Moves are the only events sent here, never a press, so the widget can learn of the held
    // button just from the moves themselves.
    move(plot, refPixel(plot, 250, 0.1));
    QCOMPARE(plot->selectedLine(), plot->m_cursorline_x1.data());
    // The button came down outside the plot: a move with it held far from the line keeps
    // the highlight (twice the span), a move without it drops it.
    move(plot, refPixel(plot, 800, 0.1), Qt::LeftButton);
    QCOMPARE(plot->selectedLine(), plot->m_cursorline_x1.data());
    QCOMPARE(plot->m_cursorline_x1->verticalLine()->pen().widthF(), 3.0);
    move(plot, refPixel(plot, 800, 0.1));
    QVERIFY(!plot->selectedLine());
}

void TstScopePlot::pressOnHighlightedLineDragsIt_data()
{
    QTest::addColumn<QString>("line");
    // A vertical line takes the first coordinate of the drop and a horizontal one the second. The
    // other merely says where the mouse is.
    QTest::addColumn<QPointF>("to");       // reference coordinates of the drop
    QTest::addColumn<QPointF>("labelAt");
    QTest::newRow("x1") << "m_cursorline_x1" << QPointF(400, 0.2) << QPointF(400, 1);
    QTest::newRow("x2") << "m_cursorline_x2" << QPointF(600, 0.2) << QPointF(600, -1);
    QTest::newRow("y1") << "m_cursorline_y1" << QPointF(420, 0.25) << QPointF(0, 0.25);
    QTest::newRow("y2") << "m_cursorline_y2" << QPointF(420, -0.25) << QPointF(1000, -0.25);
}

void TstScopePlot::pressOnHighlightedLineDragsIt()
{
    QFETCH(QString, line);
    QFETCH(QPointF, to);
    QFETCH(QPointF, labelAt);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    TracerLine *target = nullptr;
    for (TracerLine *l : {plot->m_cursorline_x1.data(), plot->m_cursorline_x2.data(), plot->m_cursorline_y1.data(),
                          plot->m_cursorline_y2.data()}) {
        l->setVisible(true);
        if (l->objectName() == line)
            target = l;
    }
    plot->homeCursorLines();
    const bool vertical = target->type() == TracerLine::Vertical;
    const QPoint on = vertical ? refPixel(plot, target->x(), 0.1) : refPixel(plot, 420, target->y());
    // The hover has to come first: it selects the line, and the press then grabs the selected one.
    // Without a selected line, a press starts a pan.
    move(plot, on);
    QCOMPARE(plot->selectedLine(), target);
    QSignalSpy infos(plot, &ScopePlotWidget::sigUpdateScopeInfo);
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    const QCPRange keys = plot->xAxis->range();
    press(plot, on);
    QCOMPARE(plot->dragState(), 2);
    const QPoint drop = refPixel(plot, to.x(), to.y());
    move(plot, drop, Qt::LeftButton);
    // The drop point was rounded to a pixel, so the line lands near 400 and not exactly on it. The
    // expected position is read back from the pixel the event carried.
    const double rx = plot->m_refXAxis->pixelToCoord(drop.x());
    const double ry = plot->m_refYAxis->pixelToCoord(drop.y());
    if (vertical) {
        QCOMPARE(target->x(), rx);
        QCOMPARE(target->verticalLine()->point1->coords().x(), rx);
        // The label follows the line in one direction and keeps its end of the line in the other.
        QCOMPARE(target->label()->position->coords(), QPointF(rx, labelAt.y()));
    } else {
        QCOMPARE(target->y(), ry);
        QCOMPARE(target->horizontalLine()->point1->coords().y(), ry);
        QCOMPARE(target->label()->position->coords(), QPointF(labelAt.x(), ry));
    }
    // The drag moves the line, not the view.
    QVERIFY(sameRange(plot->xAxis->range(), keys));
    QCOMPARE(infos.count(), 1);
    QVERIFY(replots.count() >= 1);
    release(plot, drop);
    QCOMPARE(plot->dragState(), 0);
}

void TstScopePlot::hiddenLineCanBeGrabbedButDoesNotMove()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    // Shown just long enough to be sent home, so that its position is known to be 250 when it is
    // hidden again.
    plot->m_cursorline_x1->setVisible(true);
    plot->homeCursorLines();
    plot->m_cursorline_x1->setVisible(false); // hidden at 250
    const QPoint on = refPixel(plot, 250, 0.1);
    move(plot, on);
    QCOMPARE(plot->selectedLine(), plot->m_cursorline_x1.data());
    press(plot, on);
    // The selection goes by position and ignores visibility. As the press grabs the hidden line,
    // it does not start a pan either, and the view stays where it is.
    QCOMPARE(plot->dragState(), 2);
    const QCPRange keys = plot->xAxis->range();
    move(plot, refPixel(plot, 500, 0.1), Qt::LeftButton);
    QCOMPARE(plot->m_cursorline_x1->x(), 250.0);
    QVERIFY(sameRange(plot->xAxis->range(), keys));
}

void TstScopePlot::mouseLineFollowsTheMouse()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    // Shown before the move, so that its new position calls for a redraw. The spy is created
    // afterwards and does not count the replot of the setup.
    plot->m_mouseMoveLine->setVisible(true);
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    const QPoint pos = refPixel(plot, 333, 0.1);
    move(plot, pos);
    QCOMPARE(plot->m_mouseMoveLine->x(), plot->m_refXAxis->pixelToCoord(pos.x()));
    QCOMPARE(replots.count(), 1);
    // The same pixel again moves nothing and redraws nothing.
    move(plot, pos);
    QCOMPARE(replots.count(), 1);
}

void TstScopePlot::wheel_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("delta");
    // Expected span factors of xAxis, yAxis1 and yAxis2..4.
    QTest::addColumn<double>("keys");
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("others");
    // Two zooms multiply. The plot's own factor is 0.8 to the power of delta / 240, about 0.894
    // for one notch. The library's is its default of 0.85 per notch and reaches only the key axis
    // and yAxis1.
    const double notch = std::pow(0.8, 0.5), lib = 0.85;
    const double back = std::pow(0.8, -0.5), libBack = 1 / 0.85;
    const double lib8 = std::pow(0.85, 8);
    const int ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    QTest::newRow("none") << 0 << 120 << notch * lib << notch * lib << notch;
    QTest::newRow("none, back") << 0 << -120 << back * libBack << back * libBack << back;
    // Eight notches give 0.8^4, about 0.41, which the plot limits to 0.85. The library's part has
    // no limit and is 0.85^8, about 0.27, so the key span shrinks to about 0.23.
    QTest::newRow("none, eight notches clamp") << 0 << 960 << 0.85 * lib8 << 0.85 * lib8 << 0.85;
    // Zooming out gives 0.8^-4, about 2.44, limited to 1.15.
    QTest::newRow("none, eight back clamp") << 0 << -960 << 1.15 / lib8 << 1.15 / lib8 << 1.15;
    QTest::newRow("ctrl: keys") << ctrl << 120 << notch * lib << 1.0 << 1.0;
    // Shift keeps the plot's own zoom off the keys but not the library's, so the key axis still
    // changes by 0.85.
    QTest::newRow("shift: values, library both") << shift << 120 << lib << notch * lib << notch;
    // With both modifiers the library leaves the key axis alone too, and its span must stay
    // exactly as it was.
    QTest::newRow("ctrl+shift: values") << ctrl + shift << 120 << 1.0 << notch * lib << notch;
    QTest::newRow("ctrl+shift, eight") << ctrl + shift << 960 << 1.0 << 0.85 * lib8 << 0.85;
    // 0.8^0.75 is just below 0.85: clamped as well.
    QTest::newRow("ctrl+shift, one and a half") << ctrl + shift << 180 << 1.0 << 0.85 * std::pow(0.85, 1.5) << 0.85;
}

void TstScopePlot::wheel()
{
    QFETCH(int, modifiers);
    QFETCH(int, delta);
    QFETCH(double, keys);
    QFETCH(double, first);
    QFETCH(double, others);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (int i = 0; i < 300; ++i) {
        plot->addData(1, std::sin(i * 0.05));
        plot->addData(2, 100 + i);
        plot->addData(3, -i);
        plot->addData(4, 0.5 * i);
    }
    plot->replot();
    const double keySpan = plot->xAxis->range().size();
    QList<double> spans;
    for (QCPAxis *axis : valueAxes(plot))
        spans << axis->range().size();
    QSignalSpy infos(plot, &ScopePlotWidget::sigUpdateScopeInfo);
    sendWheel(plot, QPoint(300, 200), delta, Qt::KeyboardModifiers(modifiers));
    // One signal per wheel event, although two zooms contribute to the change.
    QCOMPARE(infos.count(), 1);
    // Spans are compared as ratios, because their sizes differ by channel. qFuzzyCompare() is
    // relative and would not work for an expected value of 0, which no row has.
    QVERIFY2(qFuzzyCompare(plot->xAxis->range().size() / keySpan, keys),
             qPrintable(QString::number(plot->xAxis->range().size() / keySpan, 'g', 10)));
    QVERIFY2(qFuzzyCompare(plot->yAxis1->range().size() / spans[0], first),
             qPrintable(QString::number(plot->yAxis1->range().size() / spans[0], 'g', 10)));
    for (int i = 1; i < 4; ++i)
        QVERIFY2(qFuzzyCompare(valueAxes(plot).at(i)->range().size() / spans[i], others),
                 qPrintable(QString::number(valueAxes(plot).at(i)->range().size() / spans[i], 'g', 10)));
}

void TstScopePlot::captureRunningFreezesMoveAndWheel()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (int i = 0; i < 100; ++i)
        plot->addData(1, i);
    plot->replot();
    plot->setTagVisible(1, true);
    const QCPRange keys = plot->xAxis->range();
    const QCPRange values = plot->yAxis1->range();
    // Set after the samples and the shown tag are in place, so that what follows is stopped by the
    // flag and not by a lack of something to show.
    Global::instance()->m_isScopeRunning = true;
    QSignalSpy infos(plot, &ScopePlotWidget::sigUpdateScopeInfo);
    press(plot, QPoint(400, 250));
    // A press is still registered while a capture runs, and the release below ends it. Only the
    // reaction to the move is held back.
    QCOMPARE(plot->dragState(), 1);
    move(plot, QPoint(300, 200), Qt::LeftButton);
    sendWheel(plot, QPoint(300, 200), 240, Qt::NoModifier);
    QVERIFY(sameRange(plot->xAxis->range(), keys));
    QVERIFY(sameRange(plot->yAxis1->range(), values));
    QCOMPARE(infos.count(), 0);
    // The tag is shown and the mouse lies over samples, so an empty text proves that the move did
    // not get as far as the tags.
    QVERIFY(plot->tracerTags().at(0)->label()->text().isEmpty());
    release(plot, QPoint(300, 200));
    QCOMPARE(plot->dragState(), 0);
}

void TstScopePlot::tagSide_data()
{
    QTest::addColumn<double>("share"); // mouse key as a share of the key window
    QTest::addColumn<bool>("left");
    QTest::newRow("start") << 0.1 << false;
    QTest::newRow("middle") << 0.5 << false;
    // The side changes at eight ninths of the window, about 0.889. The rows at 0.86 and 0.92 lie
    // on either side of it.
    QTest::newRow("before the last ninth") << 0.86 << false;
    QTest::newRow("in the last ninth") << 0.92 << true;
    QTest::newRow("at the edge") << 0.99 << true;
}

void TstScopePlot::tagSide()
{
    QFETCH(double, share);
    QFETCH(bool, left);
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (int i = 0; i < 500; ++i)
        plot->addData(1, i % 50);
    plot->replot();
    plot->setTagVisible(1, true);
    const QCPRange keys = plot->xAxis->range();
    // 25 is the middle of the values 0 to 49, so the mouse is well inside the range and its key
    // alone decides the side.
    move(plot, pixelOf(plot, keys.lower + share * keys.size(), 25));
    TracerTag *tag = plot->tracerTags().at(0);
    // On the left the right edge of the text sits on its anchor, so the box grows away from the
    // point and does not cover it.
    QCOMPARE(tag->label()->positionAlignment(), (left ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    // The offset is in pixels from the tracer. The arrow starts at the same offset, so both have
    // to change sides together.
    QCOMPARE(tag->label()->position->coords(), QPointF(left ? -20 : 20, 0));
    QCOMPARE(tag->arrow()->start->coords(), QPointF(left ? -20 : 20, 0));
    // What the user sees: the label box is on that side of the point.
    const QPointF point = tag->tracer()->position->pixelPosition();
    // This is the anchor of the label, 20 pixels from the tracer. As the box extends from there
    // away from the point, its side is also the side of the box.
    const QPointF labelCentre = tag->label()->position->pixelPosition();
    QCOMPARE(labelCentre.x() < point.x(), left);
}

// Types 0 (a key marked at the top of the axis rect) and 1 (a value at its left edge).
void TstScopePlot::otherTagTypes_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QPointF>("tracer");
    QTest::addColumn<QPointF>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::newRow("type 0") << 0 << QPointF(3.25, 1.0) << QPointF(0, 15) << "3.25" << int(Qt::AlignTop | Qt::AlignHCenter);
    QTest::newRow("type 1") << 1 << QPointF(0, -0.125) << QPointF(-20, 0) << "-0.125"
                            << int(Qt::AlignRight | Qt::AlignHCenter);
}

void TstScopePlot::otherTagTypes()
{
    QFETCH(int, type);
    QFETCH(QPointF, tracer);
    QFETCH(QPointF, label);
    QFETCH(QString, text);
    QFETCH(int, alignment);
    ScopePlotWidget *plot = m_f->plot;
    const int items = plot->itemCount();
    {
        // The tag lives in this block alone, so its destructor has run by the last check and must
        // have taken its tracer, arrow and label out of the plot.
        TracerTag tag(plot, type);
        QCOMPARE(plot->itemCount(), items + 3);
        tag.updatePositionRight(3.25, -0.125);
        QCOMPARE(tag.tracer()->position->coords(), tracer);
        QCOMPARE(tag.label()->position->coords(), label);
        QCOMPARE(tag.label()->text(), text);
        QCOMPARE(int(tag.label()->positionAlignment()), alignment);
        // For these two types, asking for the left side must give the same text as the right.
        tag.updatePositionLeft(3.25, -0.125);
        QCOMPARE(tag.label()->text(), text);
    }
    QCOMPARE(plot->itemCount(), items);
}

void TstScopePlot::tagText_data()
{
    QTest::addColumn<bool>("provider");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<double>("periodUs");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("text");
    // 12.345 is stored slightly above its decimal value and rounds up to 12.35. In the next row
    // -1.005 is stored slightly closer to zero and becomes -1.00.
    QTest::newRow("no provider: sample index") << false << "" << 0.0 << 12.345 << 3.14159 << "x:12.35\ny:3.14";
    QTest::newRow("computer: sample index") << true << "Computer" << 62.5 << 100.0 << -1.005 << "x:100.00\ny:-1.00";
    // Sample 100 at 62.5 us is 6250 us, no whole number of milliseconds, so the time formatter
    // keeps us and one decimal.
    QTest::newRow("driver: time") << true << "Driver" << 62.5 << 100.0 << 2.0 << "x:6250.0us\ny:2.00";
    // 16 samples of 125 us make 2000 us, which the formatter turns into plain ms.
    QTest::newRow("driver: whole ms") << true << "Driver" << 125.0 << 16.0 << 2.0 << "x:2ms\ny:2.00";
    // 300 samples of 625 us make 187500 us, past the switch at 100000.
    QTest::newRow("driver: long") << true << "Driver" << 625.0 << 300.0 << 0.0 << "x:187.5ms\ny:0.00";
}

void TstScopePlot::tagText()
{
    QFETCH(bool, provider);
    QFETCH(QString, mode);
    QFETCH(double, periodUs);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, text);
    ScopePlotWidget *plot = m_f->plot;
    // The values are captured by copy, because the plot calls the function later, when it writes a
    // tag's text.
    if (provider)
        plot->setTimeBaseProvider([mode, periodUs] { return ScopePlotWidget::TimeBase{mode, periodUs}; });
    TracerTag *tag = plot->tracerTags().at(2);
    plot->updateTagText(tag, x, y);
    QCOMPARE(tag->label()->text(), text);
    QCOMPARE(tag->label()->color(), QColor(Qt::black));
}

void TstScopePlot::tagShowsSampleUnderTheMouse()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (int i = 0; i < 400; ++i) {
        plot->addData(1, i * 0.5);
        plot->addData(2, -i);
    }
    plot->setLineColor(QColor(0, 0, 255), 1);
    plot->setTagVisible(1, true);
    plot->setTagVisible(2, true);
    const QPoint pos = pixelOf(plot, 123.6, 50);
    move(plot, pos);
    // The mouse sits on a whole pixel, so its key is close to 123.6 but not equal to it. The
    // expected text has to use the key of that pixel.
    const double x = plot->xAxis->pixelToCoord(pos.x());
    // Keys are the sample numbers, so rounding down finds the sample at or before the mouse. Near
    // 123.6 this is sample 123, with 61.5 on channel 1 and -123 on channel 2.
    const int below = int(std::floor(x));
    TracerTag *tag1 = plot->tracerTags().at(0);
    TracerTag *tag2 = plot->tracerTags().at(1);
    QCOMPARE(tag1->label()->text(),
             QStringLiteral("x:%1\ny:%2").arg(QString::number(x, 'f', 2), QString::number(below * 0.5, 'f', 2)));
    QCOMPARE(tag2->label()->text(),
             QStringLiteral("x:%1\ny:%2").arg(QString::number(x, 'f', 2), QString::number(-below, 'f', 2)));
    // The tracer sits on the mouse key and the sample's value, on the channel's own axes.
    QCOMPARE(tag2->tracer()->position->coords(), QPointF(x, -below));
    QCOMPARE(tag2->tracer()->position->valueAxis(), plot->yAxis2);
    QCOMPARE(tag1->label()->pen(), QPen(QColor(0, 0, 255), 1.5));
    // Exactly on a sample's key: that sample, not the one before it.
    plot->xAxis->setRange(0, plot->axisRect()->width());
    plot->replot();
    int onKey = -1;
    for (int p = plot->axisRect()->left() + 10; p < plot->axisRect()->right() && onKey < 0; ++p) {
        const double k = plot->xAxis->pixelToCoord(p);
        // The comparison is exact, as a key just below a whole number would belong to the sample
        // before. From 1 upwards there is an earlier sample to confuse it with, and below 400 the
        // sample exists.
        if (k >= 1 && k < 400 && k == std::floor(k))
            onKey = p;
    }
    QVERIFY(onKey >= 0);
    const double key = plot->xAxis->pixelToCoord(onKey);
    move(plot, QPoint(onKey, pixelOf(plot, key, 50).y()));
    QCOMPARE(tag1->label()->text(),
             QStringLiteral("x:%1\ny:%2").arg(QString::number(key, 'f', 2), QString::number(key * 0.5, 'f', 2)));
    // Left of all samples: the first one.
    plot->xAxis->setRange(-100, 400);
    plot->yAxis1->setRange(-100, 300);
    plot->replot();
    move(plot, pixelOf(plot, -50, 0));
    QVERIFY(tag1->label()->text().endsWith(QLatin1String("\ny:0.00")));
}

void TstScopePlot::emptyChannelGetsNoTag()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (int i = 0; i < 100; ++i)
        plot->addData(1, i);
    plot->replot();
    plot->setTagVisible(1, true);
    plot->setTagVisible(3, true); // visible channel without samples
    move(plot, pixelOf(plot, 50, 50));
    // Shows that the move did update tags, which gives the empty text of channel 3 its meaning.
    QVERIFY(!plot->tracerTags().at(0)->label()->text().isEmpty());
    QVERIFY(plot->tracerTags().at(2)->label()->text().isEmpty());
    // A hidden channel's tag is left alone too.
    plot->addData(4, 1);
    plot->setLineVisible(4, false);
    move(plot, pixelOf(plot, 60, 50));
    QVERIFY(plot->tracerTags().at(3)->label()->text().isEmpty());
}

// A shown tag follows the mouse on screen even when nothing calls for a full replot.
void TstScopePlot::shownTagIsRedrawnWithoutFullReplot()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    for (int i = 0; i < 500; ++i)
        plot->addData(1, 40 + (i % 20));
    plot->setTagVisible(1, true);
    plot->replot();

    // Inside the label's left padding: white while the label is there.
    auto labelShownAt = [plot](const QImage &image, QPointF point) {
        for (int dx = 22; dx <= 26; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                if (QColor(image.pixel(int(point.x()) + dx, int(point.y()) + dy)) != QColor(Qt::white))
                    return false;
        return true;
    };
    TracerTag *tag = plot->tracerTags().at(0);
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    move(plot, pixelOf(plot, 100, 50));
    QCOMPARE(replots.count(), 0);
    const QPointF first = tag->tracer()->position->pixelPosition();
    // grab() paints what the plot's buffers hold at that moment. toPixmap() would draw everything
    // afresh and hide a layer that had not been updated.
    QImage image = plot->grab().toImage();
    QVERIFY(labelShownAt(image, first));

    move(plot, pixelOf(plot, 300, 50));
    QCOMPARE(replots.count(), 0);
    const QPointF second = tag->tracer()->position->pixelPosition();
    // The two places must be well apart, or the new label could cover the old spot and spoil the
    // last check.
    QVERIFY(std::fabs(second.x() - first.x()) > 100);
    image = plot->grab().toImage();
    QVERIFY(labelShownAt(image, second));
    // The old label must be gone, so the redraw has to clear its layer and not just paint over it.
    QVERIFY(!labelShownAt(image, first));
}

// ---- teardown ---------------------------------------------------------------------------

namespace {

// Guarded pointers to the plot's lines and tags. QPointer turns null when its object dies, so they
// can be counted after the plot is gone. Create it before the deletion under test.
struct Helpers
{
    explicit Helpers(ScopePlotWidget *plot)
        : lines{plot->m_cursorline_x1, plot->m_cursorline_x2, plot->m_cursorline_y1, plot->m_cursorline_y2,
                plot->m_mouseMoveLine}
    {
        for (TracerTag *tag : plot->tracerTags())
            tags << tag;
    }
    // Five lines and four tags give 9 for a complete plot; 0 means that nothing leaked.
    int alive() const
    {
        int n = 0;
        for (const auto &line : lines)
            n += line ? 1 : 0;
        for (const auto &tag : tags)
            n += tag ? 1 : 0;
        return n;
    }
    QList<QPointer<TracerLine>> lines;
    QList<QPointer<TracerTag>> tags;
};

} // namespace

void TstScopePlot::teardownRightAfterConstruction()
{
    // Without parent, samples or a first show, so the destructor meets the state the constructor
    // left.
    auto *plot = new ScopePlotWidget;
    Helpers helpers(plot);
    QCOMPARE(helpers.alive(), 9);
    // Items of lines (line + label each) and tags (tracer, arrow, label) and the two centre lines.
    QCOMPARE(plot->itemCount(), 5 * 2 + 4 * 3 + 2);
    delete plot;
    QCOMPARE(helpers.alive(), 0);
}

void TstScopePlot::teardownWithSelectedLineWhileDragging()
{
    ScopePlotWidget *plot = m_f->plot;
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    plot->m_cursorline_y1->setVisible(true);
    plot->homeCursorLines();
    // 0.5 is the home position of y1, so the hover selects that line and the press grabs it.
    const QPoint on = refPixel(plot, 420, 0.5);
    move(plot, on);
    QCOMPARE(plot->selectedLine(), plot->m_cursorline_y1.data());
    press(plot, on);
    QCOMPARE(plot->dragState(), 2);
    move(plot, refPixel(plot, 420, 0.3), Qt::LeftButton);
    Helpers helpers(plot);
    QSignalSpy destroyed(plot->m_cursorline_y1.data(), &QObject::destroyed);
    // Deleted in the middle of the drag, with no release. The fixture's parent remains and is all
    // that cleanup() has left to destroy.
    delete m_f->plot;
    QCOMPARE(destroyed.count(), 1); // once, not again through the highlighted line
    QCOMPARE(helpers.alive(), 0);
    QVERIFY(m_f->parent.findChildren<ScopePlotWidget *>().isEmpty());
}

void TstScopePlot::teardownAfterLineDeletedOutside()
{
    ScopePlotWidget *plot = m_f->plot;
    const int items = plot->itemCount();
    // Taken before the deletion, so the line deleted below is counted among the nine and then
    // missed.
    Helpers helpers(plot);
    // The highlighted line goes away from outside.
    plot->clearData();
    plot->addData(1, -1);
    plot->addData(1, 1);
    plot->replot();
    plot->m_cursorline_x2->setVisible(true);
    plot->homeCursorLines();
    move(plot, refPixel(plot, 750, 0.1));
    QCOMPARE(plot->selectedLine(), plot->m_cursorline_x2.data());
    // Both the member and the selection refer to this object and must turn null by themselves, as
    // nobody tells the plot.
    delete plot->m_cursorline_x2.data();
    QVERIFY(!plot->m_cursorline_x2);
    QVERIFY(!plot->selectedLine());
    // The line's destructor takes its two items, the stroke and the label, out of the plot.
    QCOMPARE(plot->itemCount(), items - 2);
    QCOMPARE(helpers.alive(), 8);
    // The plot goes on working without it.
    move(plot, refPixel(plot, 700, 0.1));
    press(plot, refPixel(plot, 700, 0.1));
    move(plot, refPixel(plot, 650, 0.1), Qt::LeftButton);
    plot->addData(1, 0);
    delete m_f->plot;
    QCOMPARE(helpers.alive(), 0);
}

void TstScopePlot::teardownThroughBasePointers_data()
{
    QTest::addColumn<int>("base");
    QTest::newRow("QPaintDevice") << 0;
    QTest::newRow("QObject") << 1;
    QTest::newRow("QWidget") << 2;
    QTest::newRow("QCustomPlot") << 3;
}

// Each base needs a virtual destructor for the whole plot to be torn down. QPaintDevice is the
// second base of QWidget, so that pointer holds another address than the plot's.
void TstScopePlot::teardownThroughBasePointers()
{
    QFETCH(int, base);
    auto *plot = new ScopePlotWidget;
    // A shown tag and a shown line, so the teardown does not meet hidden helpers alone.
    plot->setTagVisible(1, true);
    plot->m_cursorline_x1->setVisible(true);
    Helpers helpers(plot);
    QPointer<ScopePlotWidget> guard(plot);
    switch (base) {
    case 0: {
        QPaintDevice *device = plot;
        delete device;
        break;
    }
    case 1: {
        QObject *object = plot;
        delete object;
        break;
    }
    case 2: {
        QWidget *widget = plot;
        delete widget;
        break;
    }
    default: {
        QCustomPlot *custom = plot;
        delete custom;
        break;
    }
    }
    QVERIFY(!guard);
    QCOMPARE(helpers.alive(), 0);
}

void TstScopePlot::teardownWithParent()
{
    auto *window = new QWidget;
    auto *plot = new ScopePlotWidget(window);
    plot->setObjectName(QStringLiteral("customplotWidget"));
    Helpers helpers(plot);
    // The window deletes the plot as its child. The lines and tags must go with it even though the
    // test does not delete the plot itself.
    delete window;
    QCOMPARE(helpers.alive(), 0);
}

// Widgets need an application object, which this macro creates before it runs the tests.
QTEST_MAIN(TstScopePlot)
#include "tst_scopeplot.moc"
