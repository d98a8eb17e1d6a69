// The scope window opened from the main window against the simulated drive on a
// pseudo-terminal: a four-channel drive recording decoded exactly, continuous recordings
// each after its own arm, PC sampling, an upload the drive refuses and a lost link.
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "scope/scopeplotwidget.h"
#include "scope/scopewidget.h"
#include "sim/simdrivehost.h"
#include "sim/simsdoserver.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

const uint kStatus = 0x604100;  // Unsigned16
const uint kPos = 0x606300;     // Integer32
const uint kVel = 0x606C00;     // Integer32
const uint kCurrent = 0x607800; // Integer16

} // namespace

class TstScopeWindowE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void driverSingleFourChannels();
    void driverContinuous();
    void computerSampling();
    void uploadRefused();
    void linkLostWhileSampling();

private:
    QString sim(const QString &line)
    {
        const QString answer = m_sim->command(line);
        [&] { QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer)); }();
        return answer;
    }
    // Write requests of the drive's log for od with this value (serial frame: node, command,
    // index low, index high, subindex, data little-endian, checksum).
    int writesOf(uint od, quint32 value)
    {
        int count = 0;
        for (const SimDrive::LogEntry &e : m_sim->requestLog()) {
            if (e.link != QLatin1String("serial") || e.bytes.size() < 10)
                continue;
            const quint8 cmd = quint8(e.bytes.at(1));
            if (cmd != 0x2F && cmd != 0x2B && cmd != 0x23)
                continue;
            const uint index = quint8(e.bytes.at(2)) | (uint(quint8(e.bytes.at(3))) << 8);
            const uint frameOd = (index << 8) | quint8(e.bytes.at(4));
            const quint32 data = quint8(e.bytes.at(5)) | (quint32(quint8(e.bytes.at(6))) << 8) |
                                 (quint32(quint8(e.bytes.at(7))) << 16) | (quint32(quint8(e.bytes.at(8))) << 24);
            if (frameOd == od && data == value)
                ++count;
        }
        return count;
    }
    template<typename T> T *child(const QString &name) { return m_scope->findChild<T *>(name); }
    void pick(int n, uint od)
    {
        auto *combo = child<QComboBox>(QStringLiteral("comboBoxScope_OD%1").arg(n));
        combo->setCurrentIndex(combo->findData(od));
        auto *box = child<QCheckBox>(QStringLiteral("checkBoxCH%1").arg(n));
        if (!box->isChecked())
            box->click();
    }
    QPushButton *startButton() { return child<QPushButton>(QStringLiteral("pushButtonStart")); }
    void waitIdleAndPolling()
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_scope->captureState(), ScopeWidget::CaptureIdle, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_protocolMode.load(), int(NormalMode), 10000);
        QCOMPARE(Global::instance()->m_driverScopeState.load(), int(Idle));
        QCOMPARE(startButton()->text(), QStringLiteral("Start"));
    }

    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<SimDriveHost> m_sim;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
    ScopeWidget *m_scope = nullptr;
};

void TstScopeWindowE2E::initTestCase()
{
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    AppPaths::setProgramDirOverride(m_work->path());
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();
    MySubject::instance();
    RS232Protocol::instance();

    m_sim.reset(new SimDriveHost);
    QString error;
    QVERIFY2(m_sim->start(QStringLiteral("vorin.dat3"), &error), qPrintable(error));
    QVERIFY2(m_sim->openPty(QString(), &error), qPrintable(error));
    qputenv(MySerialPort::kExtraPortsVariable, m_sim->ptyPath().toLocal8Bit());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), QStringLiteral("1"));
    MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), m_sim->ptyPath());
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/driverID"), QStringLiteral("1"));
    sim(QStringLiteral("scope time 100"));
}

void TstScopeWindowE2E::cleanupTestCase()
{
    m_window.reset();
    CommDialog::resetInstance();
    RS232Protocol::instance()->close();
    Global::instance()->stopConnectCheck();
    Global::instance()->m_connectionState = Closed;
    m_sim.reset();
    qunsetenv(MySerialPort::kExtraPortsVariable);
    AppPaths::setProgramDirOverride(QString());
    m_work.reset();
}

void TstScopeWindowE2E::init()
{
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    m_window->show();
    m_window->connectButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_connectionState.load(), int(Opened), 10000);
    m_window->form()->actionScope->trigger();
    QMdiSubWindow *sub = nullptr;
    for (QMdiSubWindow *w : m_window->form()->mdiArea->subWindowList()) {
        if (qobject_cast<ScopeWidget *>(w->widget()))
            sub = w;
    }
    QVERIFY(sub);
    m_scope = qobject_cast<ScopeWidget *>(sub->widget());
    QTRY_VERIFY(m_scope->isVisible());
    // The settings are polled: the drive's sample count shows.
    QTRY_VERIFY_WITH_TIMEOUT(!child<QLineEdit>(QStringLiteral("lineEditSamples"))->text().isEmpty(), 10000);
}

