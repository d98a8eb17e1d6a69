/*
 * Turns each button click into one queued write to the drive. The click slots differ only in
 * object, value, unit and reboot flag; sendCommand does the rest, from the link check to the
 * supervision pause.
 */
#include "params/initsaverebootwidget.h"
#include "ui_initsaverebootwidget.h"

#include "core/global.h"
#include "core/prompt.h"
#include "params/commandreply.h"
#include "params/supervisionpause.h"

#include <QDebug>

InitSaveRebootWidget::InitSaveRebootWidget(QWidget *parent)
    : QWidget(parent), ui(new Ui::InitSaveRebootWidget)
{
    // Must come first: it creates the buttons handed to the pause below and connects the
    // on_..._clicked slots by object name, so renaming a button or slot alone silently disconnects
    // it.
    ui->setupUi(this);
    setCursor(Qt::ArrowCursor);
    m_pause = new SupervisionPause(this);
    m_pause->setButtons({ui->pushButtonSaveControl, ui->pushButtonSaveMotor, ui->pushButtonInitControl,
                         ui->pushButtonReboot});
    m_reply = new CommandReply(this);
}

InitSaveRebootWidget::~InitSaveRebootWidget()
{
    delete ui;
}

void InitSaveRebootWidget::changeLanguage()
{
    ui->retranslateUi(this);
}

bool InitSaveRebootWidget::sendCommand(QPushButton *button, uint od, const QString &text, const QString &unit,
                                       bool reboot)
{
    Global *g = Global::instance();
    if (g->m_connectionState.load() != Opened) {
        Prompt::warning(this, tr("Warning"), tr("Please connect driver first!"), QMessageBox::Ok);
        return false;
    }
    // A reply is awaited only for a write the queue took. The button's text is read at the click,
    // so it is in the current language.
    if (g->insertWriteOD(od, text, unit))
        m_reply->await(od, button->text());
    else
        qDebug() << "command write refused:" << QString::number(od, 16).toUpper() << text << unit;
    m_pause->start(reboot);
    return true;
}

void InitSaveRebootWidget::on_pushButtonSaveControl_clicked()
{
    sendCommand(ui->pushButtonSaveControl, 0x2FF001, QStringLiteral("1"), QStringLiteral("DEC"), false);
}

void InitSaveRebootWidget::on_pushButtonSaveMotor_clicked()
{
    sendCommand(ui->pushButtonSaveMotor, 0x2FF003, QStringLiteral("1"), QStringLiteral("DEC"), false);
}

void InitSaveRebootWidget::on_pushButtonInitControl_clicked()
{
    // Same object as saving the control parameters; only the value, 10 instead of 1, tells the two
    // commands apart.
    sendCommand(ui->pushButtonInitControl, 0x2FF001, QStringLiteral("10"), QStringLiteral("DEC"), false);
}

void InitSaveRebootWidget::on_pushButtonReboot_clicked()
{
    sendCommand(ui->pushButtonReboot, 0x2FFF00, QStringLiteral("AA55"), QStringLiteral("HEX"), true);
}
