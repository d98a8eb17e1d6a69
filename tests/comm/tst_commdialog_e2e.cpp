// The connection dialog against the simulated drive on a pseudo-terminal: opening and
// closing both serial links, values arriving, a drive that falls silent, and reopening.
#include "comm/commdialog.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "sim/simdrivehost.h"
#include "tests/comm/commtestutil.h"
#include "tests/comm/tst_commdialog_prompt.h"
#include "tests/support/settle.h"
#include "tests/support/testworkdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

namespace {
const uint kStatus = 0x604100, kPos = 0x606300, kMask = 0x260501;

QPushButton *openButton(int type)
{
    return CommDialog::instance()->findChild<QPushButton *>(type == RS485 ? QStringLiteral("pushButtonOpenRS485")
                                                                          : QStringLiteral("pushButtonOpenRS232"));
}
} // namespace

class TstCommDialogE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void openCloseLoseReopen_data();
    void openCloseLoseReopen();
    void downloadResumesOnlyWhenPending_data();
    void downloadResumesOnlyWhenPending();
    void newLinkForgetsOldLink_data();
    void newLinkForgetsOldLink();

private:
    // Fills the tab of type with the drive's port (or portPath), 115200 and node 1, and
    // clicks Open.
    void clickOpen(int type, const QString &portPath = QString());
    // Waits until n more replies of the polled status object have reached the windows.
    bool valuesArrive(int n);
    int logSize() { return m_sim->requestLog().size(); }

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveHost> m_sim;
    std::unique_ptr<DialogPromptRecorder> m_prompt;
    std::unique_ptr<QSignalSpy> m_values;
};

void TstCommDialogE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    QVERIFY(g->hasOD(kStatus));
    MySubject::instance();
    RS232Protocol::instance();
}

void TstCommDialogE2E::init()
{
    m_prompt.reset(new DialogPromptRecorder);
    m_sim.reset(new SimDriveHost);
    QString error;
    QVERIFY2(m_sim->start(QStringLiteral("vorin.dat3"), &error), qPrintable(error));
    QVERIFY2(m_sim->openPty(QString(), &error), qPrintable(error));
    qputenv(MySerialPort::kExtraPortsVariable, m_sim->ptyPath().toLocal8Bit());
    resetPollState({kStatus, kPos}, {});
    Global::instance()->m_connectionState = Closed;
    m_values.reset(new QSignalSpy(MySubject::instance(), &MySubject::updateData));
    CommDialog::resetInstance();
}

void TstCommDialogE2E::cleanup()
{
    CommDialog::resetInstance();
    RS232Protocol::instance()->close();
    Global::instance()->stopConnectCheck();
    Global::instance()->m_connectionState = Closed;
    m_values.reset();
    m_sim.reset();
    m_prompt.reset();
    qunsetenv(MySerialPort::kExtraPortsVariable);
}

void TstCommDialogE2E::cleanupTestCase() { m_work.reset(); }

void TstCommDialogE2E::clickOpen(int type, const QString &portPath)
{
    CommDialog *d = CommDialog::instance();
    const QString tab = type == RS485 ? QStringLiteral("RS485") : QStringLiteral("RS232");
    d->updateSerialPort();
    d->findChild<QComboBox *>(QStringLiteral("comboBox%1Ports").arg(tab))
        ->setCurrentText(portPath.isEmpty() ? m_sim->ptyPath() : portPath);
    d->findChild<QComboBox *>(QStringLiteral("comboBox%1Baud").arg(tab))->setCurrentText(QStringLiteral("115200"));
    d->findChild<QLineEdit *>(QStringLiteral("lineEdit%1DriverID").arg(tab))->setText(QStringLiteral("1"));
    QTest::mouseClick(openButton(type), Qt::LeftButton);
}

bool TstCommDialogE2E::valuesArrive(int n)
{
    auto count = [this] {
        int c = 0;
        for (const QList<QVariant> &args : *m_values)
            c += args.at(0).toUInt() == kStatus && args.at(2).toBool();
        return c;
    };
    const int target = count() + n;
    QElapsedTimer clock;
    clock.start();
    while (count() < target && clock.elapsed() < 5000)
        QTest::qWait(10);
    return count() >= target;
}

void TstCommDialogE2E::openCloseLoseReopen_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS232") << int(RS232);
    QTest::newRow("RS485") << int(RS485);
}

