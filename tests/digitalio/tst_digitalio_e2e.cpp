// Both digital I/O pages opened through the main window against the simulated drive, on a
// pseudo-terminal and on a virtual CAN bus: names, icons and lamps from the drive's values,
// the requests the buttons and the chooser send (byte for byte in the drive's log), a
// refused read, the language switch, and the poll runs across hide and show.
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "comm/canopenprotocol.h"
#include "comm/peakcanthread.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "digitalio/digitalinwidget.h"
#include "digitalio/digitaloutwidget.h"
#include "digitalio/selectdialog.h"
#include "mainwindow/mainwindow.h"
#include "tests/digitalio/diofixture.h"
#include "tests/digitalio/diowidgets.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/settle.h"
#include "tests/support/simdrivefixture.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace DioTest;

namespace {
const QString kChineseTable = QStringLiteral("[DigitIN]\n甲/0001\n乙/0004\n丙/0002\n戊/A001\n己/A002\n庚/B001\n"
                                             "[DigitOUT]\n甲/0001\n乙/0004\n丙/0002\n戊/A001\n己/A002\n庚/B001\n");

// The SDO part of an SDO write request: command, index, subindex, four data bytes.
QByteArray sdoWrite(uint od, quint32 value)
{
    QByteArray out(8, '\0');
    out[0] = char(0x2B);
    out[1] = char((od >> 8) & 0xFF);
    out[2] = char((od >> 16) & 0xFF);
    out[3] = char(od & 0xFF);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((value >> (8 * i)) & 0xFF);
    return out;
}
} // namespace

class TstDigitalIoE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void inputPage_data() { links(); }
    void inputPage();
    void outputPage_data() { links(); }
    void outputPage();
    void nothingBeforeVersionRead();
    void runsAcrossHideAndShow();
    void togglesStartFromThisDrivesMask();

private:
    static void links()
    {
        QTest::addColumn<bool>("can");
        QTest::newRow("serial") << false;
        QTest::newRow("can") << true;
    }
    void startLink(bool can);
    void sim(const QString &line)
    {
        const QString answer = m_sim->host().command(line);
        QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer));
    }
    // The SDO parts of the requests in the drive's log, in order.
    QList<QByteArray> requests()
    {
        QList<QByteArray> out;
        for (const SimDrive::LogEntry &e : m_sim->host().requestLog()) {
            if (e.link == QLatin1String("serial") && e.bytes.size() == 10)
                out.append(e.bytes.mid(1, 8));
            else if (e.link == QLatin1String("can") && e.bytes.size() == 8)
                out.append(e.bytes);
        }
        return out;
    }
    // The write requests to objects of index 0x2010, in order; a request sent again at
    // once (a resend on a loaded machine) counts once.
    QList<QByteArray> dioWrites()
    {
        QList<QByteArray> out;
        QByteArray previous;
        for (const QByteArray &r : requests()) {
            const bool isWrite = (quint8(r.at(0)) & 0xE0) == 0x20;
            if (isWrite && r.at(1) == char(0x10) && r.at(2) == char(0x20) && r != previous)
                out.append(r);
            previous = r;
        }
        return out;
    }
    int readsOf(uint od)
    {
        int n = 0;
        for (const QByteArray &r : requests())
            n += quint8(r.at(0)) == 0x40 && r.mid(1, 3) == sdoWrite(od, 0).mid(1, 3);
        return n;
    }
    bool waitForReads(uint od, int more)
    {
        const int target = readsOf(od) + more;
        QElapsedTimer t;
        t.start();
        while (readsOf(od) < target && t.elapsed() < 15000)
            QTest::qWait(20);
        return readsOf(od) >= target;
    }
    template<typename Page> Page *openPage(QAction *action)
    {
        action->trigger();
        Page *page = m_window->findChild<Page *>();
        if (page && !QTest::qWaitFor([page] { return page->isVisible(); }, 5000))
            return nullptr;
        return page;
    }
    void clearLog() { m_sim->host().call([](SimDrive &d) { d.clearLog(); }); }
    // The value a drive holds for od.
    static uint held(SimDriveFixture &drive, uint od)
    {
        const QString answer = drive.host().command(QStringLiteral("get %1").arg(od, 6, 16, QLatin1Char('0')));
        const QString text = answer.section(QLatin1Char(' '), 3, 3);
        bool ok = false;
        const uint value = text.toUInt(&ok, 0);
        return ok ? value : 0xDEADBEEF;
    }

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveFixture> m_sim;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
};

