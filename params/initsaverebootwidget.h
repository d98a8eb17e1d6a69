#pragma once
#include <QWidget>

namespace Ui {
class InitSaveRebootWidget;
}
class CommandReply;
class QPushButton;
class SupervisionPause;

// Four commands to the drive: save the control or the motor parameters, restore the
// control parameters to their defaults, reboot. Each queues one write and pauses the
// response supervision, since the drive may stay silent while it saves or restarts.
class InitSaveRebootWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InitSaveRebootWidget(QWidget *parent = nullptr);
    ~InitSaveRebootWidget() override;

    SupervisionPause *pause() const { return m_pause; }

public slots:
    void changeLanguage();
    void on_pushButtonSaveControl_clicked();
    void on_pushButtonSaveMotor_clicked();
    void on_pushButtonInitControl_clicked();
    void on_pushButtonReboot_clicked();

private:
    // Queues the command of button and starts the pause; false (with a warning) without a
    // link. A refusal by the drive is said with the button's text.
    bool sendCommand(QPushButton *button, uint od, const QString &text, const QString &unit, bool reboot);

    Ui::InitSaveRebootWidget *ui;
    SupervisionPause *m_pause = nullptr;
    CommandReply *m_reply = nullptr;
};