void TstCommDialogE2E::openCloseLoseReopen()
{
    QFETCH(int, type);
    Global *g = Global::instance();
    CommDialog *d = CommDialog::instance();
    QSignalSpy comm(d, &CommDialog::commSignal);

    // Open: Opened, supervision running, values reach the windows.
    clickOpen(type);
    QVERIFY2(m_prompt->messages.isEmpty(), qPrintable(m_prompt->messages.value(0).text));
    QCOMPARE(comm.count(), 1);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QCOMPARE(g->m_connectionType.load(), type);
    QVERIFY(g->m_connectTimer->isActive());
    QVERIFY(valuesArrive(3));

    // Close: Closed, supervision stopped, nothing leaves afterwards.
    QTest::mouseClick(openButton(type), Qt::LeftButton);
    QCOMPARE(comm.count(), 2);
    QCOMPARE(g->m_connectionState.load(), int(Closed));
    QVERIFY(!g->m_connectTimer->isActive());
    QVERIFY(!RS232Protocol::instance()->isOpen());
    // The one request written before the close may still be read by the drive; after it,
    // nothing more.
    const int atClose = logSize();
    int before = settledCount([this] { return logSize(); });
    QVERIFY2(before - atClose <= 1, qPrintable(QString::number(before - atClose)));
    QTest::qWait(500);
    QCOMPARE(logSize(), before);

    // Reopen, then the drive falls silent: five repeats, Offline, the dialog closes the link.
    clickOpen(type);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(valuesArrive(2));
    QSignalSpy lost(g, &Global::sigDisconnected);
    comm.clear();
    m_sim->command(QStringLiteral("silence 60000"));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(g->m_connectionState.load(), int(Offline));
    QCOMPARE(comm.count(), 1);
    QVERIFY(!RS232Protocol::instance()->isOpen());
    QCOMPARE(openButton(type)->text(), QStringLiteral("Open"));
    QVERIFY(!g->m_connectTimer->isActive());

    QList<QByteArray> ignored;
    for (const SimDrive::LogEntry &e : m_sim->requestLog())
        if (e.note.contains(QLatin1String("silent")))
            ignored.append(e.bytes);
    // The request that went unanswered and its five repeats, all the same frame.
    QCOMPARE(ignored.size(), 6);
    QCOMPARE(ignored.count(ignored.first()), 6);
    before = logSize();
    QTest::qWait(400);
    QCOMPARE(logSize(), before);

    // The drive answers again: the link reopens and reads.
    m_sim->command(QStringLiteral("clear"));
    clickOpen(type);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(valuesArrive(2));
    QVERIFY(m_prompt->messages.isEmpty());
}

// Opening a link in download mode gives the download its first request again only when
// the user's Download press armed the dialogue of this link's family and it still waits
// for the link. Anything else (a download armed for another family, a mode and stage left
// over from a stopped or failed one) ends download mode and the link reads: nothing of a
// download reaches the drive.
void TstCommDialogE2E::downloadResumesOnlyWhenPending_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("armed");
    QTest::addColumn<int>("stage");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("resumes");

    const int none = DownloadConnectionChecker::NoDialogue;
    const int rs232 = DownloadConnectionChecker::Rs232Dialogue;
    const int rs485 = DownloadConnectionChecker::Rs485Dialogue;
    const int can = DownloadConnectionChecker::CanDialogue;
    QTest::newRow("RS485 waiting") << int(RS485) << rs485 << 0 << true << true;
    QTest::newRow("RS485 failed before") << int(RS485) << rs485 << 6 << true << false;
    QTest::newRow("RS485 no image") << int(RS485) << rs485 << 0 << false << false;
    QTest::newRow("RS485 not armed") << int(RS485) << none << 0 << true << false;
    QTest::newRow("RS485, CAN armed") << int(RS485) << can << 0 << true << false;
    QTest::newRow("RS485, RS232 armed") << int(RS485) << rs232 << 0 << true << false;
    QTest::newRow("RS232 waiting") << int(RS232) << rs232 << 1 << true << true;
    QTest::newRow("RS232 gave up before") << int(RS232) << rs232 << 7 << true << false;
    QTest::newRow("RS232 not armed") << int(RS232) << none << 1 << true << false;
    QTest::newRow("RS232, RS485 armed") << int(RS232) << rs485 << 1 << true << false;
}

void TstCommDialogE2E::downloadResumesOnlyWhenPending()
{
    QFETCH(int, type);
    QFETCH(int, armed);
    QFETCH(int, stage);
    QFETCH(bool, image);
    QFETCH(bool, resumes);
    Global *g = Global::instance();
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    RS232Protocol *engine = RS232Protocol::instance();
    engine->runOnEngineThread([&] {
        engine->m_firmwareImage = image ? QByteArray(4120, 'a') + '\n' : QByteArray();
        engine->m_firmwareKind = QStringLiteral("RX8");
    });
    (type == RS232 ? checker->RS232BootloaderStage : checker->m_rs485Stage) = stage;
    checker->arm(armed);
    g->m_protocolMode = DownloadMode;

    auto greeted = [this, type] {
        for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
            // The greeting, read as a text line (bootloader) or as stray bytes (application).
            if (type == RS232 && e.bytes.startsWith("hi") && e.bytes.size() <= 3)
                return true;
            if (type == RS485 && e.link == QLatin1String("serial") && e.bytes.size() == 10
                && quint8(e.bytes.at(1)) == 0x40 && RS232Protocol::odFromFrame(e.bytes) == 0x1F5601)
                return true;
        }
        return false;
    };
    clickOpen(type);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    if (resumes) {
        QVERIFY(!g->m_connectTimer->isActive());
        QCOMPARE(g->m_protocolMode.load(), int(DownloadMode));
        QTRY_VERIFY_WITH_TIMEOUT(greeted(), 3000);
        // Let the dialogue take its next step before the link closes.
        QTest::qWait(300);
    } else {
        QVERIFY(g->m_protocolMode != DownloadMode);
        QVERIFY(g->m_connectTimer->isActive());
        QVERIFY(valuesArrive(2));
        QVERIFY(!greeted());
        // Ended as a Stop ends it: a later open of the armed family's link resumes nothing.
        QCOMPARE(checker->armedDialogue(), int(DownloadConnectionChecker::NoDialogue));
    }

    QTest::mouseClick(openButton(type), Qt::LeftButton);
    QCOMPARE(g->m_connectionState.load(), int(Closed));
    checker->stopDownloadConnectCheck();
    engine->stopDownloadTimer();
    g->m_protocolMode = NormalMode;
    checker->RS232BootloaderStage = 0;
    checker->m_rs485Stage = 0;
    checker->disarm(checker->armedDialogue());
    engine->runOnEngineThread([&] { engine->m_firmwareImage.clear(); });
}

