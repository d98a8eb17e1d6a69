#pragma once
#include "mainwindow/mywidget.h"

// The drive's digital inputs. Placeholder until the page is built.
class DigitalInWidget : public MyWidget
{
    Q_OBJECT
public:
    explicit DigitalInWidget(QWidget *parent = nullptr);

public slots:
    void changeLanguage() override;
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
};
