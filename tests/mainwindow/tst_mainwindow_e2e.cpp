// The main window against the simulated drive on a pseudo-terminal: the connect button
// opens the stored link, the status strip shows the drive's live values in their units,
// the error lamp follows the drive's error words, and the button closes the link again.
#include "comm/commdialog.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "params/supervisionpause.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "ui_mainwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <atomic>
#include <memory>

class TstMainWindowE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void liveStatusValues();
    void firstPollCycleOrder();
    void fileDialogInRebootSilence_data();
    void fileDialogInRebootSilence();
    void dictionarySwitchWhileLinkRuns();
    void statusWordReadFails_data();
    void statusWordReadFails();

private:
    // The objects the drive was asked to read (serial frames, in order).
    QList<uint> readRequests();
    // The drive's requests that arrived while it was silent.
    QList<QByteArray> unansweredRequests();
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

// A test that stopped half-way leaves no link, timing or drive option to the next.
void TstMainWindowE2E::cleanup()
{
    Global *g = Global::instance();
    SupervisionPause::setPauseOverride(0);
    Global::setSupervisionIntervalOverride(0);
    m_sim->command(QStringLiteral("option reboot 0"));
    if (g->m_connectionState.load() == Opened)
        CommDialog::instance()->dealConnect();
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    g->m_connectionState = Closed;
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

QList<uint> TstMainWindowE2E::readRequests()
{
    QList<uint> ods;
    for (const QByteArray &frame : m_link.serialFrames()) {
        if (quint8(frame.at(1)) == 0x40)
            ods.append(RS232Protocol::odFromFrame(frame));
    }
    return ods;
}

QList<QByteArray> TstMainWindowE2E::unansweredRequests()
{
    QList<QByteArray> frames;
    for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
        if (e.note.contains(QLatin1String("silent")))
            frames.append(e.bytes.toHex());
    }
    return frames;
}

// Once the unit-formula inputs are read, the poll cycle reads list A's first object and
// then alternates, each list advancing by one: A0, A1, B1, A2, B0, A3, B1, ... from the
// very first cycle, on the lists the main window keeps (no object read twice in a row).
void TstMainWindowE2E::firstPollCycleOrder()
{
    PromptRecorder prompt;
    Global *g = Global::instance();
    // No repeat of a request may come between the reads.
    Global::setSupervisionIntervalOverride(60000);
    {
        // As at program start: the main window is the first to fill the lists.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListA.clear();
        g->m_pollListB.clear();
        g->m_readOnceList.clear();
    }
    MainWindow window;
    const QList<uint> a = g->pollList(Global::ListA);
    const QList<uint> b = g->pollList(Global::ListB);
    QVERIFY(a.size() >= 3 && b.size() >= 2);
    QVERIFY(m_sim->command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));
    QList<uint> formula;
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        formula = g->m_formulaODList;
    }
    QTRY_VERIFY_WITH_TIMEOUT(readRequests().size() >= formula.size() + 40, 10000);

    QList<uint> expected{a.at(0)};
    for (int k = 1; expected.size() < 40; ++k) {
        expected << a.at(k % a.size());
        if (expected.size() < 40)
            expected << b.at(k % b.size());
    }
    const QList<uint> reads = readRequests();
    QCOMPARE(reads.mid(0, formula.size()), formula);
    const QList<uint> cycle = reads.mid(formula.size(), 40);
    auto hex = [](const QList<uint> &ods) {
        QStringList t;
        for (uint od : ods)
            t << QString::number(od, 16).toUpper();
        return t.join(QLatin1Char(' '));
    };
    QVERIFY2(cycle == expected, qPrintable(QStringLiteral("read %1\nwanted %2").arg(hex(cycle), hex(expected))));

    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    Global::setSupervisionIntervalOverride(0);
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    QTest::qWait(300);
}

void TstMainWindowE2E::fileDialogInRebootSilence_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QByteArray>("slot");
    QTest::newRow("dictionary chooser") << "actionChange_Dat" << QByteArray("on_pushButtonAddFile_clicked()");
    QTest::newRow("scope file") << "actionScope" << QByteArray("on_pushButtonOpenFile_clicked()");
    QTest::newRow("DCF object list") << "actionDCF_Converter" << QByteArray("on_pushButtonOpenFile_clicked()");
    QTest::newRow("firmware file") << "actionLoad_Firmware" << QByteArray("on_pushButtonLoadFile_clicked()");
}

