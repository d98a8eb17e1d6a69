#pragma once
#include <QTableView>

// The drive's error history. Placeholder: an empty table.
class ErrorHistorySpecialistTableView : public QTableView
{
    Q_OBJECT
public:
    explicit ErrorHistorySpecialistTableView(QWidget *parent = nullptr);

public slots:
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
};
