#include "params/modbustable.h"

#include <QStandardItemModel>

ModBusTable::ModBusTable(QWidget *parent) : QTableView(parent), m_model(new QStandardItemModel(0, 5, this))
{
    setModel(m_model);
    m_model->setHorizontalHeaderLabels({QStringLiteral("ModBus"), QStringLiteral("Index"), QStringLiteral("Name"),
                                        QStringLiteral("ATTR"), QStringLiteral("Type")});
}

void ModBusTable::changeLanguage() {}
