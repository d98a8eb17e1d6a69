#pragma once
#include <QObject>
#include <QPointer>

class QColor;
class QCustomPlot;
class QCPItemStraightLine;
class QCPItemText;
class QPen;
class QString;

// A measuring line on the scope plot: a vertical and/or horizontal straight line on the
// plot's fixed reference axes, with a text label. The items belong to the plot; this
// object places them and removes them again when it goes.
class TracerLine : public QObject
{
    Q_OBJECT
public:
    enum Type { Vertical = 1, Horizontal = 2, Both = 3 };

    TracerLine(QCustomPlot *plot, int type, QObject *parent = nullptr);
    ~TracerLine() override;

    // The vertical line through x, the horizontal one through y, each across the whole
    // reference range.
    void updatePosition(double x, double y);
    void setLabelCoords(double x, double y);
    void setLabelText(const QString &text);
    void setLabelColor(const QColor &color);
    void setLabelAlignment(Qt::Alignment alignment);
    void hideLabel();
    void setPen(const QPen &pen);
    void setVisible(bool visible);
    bool isVisible() const;
    double x() const { return m_x; }
    double y() const { return m_y; }
    int type() const { return m_type; }

    // The items (tests and the plot's look).
    QCPItemStraightLine *verticalLine() const { return m_vLine; }
    QCPItemStraightLine *horizontalLine() const { return m_hLine; }
    QCPItemText *label() const { return m_label; }

private:
    QPointer<QCustomPlot> m_plot;
    int m_type;
    QPointer<QCPItemStraightLine> m_hLine;
    QPointer<QCPItemStraightLine> m_vLine;
    QPointer<QCPItemText> m_label;
    double m_x = -999;
    double m_y = -999;
};