void TstDigitalIoE2E::initTestCase()
{
    qRegisterMetaType<QByteArray>();
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    AppPaths::setProgramDirOverride(m_work->path());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    QVERIFY(g->hasOD(0x201001));
    g->m_language = 1;
    QVERIFY(writeTables(exampleTable(), kChineseTable));
    MySubject::instance();
    RS232Protocol::instance();
    CANopenProtocol::instance();
}

void TstDigitalIoE2E::cleanupTestCase()
{
    qunsetenv(MySerialPort::kExtraPortsVariable);
    AppPaths::setProgramDirOverride(QString());
    m_work.reset();
}

void TstDigitalIoE2E::init()
{
    m_prompts.reset(new PromptRecorder);
    m_sim.reset(new SimDriveFixture(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath()));
    QVERIFY(m_sim->start(nullptr));
}

void TstDigitalIoE2E::startLink(bool can)
{
    QString error;
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
    if (can) {
        QVERIFY2(m_sim->startCan(&error), qPrintable(error));
        qputenv("VT_PEAK_PLUGIN", "virtualcan");
        qputenv("VT_PEAK_INTERFACE", m_sim->canInterface().toUtf8());
        MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QString::number(PeakCAN));
    } else {
        QVERIFY2(m_sim->startSerial(&error), qPrintable(error));
        qputenv(MySerialPort::kExtraPortsVariable, m_sim->serialPath().toLocal8Bit());
        MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QString::number(RS232));
        MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), m_sim->serialPath());
        MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));
        MyIniFile::writeValue(ini, QStringLiteral("/RS232/driverID"), QStringLiteral("1"));
    }
    CommDialog::resetInstance();
    Global *g = Global::instance();
    // A fresh dictionary: no value read from an earlier drive.
    g->loadDatabase();
    g->m_versionChecked = false;
    g->m_pollListB.clear();
    g->m_pollIndexB = 0;
    g->m_readOnceList.clear();
    m_window.reset(new MainWindow);
    m_window->connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

void TstDigitalIoE2E::cleanup()
{
    Global *g = Global::instance();
    if (m_window && g->m_connectionState.load() == Opened) {
        m_window->connectButton()->click();
        QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    }
    m_window.reset();
    CommDialog::resetInstance();
    RS232Protocol::instance()->close();
    PeakCanThread::instance()->closeDevice();
    g->stopConnectCheck();
    Global::setSupervisionIntervalOverride(0);
    g->m_connectionState = Closed;
    g->m_language = 1;
    g->loadDigitIOSettings();
    m_sim.reset();
    m_prompts.reset();
}

