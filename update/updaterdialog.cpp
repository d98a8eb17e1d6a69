#include "update/updaterdialog.h"

#include "mainwindow/placeholders/placeholderpage.h"

UpdaterDialog::UpdaterDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Check Update"));
    PlaceholderPage::fill(this, "Check Update");
}

void UpdaterDialog::checkForUpdates() {}
