#pragma once
#include <QDialog>
#include <QStringList>

namespace Ui {
class ChangeLogDialog;
}

// Lists the change logs "./changelog/<version>.md" oldest first, opens on the newest
// and shows the chosen one as Markdown with its pictures.
class ChangeLogDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChangeLogDialog(QWidget *parent = nullptr);
    ~ChangeLogDialog() override;

    // The versions (base names of "*.md") found in folder, oldest first.
    static QStringList versionsIn(const QString &folder);

private slots:
    void on_comboBoxVersion_currentTextChanged(QString arg1);

private:
    void initVersionList();

    Ui::ChangeLogDialog *ui;
};