void TstDigitalIoE2E::inputPage()
{
    QFETCH(bool, can);
    // Row 1 plain P + R, row 2 group X + Y, row 3 no function; polarity 0, simulate 5,
    // real state 255 (a first 255 lights all lamps), internal state 0x44.
    sim(QStringLiteral("set 201003 0x0003"));
    sim(QStringLiteral("set 201004 0xA003"));
    sim(QStringLiteral("set 201005 0"));
    sim(QStringLiteral("set 201001 0"));
    sim(QStringLiteral("set 201002 5"));
    sim(QStringLiteral("set 20100A 255"));
    sim(QStringLiteral("set 20100B 0x44"));
    startLink(can);
    auto *page = openPage<DigitalInWidget>(m_window->form()->actionDigital_In);
    QVERIFY(page);

    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 1), QStringLiteral("P + R"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 2), QStringLiteral("X + Y"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 7), QStringLiteral("0000000"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonSimulate_%1", 7), QStringLiteral("1010000"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(lampBits(page, "labelReal_%1", 7), QStringLiteral("1111111"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(lampBits(page, "labelInternal_%1", 7), QStringLiteral("0010001"), 15000);
    QCOMPARE(rowText(page, 3), QString());

    // Toggles: row 3 of a simulate mask 5 writes 1; the icons follow the drive's report.
    clearLog();
    child<QPushButton>(page, "pushButtonSimulate_%1", 3)->click();
    QTRY_COMPARE_WITH_TIMEOUT(dioWrites(), (QList<QByteArray>{sdoWrite(0x201002, 0x1)}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->host().numericValue(0x201002), quint32(1), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonSimulate_%1", 7), QStringLiteral("1000000"), 15000);
    // Row 1 of a polarity mask 255 writes FE.
    sim(QStringLiteral("set 201001 255"));
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 7), QStringLiteral("1111111"), 15000);
    clearLog();
    child<QPushButton>(page, "pushButtonPolarity_%1", 1)->click();
    QTRY_COMPARE_WITH_TIMEOUT(dioWrites(), (QList<QByteArray>{sdoWrite(0x201001, 0xFE)}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 7), QStringLiteral("0111111"), 15000);
    // Two quick clicks keep both bits.
    clearLog();
    child<QPushButton>(page, "pushButtonPolarity_%1", 1)->click();
    child<QPushButton>(page, "pushButtonPolarity_%1", 2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->host().numericValue(0x201001), quint32(0xFD), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 7), QStringLiteral("1011111"), 15000);

    // Delete row 2, then clear all: the drive gets the zeros in row order.
    clearLog();
    child<QPushButton>(page, "pushButtonDelete_%1", 2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(dioWrites(), (QList<QByteArray>{sdoWrite(0x201004, 0)}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 2), QString(), 15000);
    clearLog();
    page->findChild<QPushButton *>(QStringLiteral("pushButtonDeleteInput"))->click();
    QList<QByteArray> zeros;
    for (uint od = 0x201003; od <= 0x201009; ++od)
        zeros << sdoWrite(od, 0);
    QTRY_COMPARE_WITH_TIMEOUT(dioWrites(), zeros, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 1), QString(), 15000);

    // Select: the chooser ticks the row's names; OK writes the composed code and the row
    // shows the new names once the drive reports them.
    sim(QStringLiteral("set 201006 0x0005"));
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 4), QStringLiteral("P + Q"), 15000);
    clearLog();
    QString ticks;
    QTimer::singleShot(0, page, [&] {
        auto *dialog = qobject_cast<SelectDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        ticks = tickedRows(*dialog);
        dialog->checkBoxAt(0)->setChecked(false);
        dialog->checkBoxAt(2)->setChecked(true);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->click();
    });
    child<QPushButton>(page, "pushButtonSelect_%1", 4)->click();
    QCOMPARE(ticks, QStringLiteral("xx...."));
    QTRY_COMPARE_WITH_TIMEOUT(dioWrites(), (QList<QByteArray>{sdoWrite(0x201006, 0x6)}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 4), QStringLiteral("Q + R"), 15000);

    // A refused read keeps the row as it was.
    sim(QStringLiteral("set 201004 0xA001"));
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 2), QStringLiteral("X"), 15000);
    sim(QStringLiteral("abort 201004 0x06020000"));
    QVERIFY(waitForReads(0x201004, 3));
    QCOMPARE(rowText(page, 2), QStringLiteral("X"));
    sim(QStringLiteral("abort 201004 off"));

    // Language switch: the rows and the chooser in Chinese.
    m_window->form()->actionChinese->trigger();
    QCOMPARE(rowText(page, 2), QStringLiteral("戊"));
    QCOMPARE(rowText(page, 4), QStringLiteral("乙 + 丙"));
    QString chineseTicks;
    QTimer::singleShot(0, page, [&] {
        auto *dialog = qobject_cast<SelectDialog *>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        chineseTicks = tickedRows(*dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("pushButtonCancel"))->click();
    });
    child<QPushButton>(page, "pushButtonSelect_%1", 4)->click();
    QCOMPARE(chineseTicks, QStringLiteral(".xx..."));
    m_window->form()->actionEnglish->trigger();
    QCOMPARE(rowText(page, 4), QStringLiteral("Q + R"));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

