#pragma once
#include "params/readonlydelegate.h"

#include <QList>
#include <QPair>
#include <QTableView>

class QStandardItemModel;

// The "ModBus List": one row per position of the dictionary's Modbus list (address,
// object, name, attribute, data type), read-only. Refilled when the user switches the
// dictionary file; the names follow a language switch.
class ModBusTable : public QTableView
{
    Q_OBJECT
public:
    explicit ModBusTable(QWidget *parent = nullptr);

public slots:
    void changeLanguage();
    void initTable();

private:
    void addRow(int row, uint od);

    QStandardItemModel *m_model = nullptr;
    // The filled rows and the object each one shows; rows of objects without an
    // address stay empty and are not listed.
    QList<QPair<int, uint>> m_listedRows;
    ReadOnlyDelegate m_readOnlyDelegate;
};