void TstCommDialogE2E::newLinkForgetsOldLink_data()
{
    QTest::addColumn<int>("type");
    QTest::newRow("RS232") << int(RS232);
    QTest::newRow("RS485") << int(RS485);
}

// Drive B stops answering with a mask write queued behind the unanswered request; the link
// is lost, and the user opens a link to drive C through the dialog. Nothing of drive B's
// link reaches C: the queued write is gone, and the mask read from B is no base for a
// toggle of C's bits.
void TstCommDialogE2E::newLinkForgetsOldLink()
{
    QFETCH(int, type);
    Global *g = Global::instance();
    QVERIFY(g->hasOD(kMask));
    QVERIFY(m_sim->command(QStringLiteral("set 260501 0x0101")).startsWith(QLatin1String("ok")));

    // Drive B: the mask is read on this link.
    clickOpen(type);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    int owner = 0;
    QVERIFY(g->appendPollRun(Global::ListA, {kMask}, &owner));
    quint32 base = 0;
    QTRY_VERIFY_WITH_TIMEOUT(g->toggleBase(kMask, &base), 5000);
    QCOMPARE(base, 0x0101u);
    QVERIFY(g->removePollRun(Global::ListA, {kMask}, &owner));

    // B falls silent; once a request waits unanswered, a write queues behind it.
    QSignalSpy lost(g, &Global::sigDisconnected);
    m_sim->command(QStringLiteral("silence 60000"));
    auto unanswered = [this] {
        for (const SimDrive::LogEntry &e : m_sim->requestLog())
            if (e.note.contains(QLatin1String("silent")))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(unanswered(), 5000);
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(g->insertWriteOD(kMask, QStringLiteral("103"), QStringLiteral("HEX")));
    QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 5000);
    QCOMPARE(g->m_connectionState.load(), int(Offline));
    QCOMPARE(g->pendingWrites(), (QList<QPair<uint, quint32>>{{kMask, 0x103u}}));

    // Drive C, on another port, opened through the dialog.
    SimDriveHost driveC;
    QString error;
    QVERIFY2(driveC.start(QStringLiteral("vorin.dat3"), &error), qPrintable(error));
    QVERIFY2(driveC.openPty(QString(), &error), qPrintable(error));
    const QString maskOfC = driveC.command(QStringLiteral("get 260501"));
    qputenv(MySerialPort::kExtraPortsVariable, (m_sim->ptyPath() + QLatin1Char(',') + driveC.ptyPath()).toLocal8Bit());
    QSignalSpy dropped(g, &Global::sigWritesDropped);
    clickOpen(type, driveC.ptyPath());
    QVERIFY2(m_prompt->messages.isEmpty(), qPrintable(m_prompt->messages.value(0).text));
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(g->pendingWrites().isEmpty());
    QVERIFY2(!g->toggleBase(kMask, &base), "a value of the old link is a toggle base on the new one");
    QCOMPARE(dropped.count(), 1);
    QCOMPARE(dropped.first().at(0).value<QList<uint>>(), QList<uint>{kMask});
    QVERIFY(valuesArrive(3));

    // C received reads only, and its mask is as it was.
    QList<QByteArray> writes;
    for (const SimDrive::LogEntry &e : driveC.requestLog()) {
        if (e.link == QLatin1String("serial") && e.bytes.size() == 10 && (quint8(e.bytes.at(1)) & 0xE0) == 0x20)
            writes.append(e.bytes.toHex());
    }
    QVERIFY2(writes.isEmpty(), writes.join(' ').constData());
    QCOMPARE(driveC.command(QStringLiteral("get 260501")), maskOfC);

    QTest::mouseClick(openButton(type), Qt::LeftButton);
    QCOMPARE(g->m_connectionState.load(), int(Closed));
    settledCount([&driveC] { return driveC.requestLog().size(); });
}

QTEST_MAIN(TstCommDialogE2E)
#include "tst_commdialog_e2e.moc"
