/*
 * Sets up the page's form and has addPdoTables() fill its tab widget with the "TPDO" tables.
 */
#include "params/tpdowidget.h"
#include "ui_tpdowidget.h"

#include "params/pdotabs.h"

TPDOWidget::TPDOWidget(QWidget *parent) : QWidget(parent), ui(new Ui::TPDOWidget)
{
    ui->setupUi(this);
    addPdoTables(this, ui->tabWidget, QStringLiteral("TPDO"));
}

TPDOWidget::~TPDOWidget()
{
    delete ui;
}
