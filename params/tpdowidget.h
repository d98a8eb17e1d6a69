#pragma once
#include <QWidget>

namespace Ui {
class TPDOWidget;
}

// The TPDO page: eight tabs "TPDO1" to "TPDO8", each a parameter table of one PDO's
// communication and mapping objects.
class TPDOWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TPDOWidget(QWidget *parent = nullptr);
    ~TPDOWidget() override;

signals:
    // Relayed to every tab's table.
    void sig_languageChanged();

private:
    Ui::TPDOWidget *ui;
};
