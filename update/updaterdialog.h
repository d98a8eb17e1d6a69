#pragma once
#include <QDialog>

// The update dialog. Placeholder: the update check finds nothing until it is built.
class UpdaterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit UpdaterDialog(QWidget *parent = nullptr);

public slots:
    void checkForUpdates();
};
