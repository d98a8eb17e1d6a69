#pragma once
#include <QWidget>

// Page of the save, initialise and reboot buttons. Placeholder.
class InitSaveRebootWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InitSaveRebootWidget(QWidget *parent = nullptr);

public slots:
    void changeLanguage();
};
