#pragma once
#include <QTabWidget>

// RPDO mapping page: eight tabs "RPDO1" to "RPDO8", each a parameter table.
class RPDOWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit RPDOWidget(QWidget *parent = nullptr);

signals:
    // Forwarded to every tab's table.
    void sig_languageChanged();
};
