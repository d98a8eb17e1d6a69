/*
 * Exercises the password dialog in front of developer mode, with a main window opened afresh by
 * the fixture before each case. Cases that go through the menu queue a zero-delay timer first,
 * because trigger() returns only after the modal dialog has closed; the queued lambda then runs in
 * the dialog's event loop and answers it. Other cases show the dialog without blocking, or emit
 * sigSwichMode directly to set the mode. The outcome is read from Global, the menu entry and the
 * ini file. The dialog is shared through instance(), so init() and cleanup() bring it back to
 * rest.
 */
#include "tests/mainwindow/mainwindowfixture.h"

#include "mainwindow/switchmodepassworddialog.h"
#include "ui_switchmodepassworddialog.h"

#include <QFocusEvent>
#include <QSignalSpy>
#include <QTimer>

class TstDevMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void wrongCodes_data();
    void wrongCodes();
    void rightCodeWithReturn();
    void cancelAndCloseEmitNothing_data();
    void cancelAndCloseEmitNothing();
    void eyeButton();
    void codeNotKeptBetweenOpenings();
    void leavingNeedsNoCode();
    void menuTextsAcrossLanguages_data();
    void menuTextsAcrossLanguages();
    void dialogTextsFollowTheLanguage();

private:
    SwitchModePasswordDialog *dialog() const { return SwitchModePasswordDialog::instance(); }
    Ui_SwitchModePasswordDialog *form() const { return dialog()->form(); }
    std::unique_ptr<MainWindowFixture> m_fx;
};

void TstDevMode::init()
{
    // The window has to be open before the dialog's form is touched. Clearing the field and
    // sending a focus-in event then removes a code and a red border that an earlier case may have
    // left; wrongCodes() shows that this event restores the focus style.
    m_fx.reset(new MainWindowFixture);
    QVERIFY(m_fx->isValid());
    m_fx->open();
    form()->lineEditPassword->clear();
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(form()->lineEditPassword, &in);
}

void TstDevMode::cleanup()
{
    // A shake lasts 2 x 200 ms and may still be running when a case ends. Waiting for it here
    // keeps it from moving the dialog while the fixture is taken down or the next case records a
    // geometry.
    dialog()->hide();
    QTRY_VERIFY(!dialog()->shakeAnimation());
    m_fx.reset();
}

// Near misses of the accepted code. The two rows with a space would pass if the dialog trimmed its
// input, and the longer one if it compared just the beginning.
void TstDevMode::wrongCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("empty") << "";
    QTest::newRow("one digit off") << "4719304";
    QTest::newRow("leading space") << " 4719305";
    QTest::newRow("trailing space") << "4719305 ";
    QTest::newRow("one digit more") << "47193050";
}

void TstDevMode::wrongCodes()
{
    QFETCH(QString, code);
    QSignalSpy mode(dialog(), &SwitchModePasswordDialog::sigSwichMode);
    dialog()->show();
    // Taken after show() and before the click, so it is the place the shake swings around and must
    // return to. With rest at x = 100, the key values below are x = 95 at the start and x = 105
    // halfway.
    const QRect rest = dialog()->geometry();
    form()->lineEditPassword->setText(code);
    // The dialog was opened with show(), not through the menu, so click() comes straight back and
    // the checks can run while the dialog stays open.
    form()->pushButtonOK->click();
    QVERIFY(mode.isEmpty());
    QVERIFY(dialog()->isVisible());
    QCOMPARE(form()->lineEditPassword->text(), code);
    QCOMPARE(form()->lineEditPassword->styleSheet(), QStringLiteral("QLineEdit { border: 1px solid red; }"));

    QPropertyAnimation *shake = dialog()->shakeAnimation();
    QVERIFY(shake);
    QCOMPARE(shake->duration(), 200);
    QCOMPARE(shake->loopCount(), 2);
    QCOMPARE(shake->keyValueAt(0).toRect(), rest.translated(-5, 0));
    QCOMPARE(shake->keyValueAt(0.5).toRect(), rest.translated(5, 0));
    // More clicks during the shake start no second one.
    QTest::qWait(30);
    // The 30 ms wait is well inside the 400 ms of two loops, so both clicks arrive while the first
    // animation still exists. The same pointer and a single child animation prove that it was
    // neither replaced nor joined by another.
    form()->pushButtonOK->click();
    form()->pushButtonOK->click();
    QCOMPARE(dialog()->shakeAnimation(), shake);
    QCOMPARE(dialog()->findChildren<QPropertyAnimation *>().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog()->shakeAnimation(), 2000);
    QCOMPARE(dialog()->geometry(), rest);
    QVERIFY(!Global::instance()->m_isDevMode.load());

    // Back in the field, the red border goes.
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(form()->lineEditPassword, &in);
    QCOMPARE(form()->lineEditPassword->styleSheet(), QStringLiteral("QLineEdit:focus { border: 1px solid blue; }"));
}

