#pragma once
#include <QTableView>

class QStandardItemModel;

// Modbus addresses of the objects (columns ModBus, Index, Name, ATTR, Type). Placeholder.
class ModBusTable : public QTableView
{
    Q_OBJECT
public:
    explicit ModBusTable(QWidget *parent = nullptr);

public slots:
    void changeLanguage();

private:
    QStandardItemModel *m_model = nullptr;
};
