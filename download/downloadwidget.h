#pragma once
#include "mainwindow/mywidget.h"

// Firmware download container. Placeholder until the download pages are built.
class DownloadWidget : public MyWidget
{
    Q_OBJECT
public:
    explicit DownloadWidget(QWidget *parent = nullptr);

public slots:
    void changeLanguage() override;
    void setDownloadWidget();
};
