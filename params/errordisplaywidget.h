#pragma once
#include <QWidget>

// Page of the two error-state tables. Placeholder.
class ErrorDisplayWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ErrorDisplayWidget(QWidget *parent = nullptr);

public slots:
    void changeLanguage();
};
