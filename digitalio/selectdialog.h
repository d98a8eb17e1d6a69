#pragma once
#include <QDialog>
#include <QModelIndex>
#include <QStringList>
#include <QVector>

class QCheckBox;
class QStandardItemModel;
namespace Ui {
class SelectDialog;
}

// The function chooser of one digital input or output: every function of the kind with
// a check box showing its code; OK composes the ticked codes into one function code and
// writes it to the line's function object; Cancel writes nothing. Made on the stack by a
// page, filled once by setFunctionList, run with exec().
class SelectDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectDialog(QWidget *parent = nullptr);
    ~SelectDialog() override;

    // The function object od, the kind (0 inputs, 1 outputs; any other gives no rows) and
    // the names the line shows now, which start ticked (case-sensitive).
    void setFunctionList(uint od, int kind, QStringList selectedNames);

    // The check box of row r (nullptr when there is none).
    QCheckBox *checkBoxAt(int row) const;
    int rowCount() const;

public slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void on_tableView_clicked(QModelIndex index);
    void changeLanguage();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void initTable();
    QVector<bool> ticks() const;

    Ui::SelectDialog *ui;
    QStandardItemModel *m_model = nullptr;
    uint m_od = 0;
    // The ticks as they were when the chooser was filled: OK without a change writes nothing.
    QVector<bool> m_initialTicks;
};
