#pragma once
#include "scope/tracerline.h"
#include "scope/tracertag.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <qcustomplot.h>

// The plot of the scope window: four channels, each a line graph on a value axis of its
// own (yAxis1..yAxis4, hidden) over one key axis counting samples (xAxis, hidden). Only the
// grid axes are drawn; the reference axes (0..1000 by -1..1, hidden) are the fixed frame of
// the cursor lines and of the scope's read-outs.
//
// Samples come in one at a time (addData); the value axis of a channel follows the
// channel's extremes with a 30% margin, and the key window follows the channel that is
// furthest ahead once the data pass its right edge. addData never redraws: the scope
// window's timer does.
//
// Measuring aids: cursor lines x1, x2 (vertical), y1, y2 (horizontal) that the mouse grabs
// and drags, a vertical mouse line, and a value tag per channel that follows the mouse.
// The mouse pans all axes together; the wheel zooms by modifier (Ctrl: keys, Ctrl+Shift:
// values, Shift: values, none: both). While a capture runs, move and wheel do nothing.
class ScopePlotWidget : public QCustomPlot
{
    Q_OBJECT
public:
    explicit ScopePlotWidget(QWidget *parent = nullptr);
    ~ScopePlotWidget() override;

    // What the value tags need of the scope window to show time instead of sample index:
    // the mode text as the mode box shows it ("Computer" shows indices) and the sample
    // period in microseconds.
    struct TimeBase
    {
        QString modeText;
        double samplePeriodUs = 0.0;
    };
    using TimeBaseProvider = std::function<TimeBase()>;
    // Without a provider the tags show sample indices.
    void setTimeBaseProvider(TimeBaseProvider provider) { m_timeBaseProvider = std::move(provider); }

    // Appends one sample to channel lineNum (1..4); other channel numbers are not plotted.
    // A value that is not finite is a row without a number: it takes its key as a NaN
    // point, which breaks the channel's line there, and leaves the value range alone.
    void addData(int lineNum, double value);
    // Appends a run of samples to channel lineNum as addData would one by one (a whole
    // recording opened from a file), with one range update at the end; each value through
    // convert first when one is given (no copy of the run is made for it).
    void addSamples(int lineNum, const QVector<double> &values,
                    const std::function<double(double)> &convert = nullptr);
    // Replaces channel lineNum's samples with values, as if they came after clearData; the
    // other channels keep theirs.
    void setSamples(int lineNum, const QVector<double> &values,
                    const std::function<double(double)> &convert = nullptr);
    // Empties all channels; the key window returns to 0..500, the value axes to +-0.0001.
    void clearData();

    // Puts the shown cursor lines back to their home positions (x1 at a quarter, x2 at
    // three quarters of the reference x span, y1 at three quarters, y2 at a quarter of the
    // reference y span).
    void homeCursorLines();
    // Places a cursor line at (x, y) of the reference axes with its label beside it.
    void placeCursorLine(TracerLine *line, double x, double y);

    void highlightCursorLine(TracerLine *line, QMouseEvent *event);
    void updateTagText(TracerTag *tag, double x, double y);

    QList<TracerTag *> tracerTags() const { return m_tracerTags; }
    TracerLine *selectedLine() const { return m_selectedLine; }
    int dragState() const { return m_dragState; }

    // Axes (the base's xAxis is the key axis; yAxis2 here hides the base's right axis).
    QCPAxis *yAxis1 = nullptr;
    QCPAxis *yAxis2 = nullptr;
    QCPAxis *yAxis3 = nullptr;
    QCPAxis *yAxis4 = nullptr;
    QCPAxis *m_gridXAxis = nullptr;
    QCPAxis *m_gridYAxis = nullptr;
    QCPAxis *m_refXAxis = nullptr;
    QCPAxis *m_refYAxis = nullptr;

    QPointer<TracerLine> m_cursorline_x1;
    QPointer<TracerLine> m_cursorline_x2;
    QPointer<TracerLine> m_cursorline_y1;
    QPointer<TracerLine> m_cursorline_y2;
    QPointer<TracerLine> m_mouseMoveLine;

    static constexpr int kChannels = 4;

signals:
    void sigUpdateScopeInfo();

public slots:
    void setLineColor(QColor color, int lineNum);
    void setLineVisible(int lineNum, bool isVisible);
    void setTagVisible(int lineNum, bool isVisible);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void initPlot();
    void initCursorLines();
    QPointer<TracerLine> createCursorLine(QCustomPlot *plot, int type, const QString &objectName,
                                          Qt::Alignment alignment, const QString &labelText);
    QCPAxis *valueAxis(int index) const;
    // Channel i's running extremes take value in.
    void widenRange(int i, double value);
    // After samples were appended to channel i: its value axis (when any was drawn), the
    // read-outs, the key window and the cursor lines follow.
    void samplesAdded(int i, bool drawn);
    bool isCursorLine(const TracerLine *line) const;
    bool isVerticalCursor(const TracerLine *line) const;
    bool isNearLine(const TracerLine *line, double rx, double ry, double tolerance) const;
    bool anyCursorLineShown() const;
    // Tags of the visible channels on the sample under key x; true when a shown tag moved.
    bool updateTags(double x);

    QPoint m_pressPos;
    int m_dragState = 0;
    QPointer<TracerLine> m_selectedLine;
    QList<TracerTag *> m_tracerTags;
    double m_sampleCount[kChannels] = {0, 0, 0, 0};
    double m_xRangeWidth = 500.0;
    // Running extremes of each channel since the last clearData (finite samples only).
    double m_min[kChannels] = {0, 0, 0, 0};
    double m_max[kChannels] = {0, 0, 0, 0};
    bool m_hasRange[kChannels] = {false, false, false, false};
    // Pixel position of the previous move (the mouse line follows only real moves).
    QPoint m_lastMovePos{-1, -1};
    TimeBaseProvider m_timeBaseProvider;
};
