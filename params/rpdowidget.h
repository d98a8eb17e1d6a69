#pragma once
#include <QWidget>

namespace Ui {
class RPDOWidget;
}

// The RPDO page: eight tabs "RPDO1" to "RPDO8", each a parameter table of one PDO's
// communication and mapping objects.
class RPDOWidget : public QWidget
{
    Q_OBJECT
public:
    explicit RPDOWidget(QWidget *parent = nullptr);
    ~RPDOWidget() override;

signals:
    // Relayed to every tab's table.
    void sig_languageChanged();

private:
    Ui::RPDOWidget *ui;
};
