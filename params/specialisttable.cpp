#include "params/specialisttable.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QStandardItemModel>

SpecialistTable::SpecialistTable(QString tableName, QWidget *parent)
    : QTableView(parent), m_tableName(tableName), m_model(new QStandardItemModel(0, 4, this))
{
    setModel(m_model);
    changeLanguage();
    horizontalHeader()->setStretchLastSection(true);
}

void SpecialistTable::changeLanguage()
{
    m_model->setHorizontalHeaderLabels({tr("Index"), tr("Name"), tr("Value"), tr("Unit")});
}

void SpecialistTable::updateTableColor() {}

void SpecialistTable::dealReceiveData(uint, QString, bool) {}

void SpecialistTable::closeEvent(QCloseEvent *event)
{
    QTableView::closeEvent(event);
}
