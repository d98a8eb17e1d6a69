#pragma once
#include <QObject>
#include <QPointer>

class QColor;
class QCustomPlot;
class QCPGraph;
class QCPItemLine;
class QCPItemText;
class QCPItemTracer;
class QPen;
class QString;

// A value tag on the scope plot: a label with an arrow pointing at a (hidden) tracer that
// carries the anchor position. The items belong to the plot; this object places them and
// removes them again when it goes.
//
// Type 2 (the scope's): the tracer sits on a graph's key and value; the label stands
// 20 pixels to the right (or left) of it. Type 0 marks a key at the top of the axis rect,
// type 1 a value at its left edge.
class TracerTag : public QObject
{
    Q_OBJECT
public:
    TracerTag(QCustomPlot *plot, int type, QObject *parent = nullptr);
    ~TracerTag() override;

    // The tracer follows the graph's key and value axes.
    void setGraph(QCPGraph *graph);
    // Arrow and label only (the tracer stays hidden).
    void setVisible(bool visible);
    bool isVisible() const;
    void setPen(const QPen &pen);
    void setText(const QString &text, const QColor &color);
    void updatePositionRight(double x, double y);
    void updatePositionLeft(double x, double y);
    int type() const { return m_type; }

    // The items (tests and the plot's look).
    QCPItemTracer *tracer() const { return m_tracer; }
    QCPItemLine *arrow() const { return m_arrow; }
    QCPItemText *label() const { return m_label; }

private:
    void updatePosition(double x, double y, int side);

    QCustomPlot *m_plot;
    int m_type;
    QPointer<QCPItemTracer> m_tracer;
    QPointer<QCPItemLine> m_arrow;
    QPointer<QCPItemText> m_label;
};
