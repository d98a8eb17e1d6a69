#pragma once
#include <QWidget>

// Base of the pages that re-apply their texts on a language switch through a virtual call.
class MyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MyWidget(QWidget *parent = nullptr);

signals:
    // Never emitted by the class itself: an owner forwards its own language signal here.
    void sigLanguageChanged();

public slots:
    virtual void changeLanguage() = 0;
};
