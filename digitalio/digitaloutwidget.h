#pragma once
#include <QWidget>

// The drive's digital outputs. Placeholder until the page is built.
class DigitalOutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DigitalOutWidget(QWidget *parent = nullptr);

public slots:
    void changeLanguage();
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
};
