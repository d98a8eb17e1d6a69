#pragma once
#include <QColor>
#include <QLineEdit>

class QLabel;

// Read-only field showing a colour swatch; a click reports the colour shown.
class MyColorLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit MyColorLineEdit(QWidget *parent = nullptr);

    void setColor(QColor color);
    QColor color() const { return m_color; }

signals:
    void colorWidgetClicked(QColor color);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    QLabel *m_colorLabel = nullptr;
    QColor m_color{255, 0, 0};
};
