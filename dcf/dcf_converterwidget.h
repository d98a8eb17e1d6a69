#pragma once
#include <QWidget>

// The DCF generator page. Placeholder until it is built.
class DCF_ConverterWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DCF_ConverterWidget(QWidget *parent = nullptr);
};
