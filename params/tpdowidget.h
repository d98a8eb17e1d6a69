#pragma once
#include <QTabWidget>

// TPDO mapping page: eight tabs "TPDO1" to "TPDO8", each a parameter table.
class TPDOWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit TPDOWidget(QWidget *parent = nullptr);

signals:
    // Forwarded to every tab's table.
    void sig_languageChanged();
};