void TstDigitalIoE2E::outputPage()
{
    QFETCH(bool, can);
    sim(QStringLiteral("set 20100F 0x0004"));
    sim(QStringLiteral("set 201010 0xB001"));
    sim(QStringLiteral("set 20100D 0"));
    sim(QStringLiteral("set 20100E 0x12"));
    sim(QStringLiteral("set 201014 0"));
    // The simulate mask of the outputs is refused: it is never read.
    sim(QStringLiteral("abort 20100E 0x06020000"));
    startLink(can);
    auto *page = openPage<DigitalOutWidget>(m_window->form()->actionDigital_Out);
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 1), QStringLiteral("Q"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 2), QStringLiteral("Z"), 15000);
    // A first 0 paints: polarity icons clear, lamps off.
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("00000"), 15000);
    // Each object paints on its own reply: the lamps and the simulate buttons wait for theirs.
    QTRY_COMPARE_WITH_TIMEOUT(lampBits(page, "labelReal_%1", 5), QStringLiteral("00000"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonSimulate_%1", 5), QStringLiteral("00000"), 15000);

    // The never-read mask writes nothing; the polarity toggle does.
    clearLog();
    child<QPushButton>(page, "pushButtonSimulate_%1", 2)->click();
    child<QPushButton>(page, "pushButtonPolarity_%1", 5)->click();
    QTRY_COMPARE_WITH_TIMEOUT(dioWrites(), (QList<QByteArray>{sdoWrite(0x20100D, 0x10)}), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("00001"), 15000);
    QCOMPARE(dioWrites().size(), 1);
    sim(QStringLiteral("abort 20100E off"));
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonSimulate_%1", 5), QStringLiteral("01001"), 15000);
    sim(QStringLiteral("set 201014 0x10"));
    QTRY_COMPARE_WITH_TIMEOUT(lampBits(page, "labelReal_%1", 5), QStringLiteral("00001"), 15000);

    // Closing deletes the page; a reopened page paints its first values, unchanged or not.
    QPointer<DigitalOutWidget> gone(page);
    const QList<QMdiSubWindow *> windows = m_window->form()->mdiArea->subWindowList();
    for (QMdiSubWindow *w : windows)
        w->close();
    QTRY_VERIFY(gone.isNull());
    QTRY_VERIFY(!Global::instance()->pollList(Global::ListB).contains(0x20100D));
    page = openPage<DigitalOutWidget>(m_window->form()->actionDigital_Out);
    QVERIFY(page);
    QCOMPARE(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("11111")); // the form's start
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("00001"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(lampBits(page, "labelReal_%1", 5), QStringLiteral("00001"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 2), QStringLiteral("Z"), 15000);
}

void TstDigitalIoE2E::nothingBeforeVersionRead()
{
    // The drive refuses its software version: the page stays as the form made it, though
    // its objects are read.
    sim(QStringLiteral("abort 100A00 0x06020000"));
    sim(QStringLiteral("set 201003 0x0001"));
    sim(QStringLiteral("set 20100A 0x7F"));
    startLink(false);
    auto *page = openPage<DigitalInWidget>(m_window->form()->actionDigital_In);
    QVERIFY(page);
    QVERIFY(waitForReads(0x201003, 2));
    QVERIFY(waitForReads(0x20100A, 1));
    QCOMPARE(rowText(page, 1), QString());
    QCOMPARE(lampBits(page, "labelReal_%1", 7), QStringLiteral("0000000"));
    sim(QStringLiteral("abort 100A00 off"));
    QTRY_COMPARE_WITH_TIMEOUT(rowText(page, 1), QStringLiteral("P"), 15000);
    QTRY_COMPARE_WITH_TIMEOUT(lampBits(page, "labelReal_%1", 7), QStringLiteral("1111111"), 15000);
}

void TstDigitalIoE2E::runsAcrossHideAndShow()
{
    startLink(false);
    Global *g = Global::instance();
    const QList<uint> head = g->pollList(Global::ListB); // the main window's own keys
    QList<uint> inRun{0x201002, 0x201001, 0x20100A, 0x20100B};
    for (uint od = 0x201003; od <= 0x201009; ++od)
        inRun << od;
    auto *page = openPage<DigitalInWidget>(m_window->form()->actionDigital_In);
    QVERIFY(page);
    QCOMPARE(g->pollList(Global::ListB), head + inRun);
    QCOMPARE(g->pollList(Global::ReadOnce), inRun);
    // A scope capture read the first two keys of the read-once run.
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_readOnceList.removeFirst();
        g->m_readOnceList.removeFirst();
    }
    QMdiSubWindow *sub = m_window->form()->mdiArea->subWindowList().value(0);
    QVERIFY(sub);
    sub->close();
    QTRY_VERIFY(!page->isVisible());
    QCOMPARE(g->pollList(Global::ListB), head);
    QCOMPARE(g->pollList(Global::ReadOnce), inRun.mid(2));
    QCOMPARE(openPage<DigitalInWidget>(m_window->form()->actionDigital_In), page);
    QCOMPARE(g->pollList(Global::ListB), head + inRun);
    QCOMPARE(g->pollList(Global::ReadOnce), inRun.mid(2) + inRun);
    // Reading goes on from the reopened page.
    QVERIFY(waitForReads(0x201009, 2));
}

// The polarity toggles start from the value last written, so a quick second click keeps
// the first; after the link is opened to another drive they start from that drive's mask,
// never from the one read from the drive before.
void TstDigitalIoE2E::togglesStartFromThisDrivesMask()
{
    constexpr uint kPolarity = 0x20100D;
    Global *g = Global::instance();
    // Slow replies must not count as a silent link here.
    Global::setSupervisionIntervalOverride(5000);
    sim(QStringLiteral("set 20100D 0x16"));
    startLink(false);
    auto *page = openPage<DigitalOutWidget>(m_window->form()->actionDigital_Out);
    QVERIFY(page);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("01101"), 15000);

    // Two quick clicks: the second comes while the first write waits for its reply.
    sim(QStringLiteral("delay 800"));
    clearLog();
    child<QPushButton>(page, "pushButtonPolarity_%1", 1)->click();
    QTRY_VERIFY_WITH_TIMEOUT(dioWrites().contains(sdoWrite(kPolarity, 0x17)), 10000);
    child<QPushButton>(page, "pushButtonPolarity_%1", 4)->click();
    QTRY_VERIFY_WITH_TIMEOUT(dioWrites().size() == 2, 10000);
    sim(QStringLiteral("delay 0"));
    QTRY_COMPARE_WITH_TIMEOUT(held(*m_sim, kPolarity), 0x1Fu, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("11111"), 15000);

    // Another drive, with another mask that cannot be read at first.
    SimDriveFixture other(QFileInfo(QStringLiteral("vorin.dat3")).absoluteFilePath());
    QString error;
    QVERIFY2(other.startSerial(&error), qPrintable(error));
    QVERIFY(other.host().command(QStringLiteral("set 20100D 0x01")).startsWith(QLatin1String("ok")));
    QVERIFY(other.host().command(QStringLiteral("abort 20100D 0x08000020")).startsWith(QLatin1String("ok")));
    m_window->connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
    qputenv(MySerialPort::kExtraPortsVariable, (m_sim->serialPath() + QLatin1Char(':') + other.serialPath()).toLocal8Bit());
    MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), QStringLiteral("/RS232/serial"), other.serialPath());
    CommDialog::instance()->updateSerialPort();
    m_window->connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    // At once, and after the refused reads: the mask of the drive before is no base.
    child<QPushButton>(page, "pushButtonPolarity_%1", 2)->click();
    // Requests to the other drive for the polarity mask with the given command byte mask.
    const auto otherRequests = [&other](quint8 kind) {
        int n = 0;
        for (const SimDrive::LogEntry &e : other.host().requestLog())
            n += e.bytes.size() == 10 && (quint8(e.bytes.at(1)) & 0xE0) == kind
                 && e.bytes.mid(2, 3) == QByteArray::fromHex("10200D");
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(otherRequests(0x40) >= 2, 15000);
    child<QPushButton>(page, "pushButtonPolarity_%1", 2)->click();
    QTRY_VERIFY_WITH_TIMEOUT(otherRequests(0x40) >= 4, 15000);
    QCOMPARE(otherRequests(0x20), 0); // no write
    QVERIFY(other.host().command(QStringLiteral("abort 20100D off")).startsWith(QLatin1String("ok")));
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("10000"), 15000);
    QCOMPARE(held(other, kPolarity), 0x01u);
    // Read from this drive: the toggle builds on its mask.
    child<QPushButton>(page, "pushButtonPolarity_%1", 2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(held(other, kPolarity), 0x03u, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(buttonBits(page, "pushButtonPolarity_%1", 5), QStringLiteral("11000"), 15000);

    m_window->connectButton()->click();
    QTRY_COMPARE(g->m_connectionState.load(), int(Closed));
}

QTEST_MAIN(TstDigitalIoE2E)
#include "tst_digitalio_e2e.moc"
