#pragma once
#include <QColor>
#include <QComboBox>

class MyColorLineEdit;

// Colour chooser of one scope channel. The chosen colour is remembered in the settings
// under the channel number m_num.
class MyColorComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit MyColorComboBox(QWidget *parent = nullptr);

    void setColor(QColor color);
    QColor color() const { return m_color; }
    MyColorLineEdit *colorLineEdit() const { return m_colorLineEdit; }

    int m_num = 0;

signals:
    void sig_ColorChanged(QColor color, int num);

public slots:
    void onClickColorWidget(QColor color);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    MyColorLineEdit *m_colorLineEdit = nullptr;
    QColor m_color;
};