void TstDevMode::rightCodeWithReturn()
{
    bool shown = false;
    // Has to be queued before trigger(), which blocks. The flag records that the dialog was open
    // and modal at the moment the keys were sent, which cannot be checked once trigger() has
    // returned.
    QTimer::singleShot(0, this, [&] {
        shown = dialog()->isVisible() && dialog()->isModal();
        QTest::keyClicks(form()->lineEditPassword, QStringLiteral("4719305"));
        QTest::keyClick(form()->lineEditPassword, Qt::Key_Return);
    });
    // Safety net: a dialog still open after the answer would block the test.
    QTimer::singleShot(3000, dialog(), &QDialog::reject);
    m_fx->ui()->actionSwitchMode->trigger();
    QVERIFY(shown);
    QVERIFY(dialog()->isHidden());
    QVERIFY(Global::instance()->m_isDevMode.load());
    QCOMPARE(m_fx->ui()->actionSwitchMode->text(), QStringLiteral("Normal Mode"));
    QCOMPARE(m_fx->ui()->actionSwitchMode->toolTip(), QStringLiteral("Switch to Normal Mode"));
    QCOMPARE(MyIniFile::readValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/dev_mode")), QStringLiteral("1"));
}

void TstDevMode::cancelAndCloseEmitNothing_data()
{
    QTest::addColumn<bool>("useCancel");
    QTest::newRow("Cancel") << true;
    QTest::newRow("close button") << false;
}

void TstDevMode::cancelAndCloseEmitNothing()
{
    QFETCH(bool, useCancel);
    QSignalSpy mode(dialog(), &SwitchModePasswordDialog::sigSwichMode);
    QTimer::singleShot(0, this, [&] {
        // The accepted code is entered on purpose: with a wrong one the signal would stay away
        // anyway, and the case would say nothing about the way of closing.
        form()->lineEditPassword->setText(QStringLiteral("4719305"));
        if (useCancel)
            form()->pushButtonCancel->click();
        else
            dialog()->close();
    });
    // Ends the dialog after three seconds if the lambda has not closed it, since trigger() would
    // otherwise never return.
    QTimer::singleShot(3000, dialog(), &QDialog::reject);
    m_fx->ui()->actionSwitchMode->trigger();
    QVERIFY(mode.isEmpty());
    QVERIFY(dialog()->isHidden());
    QVERIFY(!Global::instance()->m_isDevMode.load());
    QCOMPARE(m_fx->ui()->actionSwitchMode->text(), QStringLiteral("Dev Mode"));
}

void TstDevMode::eyeButton()
{
    QCOMPARE(form()->lineEditPassword->echoMode(), QLineEdit::Password);
    form()->pushButtonEncrypt->click();
    QCOMPARE(form()->lineEditPassword->echoMode(), QLineEdit::Normal);
    form()->pushButtonEncrypt->click();
    QCOMPARE(form()->lineEditPassword->echoMode(), QLineEdit::Password);
    // In a QDialog, Return presses an auto-default button that has the focus, otherwise the
    // default one. With autoDefault off, Return after a click on the eye still goes to OK.
    QVERIFY(!form()->pushButtonEncrypt->autoDefault());
    QVERIFY(form()->pushButtonOK->isDefault());
}

// A code typed before (right or wrong) is gone when the dialog opens again, also with the
// eye open; the eye itself keeps its state.
void TstDevMode::codeNotKeptBetweenOpenings()
{
    QString shownText;
    QLineEdit::EchoMode shownEcho = QLineEdit::Password;
    QTimer::singleShot(0, this, [&] {
        QTest::keyClicks(form()->lineEditPassword, QStringLiteral("4719"));
        form()->pushButtonEncrypt->click();
        form()->pushButtonCancel->click();
    });
    QTimer::singleShot(3000, dialog(), &QDialog::reject);
    m_fx->ui()->actionSwitchMode->trigger();
    QVERIFY(dialog()->isHidden());

    QTimer::singleShot(0, this, [&] {
        // Read inside the second opening, since the case is about what the user would see there.
        // The results go into locals and are compared after trigger() has returned.
        shownText = form()->lineEditPassword->text();
        shownEcho = form()->lineEditPassword->echoMode();
        dialog()->reject();
    });
    QTimer::singleShot(3000, dialog(), &QDialog::reject);
    m_fx->ui()->actionSwitchMode->trigger();
    QCOMPARE(shownText, QString());
    QCOMPARE(shownEcho, QLineEdit::Normal);
    // Closing does not reset the eye, so the case turns it back itself; eyeButton() expects to
    // start from the hidden echo mode.
    form()->pushButtonEncrypt->click();
    QCOMPARE(form()->lineEditPassword->echoMode(), QLineEdit::Password);
}

void TstDevMode::leavingNeedsNoCode()
{
    // Enters developer mode through the signal alone, so no dialog has been open before the click
    // under test.
    emit dialog()->sigSwichMode(true);
    QVERIFY(Global::instance()->m_isDevMode.load());
    bool shown = false;
    // If the click opened the dialog after all, this would note it and close it again. If none
    // opens, the timer is still pending when trigger() returns.
    QTimer::singleShot(0, this, [&] {
        shown = dialog()->isVisible();
        dialog()->reject();
    });
    m_fx->ui()->actionSwitchMode->trigger();
    QVERIFY(!Global::instance()->m_isDevMode.load());
    QCOMPARE(MyIniFile::readValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/dev_mode")), QStringLiteral("0"));
    // Lets the queued lambda run while the local flag it refers to still exists; without the wait,
    // the check below would pass without having looked.
    QTest::qWait(10);
    QVERIFY(!shown);
}

void TstDevMode::menuTextsAcrossLanguages_data()
{
    QTest::addColumn<bool>("devMode");
    QTest::addColumn<QString>("chineseText");
    QTest::addColumn<QString>("chineseTip");
    QTest::addColumn<QString>("englishText");
    QTest::addColumn<QString>("englishTip");
    // The entry names the mode a click leads to, not the current one: in developer mode it reads
    // "Normal Mode".
    QTest::newRow("developer mode") << true << QString::fromUtf8("普通模式") << QString::fromUtf8("切换到普通模式")
                                    << "Normal Mode" << "Switch to Normal Mode";
    QTest::newRow("normal mode") << false << QString::fromUtf8("开发者模式")
                                 << QString::fromUtf8("切换到开发者模式") << "Dev Mode" << "Switch to Develop Mode";
}

void TstDevMode::menuTextsAcrossLanguages()
{
    QFETCH(bool, devMode);
    QFETCH(QString, chineseText);
    QFETCH(QString, chineseTip);
    QFETCH(QString, englishText);
    QFETCH(QString, englishTip);
    // Sets the mode before the languages change. A language switch sets the texts anew, and the
    // entry must then follow the current mode instead of falling back to one fixed text.
    emit dialog()->sigSwichMode(devMode);
    QAction *entry = m_fx->ui()->actionSwitchMode;

    // Chinese comes first because the window starts in English, and choosing the language in use
    // changes nothing.
    m_fx->ui()->actionChinese->trigger();
    QCOMPARE(entry->text(), chineseText);
    QCOMPARE(entry->toolTip(), chineseTip);
    QCOMPARE(Global::instance()->m_isDevMode.load(), devMode);

    m_fx->ui()->actionEnglish->trigger();
    QCOMPARE(entry->text(), englishText);
    QCOMPARE(entry->toolTip(), englishTip);
    QCOMPARE(MyIniFile::readValue(MainWindowFixture::sysIni(), QStringLiteral("/sys/dev_mode")),
             devMode ? QStringLiteral("1") : QStringLiteral("0"));
}

void TstDevMode::dialogTextsFollowTheLanguage()
{
    m_fx->ui()->actionChinese->trigger();
    dialog()->show();
    QCOMPARE(dialog()->windowTitle(), QString::fromUtf8("密码"));
    QCOMPARE(form()->label->text(), QString::fromUtf8("密码： "));
    QCOMPARE(form()->pushButtonCancel->text(), QString::fromUtf8("取消"));
    QCOMPARE(form()->pushButtonOK->text(), QString::fromUtf8("确定"));
    // The eye button carries no text, and a translation must not give it one.
    QVERIFY(form()->pushButtonEncrypt->text().isEmpty());
    // The language changes while the dialog is hidden, so the next show() must already bring the
    // new texts.
    dialog()->hide();

    m_fx->ui()->actionEnglish->trigger();
    dialog()->show();
    QCOMPARE(dialog()->windowTitle(), QStringLiteral("Password"));
    QCOMPARE(form()->label->text(), QStringLiteral("Password: "));
    QCOMPARE(form()->pushButtonOK->text(), QStringLiteral("OK"));
}

QTEST_MAIN(TstDevMode)
#include "tst_devmode.moc"