// Reboot pauses supervision while the drive restarts in silence. A file dialog opened and
// closed meanwhile ends its own hold only: no request is repeated to the silent drive, the
// link stays open, and reading resumes when the reboot's pause ends.
void TstMainWindowE2E::fileDialogInRebootSilence()
{
    QFETCH(QString, action);
    QFETCH(QByteArray, slot);
    PromptRecorder prompt; // every file dialog is cancelled
    Global *g = Global::instance();
    MainWindow window;
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));
    QTRY_VERIFY_WITH_TIMEOUT(g->m_versionChecked.load(), 5000);

    QAction *pageAction = window.findChild<QAction *>(action);
    QVERIFY(pageAction);
    pageAction->trigger();
    QMdiSubWindow *pageWindow = window.getSubWindowByActionName(action);
    QVERIFY(pageWindow && pageWindow->widget());
    QObject *page = nullptr;
    QList<QObject *> parts = pageWindow->widget()->findChildren<QObject *>();
    parts.prepend(pageWindow->widget());
    for (QObject *o : qAsConst(parts)) {
        if (!page && o->metaObject()->indexOfSlot(slot.constData()) >= 0)
            page = o;
    }
    QVERIFY2(page, slot.constData());
    QAction *commands = window.findChild<QAction *>(QStringLiteral("actionInit_Save_Reboot"));
    QVERIFY(commands);
    commands->trigger();
    QPushButton *reboot = window.findChild<QPushButton *>(QStringLiteral("pushButtonReboot"));
    QVERIFY(reboot);

    // The drive stays silent 700 ms after the reboot; the pause lasts 1500 ms.
    QVERIFY(m_sim->command(QStringLiteral("option reboot 700")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    SupervisionPause::setPauseOverride(1500);
    reboot->click();
    QTRY_VERIFY_WITH_TIMEOUT(!unansweredRequests().isEmpty(), 3000);
    QVERIFY(!reboot->isEnabled());
    const int dialogs = prompt.fileDialogs.size();
    QVERIFY(QMetaObject::invokeMethod(page, slot.left(slot.indexOf('(')).constData()));
    QCOMPARE(prompt.fileDialogs.size(), dialogs + 1);
    const bool resumedInPause = g->m_connectTimer->isActive();

    // The pause ends after the silence: reading goes on, nothing was repeated meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(reboot->isEnabled(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(g->m_versionChecked.load(), 5000);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    const QList<QByteArray> unanswered = unansweredRequests();
    QVERIFY2(unanswered.size() == 1, unanswered.join(' ').constData());
    QVERIFY2(!resumedInPause, "supervision resumed inside the reboot's pause");

    SupervisionPause::setPauseOverride(0);
    QVERIFY(m_sim->command(QStringLiteral("option reboot 0")).startsWith(QLatin1String("ok")));
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    QTest::qWait(300);
}

void TstMainWindowE2E::dictionarySwitchWhileLinkRuns()
{
    PromptRecorder prompt;
    Global *g = Global::instance();
    g->m_versionChecked = false;
    QVERIFY(m_sim->command(QStringLiteral("set 100A00 RX1Y8 V1.02")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("set 604100 0x0031")).startsWith(QLatin1String("ok")));
    QVERIFY(m_sim->command(QStringLiteral("log clear")).startsWith(QLatin1String("ok")));
    MainWindow window;
    Ui_MainWindow *ui = window.form();
    // How many times the drive had been asked for the version text when the engine first
    // passed it on: a text is taken when two reads in a row give it, so at the second read,
    // no later.
    std::atomic<int> readsWhenTaken{-1};
    RS232Protocol *engine = RS232Protocol::instance();
    const QMetaObject::Connection taken = connect(
        engine, &EngineInterface::sigReply, engine,
        [this, &readsWhenTaken](uint od, uint, QByteArray, bool ok) {
            if (od != 0x100A00 || !ok || readsWhenTaken.load() >= 0)
                return;
            int reads = 0;
            for (const QByteArray &frame : m_link.serialFrames())
                reads += quint8(frame.at(1)) == 0x40 && RS232Protocol::odFromFrame(frame) == 0x100A00;
            readsWhenTaken = reads;
        },
        Qt::DirectConnection);
    window.connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Opened));

    // The drive names the other model: its dictionary is loaded while the link runs.
    QTRY_COMPARE_WITH_TIMEOUT(g->m_datFilePath, QStringLiteral("./vorin_RX1Y8.dat3"), 5000);
    disconnect(taken);
    QCOMPARE(readsWhenTaken.load(), 2);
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
