/*
 * Builds the RPDO page: addPdoTables fills the tab widget that setupUi has created before.
 */
#include "params/rpdowidget.h"
#include "ui_rpdowidget.h"

#include "params/pdotabs.h"

RPDOWidget::RPDOWidget(QWidget *parent) : QWidget(parent), ui(new Ui::RPDOWidget)
{
    ui->setupUi(this);
    addPdoTables(this, ui->tabWidget, QStringLiteral("RPDO"));
}

RPDOWidget::~RPDOWidget()
{
    delete ui;
}
