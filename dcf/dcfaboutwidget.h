#pragma once
#include <QWidget>

// About page of the DCF tools. Placeholder until it is built.
class DcfAboutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DcfAboutWidget(QWidget *parent = nullptr);
};
