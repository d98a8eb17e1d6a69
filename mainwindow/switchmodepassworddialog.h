#pragma once
#include <QDialog>
#include <QPointer>

#include <QPropertyAnimation>
class Ui_SwitchModePasswordDialog;

// Asks for the access code of developer mode. A right code emits sigSwichMode(true) and
// closes the dialog; a wrong one shakes it and marks the field red. The signal is also the
// program's one notice of a mode change: the main window emits it through this singleton.
class SwitchModePasswordDialog : public QDialog
{
    Q_OBJECT
public:
    static SwitchModePasswordDialog *instance();
    explicit SwitchModePasswordDialog(QWidget *parent = nullptr);
    ~SwitchModePasswordDialog() override;

    Ui_SwitchModePasswordDialog *form() const { return ui; }
    // The running shake, null when the dialog stands still.
    QPropertyAnimation *shakeAnimation() const { return m_shake.data(); }

signals:
    void sigSwichMode(bool isDevMode);

private slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();
    void on_pushButtonEncrypt_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *e) override;

private:
    Ui_SwitchModePasswordDialog *ui = nullptr;
    QPointer<QPropertyAnimation> m_shake;
};
