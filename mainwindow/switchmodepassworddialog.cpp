/*
 * Checks a typed code and answers with a signal, or with a red field and a sideways shake.
 * setupUi() connects the on_..._clicked slots by their names, so renaming a button or a slot
 * breaks the link without a compile error. The red border lasts until the event filter sees the
 * field take the focus again. showEvent() renews the texts and empties the field, while the eye's
 * state outlives the dialog.
 */
#include "mainwindow/switchmodepassworddialog.h"
#include "ui_switchmodepassworddialog.h"

#include "mainwindow/widgetsingleton.h"

#include <QEvent>
#include <QLineEdit>
#include <QPropertyAnimation>

namespace {

const char kAccessCode[] = "4719305";
const char kFocusStyle[] = "QLineEdit:focus { border: 1px solid blue; }";
// No :focus here, so the red border shows whether or not the field has the focus.
const char kErrorStyle[] = "QLineEdit { border: 1px solid red; }";

// Whether the eye button hides the code; kept for the program's whole run.
bool s_codeHidden = true;

} // namespace

SwitchModePasswordDialog *SwitchModePasswordDialog::instance()
{
    static QPointer<SwitchModePasswordDialog> s_instance;
    static QMutex s_mutex;
    return WidgetSingleton::instance(s_instance, s_mutex);
}

SwitchModePasswordDialog::SwitchModePasswordDialog(QWidget *parent)
    : QDialog(parent), ui(new Ui_SwitchModePasswordDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("Password"));
    ui->lineEditPassword->setStyleSheet(QLatin1String(kFocusStyle));
    ui->lineEditPassword->installEventFilter(this);
    // A rebuilt dialog takes up the eye's last state, which is why it is read here.
    ui->lineEditPassword->setEchoMode(s_codeHidden ? QLineEdit::Password : QLineEdit::Normal);
    ui->pushButtonEncrypt->setIcon(
        QIcon(s_codeHidden ? QStringLiteral(":/Pictures/EyeOff.svg") : QStringLiteral(":/Pictures/EyeOn.svg")));
}

SwitchModePasswordDialog::~SwitchModePasswordDialog()
{
    // The form object holds only pointers; the widgets are the dialog's children and go with it.
    delete ui;
}

void SwitchModePasswordDialog::on_pushButtonOK_clicked()
{
    if (ui->lineEditPassword->text() == QLatin1String(kAccessCode)) {
        emit sigSwichMode(true);
        close();
        return;
    }
    ui->lineEditPassword->setStyleSheet(QLatin1String(kErrorStyle));
    // A click while the dialog still shakes starts no second shake: two animations on
    // the same geometry would leave the dialog off its place.
    if (m_shake)
        return;
    const QRect rest = geometry();
    auto *shake = new QPropertyAnimation(this, "geometry", this);
    shake->setDuration(200);
    shake->setLoopCount(2);
    // Offsets count from the resting place: with x at 100 the dialog goes from 95 to 105 and back
    // to 100, twice in 400 ms. The last key must be rest itself, or the dialog would stay
    // displaced.
    shake->setKeyValueAt(0, rest.translated(-5, 0));
    shake->setKeyValueAt(0.5, rest.translated(5, 0));
    shake->setKeyValueAt(1, rest);
    m_shake = shake;
    // The animation deletes itself at the end, which empties m_shake and lets the next wrong code
    // shake again.
    shake->start(QAbstractAnimation::DeleteWhenStopped);
}

void SwitchModePasswordDialog::on_pushButtonCancel_clicked()
{
    close();
}

void SwitchModePasswordDialog::on_pushButtonEncrypt_clicked()
{
    s_codeHidden = !s_codeHidden;
    if (s_codeHidden) {
        ui->lineEditPassword->setEchoMode(QLineEdit::Password);
        ui->pushButtonEncrypt->setIcon(QIcon(QStringLiteral(":/Pictures/EyeOff.svg")));
    } else {
        ui->lineEditPassword->setEchoMode(QLineEdit::Normal);
        ui->pushButtonEncrypt->setIcon(QIcon(QStringLiteral(":/Pictures/EyeOn.svg")));
    }
}

bool SwitchModePasswordDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->lineEditPassword && event->type() == QEvent::FocusIn)
        ui->lineEditPassword->setStyleSheet(QLatin1String(kFocusStyle));
    return QDialog::eventFilter(watched, event);
}

void SwitchModePasswordDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Follows a language switch made while the dialog was hidden.
    setWindowTitle(tr("Password"));
    ui->label->setText(tr("Password: "));
    ui->pushButtonEncrypt->setText(QString());
    ui->pushButtonCancel->setText(tr("Cancel"));
    ui->pushButtonOK->setText(tr("OK"));
    // A code typed before is never shown again, whatever the eye says.
    ui->lineEditPassword->clear();
}
