// The main window against the simulated drive on a pseudo-terminal: the connect button
// opens the stored link, the status strip shows the drive's live values in their units,
// the error lamp follows the drive's error words, and the button closes the link again.
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TstMainWindowE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void liveStatusValues();
    void dictionarySwitchWhileLinkRuns();
    void statusWordReadFails_data();
    void statusWordReadFails();

private:
    SerialE2ELink m_link;
    SimDriveHost *m_sim = nullptr;
};

void TstMainWindowE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
    m_sim = m_link.sim();
    QVERIFY(Global::instance()->hasOD(0x604100));
}

void TstMainWindowE2E::cleanupTestCase()
{
    m_sim = nullptr;
    m_link.stop();
}

void TstMainWindowE2E::liveStatusValues()
{
    PromptRecorder prompt;
    // Status word 0x1637, speed 1234.5 rpm (raw 0.1 rpm), no error.
    QVERIFY(m_sim->command(QStringLiteral("set 604100 0x1637")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("set 606C00 12345")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("set 260100 0")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("set 260200 0")).startsWith(QLatin1String("ok")));

    Global *g = Global::instance();
    MainWindow window;
    Ui_MainWindow *ui = window.form();
    QCOMPARE(window.errorLamp(), QStringLiteral("gray"));

    window.connectButton()->click();
    QVERIFY2(prompt.messages.isEmpty(), qPrintable(prompt.messages.value(0).text));
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));
    QCOMPARE(window.connectButton()->styleSheet(), QStringLiteral("background:#20E040;"));
    QVERIFY(window.connectionLabel()->text().contains(QLatin1String("RS232")));

    QCOMPARE(ui->comboBoxStatusWord->currentText(), QStringLiteral("HEX"));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditStatusWord->text(), QStringLiteral("1637"), 5000);
    QCOMPARE(ui->comboBoxSpeedReal->currentText(), QStringLiteral("rpm"));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditSpeedReal->text(), QStringLiteral("1234.50"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(window.errorLamp(), QStringLiteral("green"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(g->m_versionChecked.load(), 5000);

    // The drive reports an error: the lamp turns red on the next reading.
    QVERIFY(m_sim->command(QStringLiteral("set 260100 4")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(window.errorLamp(), QStringLiteral("red"), 5000);
    // A new value reaches the read-out.
    QVERIFY(m_sim->command(QStringLiteral("set 604100 0x0237")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditStatusWord->text(), QStringLiteral("0237"), 5000);

    // The button closes the link again.
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    QCOMPARE(window.connectButton()->styleSheet(), QString());
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    // Replies still under way when the link closed are dropped while it stays closed.
    QTest::qWait(300);
}

void TstMainWindowE2E::dictionarySwitchWhileLinkRuns()
{
    PromptRecorder prompt;
    Global *g = Global::instance();
    g->m_versionChecked = false;
    QVERIFY(m_sim->command(QStringLiteral("set 100A00 RX1Y8 V1.02")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("set 604100 0x0031")).startsWith(QLatin1String("ok")));
    MainWindow window;
    Ui_MainWindow *ui = window.form();
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));

    // The drive names the other model: its dictionary is loaded while the link runs.
    QTRY_COMPARE_WITH_TIMEOUT(g->m_datFilePath, QStringLiteral("./vorin_RX1Y8.dat3"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(g->m_versionChecked.load(), 5000);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    // Reading goes on after the switch.
    QVERIFY(m_sim->command(QStringLiteral("set 604100 0x0637")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditStatusWord->text(), QStringLiteral("0637"), 5000);
    QVERIFY2(prompt.messages.isEmpty(), qPrintable(prompt.messages.value(0).text));

    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
}

void TstMainWindowE2E::statusWordReadFails_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("shown");
    QTest::newRow("read refused") << "abort 604100 0x06020000" << "Invalid_Index";
    QTest::newRow("answered with a write acknowledgement") << "reply 604100 0x60" << "Invalid_Command";
}

// While every read of the status word fails, its read-out in HEX shows the failure's name,
// never 0000 (a real drive state); the next good reading shows the value again.
void TstMainWindowE2E::statusWordReadFails()
{
    QFETCH(QString, fault);
    QFETCH(QString, shown);
    PromptRecorder prompt;
    QVERIFY(m_sim->command(QStringLiteral("clear")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("set 604100 0x1637")).startsWith(QLatin1String("ok")));
    // A version of the model whose dictionary is loaded: no switch while the test runs.
    QVERIFY(m_sim->command(QStringLiteral("set 100A00 V1.02")).startsWith(QLatin1String("ok")));
    Global *g = Global::instance();
    MainWindow window;
    Ui_MainWindow *ui = window.form();
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));
    QCOMPARE(ui->comboBoxStatusWord->currentText(), QStringLiteral("HEX"));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditStatusWord->text(), QStringLiteral("1637"), 5000);

    QSignalSpy texts(ui->lineEditStatusWord, &QLineEdit::textChanged);
    QVERIFY(m_sim->command(fault).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditStatusWord->text(), shown, 5000);
    // Further failed reads, and the other read-outs read on meanwhile.
    QSignalSpy relayed(MySubject::instance(), &MySubject::updateData);
    auto read = [&relayed](uint od, bool ok) {
        int n = 0;
        for (const QList<QVariant> &args : relayed)
            n += args.at(0).toUInt() == od && args.at(2).toBool() == ok;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(read(0x604100, false) >= 3 && read(0x606C00, true) >= 3, 5000);
    QCOMPARE(read(0x604100, true), 0);
    QCOMPARE(ui->lineEditStatusWord->text(), shown);
    for (const QList<QVariant> &args : texts)
        QVERIFY2(args.at(0).toString() == shown, qPrintable(args.at(0).toString()));

    QVERIFY(m_sim->command(QStringLiteral("clear")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(ui->lineEditStatusWord->text(), QStringLiteral("1637"), 5000);
    QVERIFY2(prompt.messages.isEmpty(), qPrintable(prompt.messages.value(0).text));
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    QTest::qWait(300);
}

QTEST_MAIN(TstMainWindowE2E)
#include "tst_mainwindow_e2e.moc"