void TstScopeWindowE2E::cleanup()
{
    if (m_window && Global::instance()->m_connectionState.load() == Opened) {
        m_window->connectButton()->click();
        QTRY_COMPARE(Global::instance()->m_connectionState.load(), int(Closed));
    }
    m_window.reset();
    m_scope = nullptr;
    m_prompts.reset();
    m_sim->command(QStringLiteral("abort 230070 off"));
}

void TstScopeWindowE2E::driverSingleFourChannels()
{
    pick(1, kPos);
    pick(2, kCurrent);
    pick(3, kStatus);
    pick(4, kVel);
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    auto *samples = child<QLineEdit>(QStringLiteral("lineEditSamples"));
    samples->setFocus();
    samples->setText(QStringLiteral("20"));
    QTest::keyClick(samples, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->numericValue(0x23000A), quint32(20), 10000);

    startButton()->click();
    QCOMPARE(startButton()->text(), QStringLiteral("Stop"));
    waitIdleAndPolling();
    // The drive recorded the widths the window mapped.
    QCOMPARE(m_sim->numericValue(0x230001), quint32(0));
    QCOMPARE(m_sim->numericValue(0x230002), quint32(0x60780010));
    QCOMPARE(m_sim->numericValue(0x230003), quint32(0x60410010));
    QCOMPARE(m_sim->numericValue(0x230004), quint32(0));
    QCOMPARE(m_sim->numericValue(0x230005), quint32(0x60630020));
    QCOMPARE(m_sim->numericValue(0x230006), quint32(0x606C0020));
    const int widths[4] = {4, 2, 2, 4};
    for (int n = 1; n <= 4; ++n) {
        QVector<double> ramp;
        for (int row = 0; row < 20; ++row)
            ramp.append(SimSdoServer::rampValue(row, n - 1, widths[n - 1]));
        QCOMPARE(m_scope->rawValues(n), ramp);
        QCOMPARE(m_scope->plot()->graph(n - 1)->dataCount(), 20);
    }
    QCOMPARE(writesOf(0x230007, 1), 1);
    QVERIFY(m_prompts->messages.isEmpty());
}

void TstScopeWindowE2E::driverContinuous()
{
    pick(1, kCurrent);
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(false);
    auto *samples = child<QLineEdit>(QStringLiteral("lineEditSamples"));
    samples->setFocus();
    samples->setText(QStringLiteral("10"));
    QTest::keyClick(samples, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->numericValue(0x23000A), quint32(10), 10000);
    const int before = writesOf(0x230007, 1);
    startButton()->click();
    // Two recordings, each armed by a write of its own.
    QTRY_VERIFY_WITH_TIMEOUT(writesOf(0x230007, 1) >= before + 3, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_scope->rawValues(1).size(), 10, 10000);
    QVector<double> ramp;
    for (int row = 0; row < 10; ++row)
        ramp.append(SimSdoServer::rampValue(row, 0, 2));
    QCOMPARE(m_scope->rawValues(1), ramp);
    startButton()->click();
    waitIdleAndPolling();
}

void TstScopeWindowE2E::computerSampling()
{
    child<QComboBox>(QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
    pick(1, kStatus);
    pick(2, kPos);
    startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_scope->rawValues(2).size() >= 10, 20000);
    // A queued write still goes out meanwhile.
    QVERIFY(Global::instance()->insertWriteOD(0x23000A, QStringLiteral("33"), QStringLiteral("DEC")));
    QTRY_COMPARE_WITH_TIMEOUT(m_sim->numericValue(0x23000A), quint32(33), 10000);
    startButton()->click();
    waitIdleAndPolling();
    const int n1 = m_scope->rawValues(1).size();
    const int n2 = m_scope->rawValues(2).size();
    // The channels take turns (a repeat of a request after a silent tick may add one sample).
    QVERIFY2(qAbs(n1 - n2) <= 1 + qMax(n1, n2) / 10, qPrintable(QStringLiteral("%1 %2").arg(n1).arg(n2)));
}

void TstScopeWindowE2E::uploadRefused()
{
    pick(1, kPos);
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    sim(QStringLiteral("abort 230070 08000020"));
    startButton()->click();
    waitIdleAndPolling();
    // Samples of the first segment at most, never an abort name.
    for (const QString &text : m_scope->rawTexts(1)) {
        bool ok = false;
        text.toDouble(&ok);
        QVERIFY(ok);
    }
    sim(QStringLiteral("abort 230070 off"));
    // The next start works.
    startButton()->click();
    waitIdleAndPolling();
    QVERIFY(m_scope->rawValues(1).size() > 0);
}

void TstScopeWindowE2E::linkLostWhileSampling()
{
    child<QComboBox>(QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
    pick(1, kStatus);
    startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_scope->rawValues(1).size() >= 5, 20000);
    sim(QStringLiteral("silence 5000"));
    QTRY_COMPARE_WITH_TIMEOUT(m_scope->captureState(), ScopeWidget::CaptureIdle, 20000);
    QVERIFY(Global::instance()->m_connectionState.load() != Opened);
    QVERIFY(Global::instance()->m_protocolMode.load() != PcScopeMode);
    QCOMPARE(startButton()->text(), QStringLiteral("Start"));
}

QTEST_MAIN(TstScopeWindowE2E)
#include "tst_scopewindow_e2e.moc"
