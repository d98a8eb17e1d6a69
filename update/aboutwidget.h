#pragma once
#include <QWidget>

// The About page. Placeholder until it is built.
class AboutWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AboutWidget(QWidget *parent = nullptr);

public slots:
    void changeLanguage();
};
