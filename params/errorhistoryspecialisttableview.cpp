#include "params/errorhistoryspecialisttableview.h"

#include <QStandardItemModel>

ErrorHistorySpecialistTableView::ErrorHistorySpecialistTableView(QWidget *parent) : QTableView(parent)
{
    setModel(new QStandardItemModel(0, 2, this));
    setMinimumSize(360, 220);
}

void ErrorHistorySpecialistTableView::dealReceiveData(uint, QString, bool) {}
