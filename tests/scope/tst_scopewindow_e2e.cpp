// The scope window opened from the main window against the simulated drive on a
// pseudo-terminal: a four-channel drive recording decoded exactly, continuous recordings
// each after its own arm, PC sampling, an upload the drive refuses, Stop inside the start
// delay and in the middle of an upload, and a lost link.
#include "mainwindow/mainwindow.h"
#include "scope/scopeplotwidget.h"
#include "scope/scopewidget.h"
#include "sim/simsdoserver.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolButton>
#include <QMap>
#include <QtTest>

#include <memory>

namespace {

const uint kStatus = 0x604100;  // Unsigned16
const uint kPos = 0x606300;     // Integer32
const uint kVel = 0x606C00;     // Integer32
const uint kCurrent = 0x607800; // Integer16
const uint kArm = 0x230007;

// One request of the drive's log, decoded from its serial frame.
struct Request
{
    quint8 cmd = 0;
    uint od = 0;
    quint32 data = 0;
    bool isWrite() const { return cmd == 0x2F || cmd == 0x2B || cmd == 0x23; }
    bool isSegment() const { return cmd == 0x60 || cmd == 0x70; }
    bool isRead() const { return cmd == 0x40; }
};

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
    void stopInStartDelay_data();
    void stopInStartDelay();
    void stopMidUpload();
    void linkLostWhileSampling();

private:
    QString sim(const QString &line)
    {
        const QString answer = m_link.command(line);
        [&] { QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer)); }();
        return answer;
    }
    // The requests the drive received, from its log entry first on (serial frame: node,
    // command, index low, index high, subindex, data little-endian, checksum).
    QList<Request> requests(int first = 0)
    {
        QList<Request> out;
        const QVector<SimDrive::LogEntry> log = m_link.sim()->requestLog();
        for (int i = qMax(0, first); i < log.size(); ++i) {
            const SimDrive::LogEntry &e = log.at(i);
            if (e.link != QLatin1String("serial") || e.bytes.size() < 10)
                continue;
            const auto b = [&e](int k) { return quint8(e.bytes.at(k)); };
            Request r;
            r.cmd = b(1);
            r.od = (uint(b(3)) << 16) | (uint(b(2)) << 8) | b(4);
            r.data = b(5) | (quint32(b(6)) << 8) | (quint32(b(7)) << 16) | (quint32(b(8)) << 24);
            out << r;
        }
        return out;
    }
    int logSize() { return m_link.sim()->requestLog().size(); }
    // Write requests of the drive's log for od with this value.
    int writesOf(uint od, quint32 value, int first = 0)
    {
        int count = 0;
        for (const Request &r : requests(first))
            count += r.isWrite() && r.od == od && r.data == value;
        return count;
    }
    // Requests that belong to a capture: mapping writes and the arm, the buffer read and its
    // segments (a text object's segments are asked with its own key).
    int captureRequests(int first)
    {
        int count = 0;
        for (const Request &r : requests(first)) {
            const bool mapping = r.isWrite() && r.od >= 0x230001 && r.od <= 0x230007;
            const bool segment = r.isSegment() && (r.od == 0x230060 || r.od == 0x230070);
            if (mapping || segment || (r.isRead() && r.od == 0x230010)) {
                ++count;
                qDebug("capture request %02X %06X %08X", r.cmd, r.od, r.data);
            }
        }
        return count;
    }
    // The drive's clock: milliseconds since it started, as its log stamps requests.
    qint64 driveMs()
    {
        const QVector<SimDrive::LogEntry> log = m_link.sim()->requestLog();
        return log.isEmpty() ? 0 : log.last().ms;
    }
    // The drive's recorder mapping is as given and the window has been told so (a read
    // answered before a mapping write reached the drive comes before it): the channel
    // panels no longer change under the test.
    void settleMapping(const QList<quint32> &mapping)
    {
        for (int i = 0; i < 6; ++i) {
            const uint od = 0x230001 + uint(i);
            QTRY_COMPARE_WITH_TIMEOUT(m_link.sim()->numericValue(od), mapping.value(i), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_seen.value(od), QString::number(mapping.value(i)), 10000);
        }
    }
    QVector<double> ramp(int rows, int channel, int width)
    {
        QVector<double> out;
        for (int row = 0; row < rows; ++row)
            out.append(SimSdoServer::rampValue(row, channel, width));
        return out;
    }
    void setSamples(int rows)
    {
        auto *samples = child<QLineEdit>(QStringLiteral("lineEditSamples"));
        samples->setFocus();
        samples->setText(QString::number(rows));
        QTest::keyClick(samples, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_link.sim()->numericValue(0x23000A), quint32(rows), 10000);
    }
    // Four channels from the shipped list, 16 and 32 bits, one wide object per pair.
    void pickFourChannels()
    {
        pick(1, kPos);
        pick(2, kCurrent);
        pick(3, kStatus);
        pick(4, kVel);
        settleMapping({0, 0x60780010, 0x60410010, 0, 0x60630020, 0x606C0020});
    }
    // The recording of pickFourChannels, exact in every channel.
    void verifyFourChannelRamp(int rows)
    {
        const int widths[4] = {4, 2, 2, 4};
        for (int n = 1; n <= 4; ++n) {
            const QVector<double> got = m_scope->rawValues(n);
            QStringList head;
            for (int i = 0; i < qMin(6, got.size()); ++i)
                head << QString::number(got.at(i));
            QVERIFY2(got == ramp(rows, n - 1, widths[n - 1]),
                     qPrintable(QStringLiteral("CH%1: %2 samples, first %3").arg(n).arg(got.size()).arg(head.join(QLatin1Char(' ')))));
            QCOMPARE(m_scope->plot()->graph(n - 1)->dataCount(), rows);
        }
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

    SerialE2ELink m_link;
    std::unique_ptr<MainWindow> m_window;
    // The last text the window was given for each object (updateData).
    QMap<uint, QString> m_seen;
    QMetaObject::Connection m_seenConnection;
    std::unique_ptr<PromptRecorder> m_prompts;
    ScopeWidget *m_scope = nullptr;
};

void TstScopeWindowE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
    sim(QStringLiteral("scope time 100"));
}

void TstScopeWindowE2E::cleanupTestCase()
{
    m_window.reset();
    m_link.stop();
}

void TstScopeWindowE2E::init()
{
    // The drive's recorder starts empty, so the channel panels show nothing checked.
    for (uint od = 0x230001; od <= 0x230006; ++od)
        sim(QStringLiteral("set %1 0").arg(od, 6, 16, QLatin1Char('0')));
    m_seen.clear();
    m_seenConnection = connect(MySubject::instance(), &MySubject::updateData, this,
                               [this](uint od, const QString &text, bool ok) {
                                   if (ok)
                                       m_seen[od] = text;
                               });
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
    settleMapping({0, 0, 0, 0, 0, 0});
    for (int n = 1; n <= 4; ++n)
        QVERIFY(!child<QCheckBox>(QStringLiteral("checkBoxCH%1").arg(n))->isChecked());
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
    disconnect(m_seenConnection);
    m_link.command(QStringLiteral("abort 230070 off"));
    m_link.command(QStringLiteral("clear"));
    m_link.command(QStringLiteral("scope time 100"));
}

void TstScopeWindowE2E::driverSingleFourChannels()
{
    pickFourChannels();
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    setSamples(20);

    startButton()->click();
    QCOMPARE(startButton()->text(), QStringLiteral("Stop"));
    waitIdleAndPolling();
    // The drive recorded the widths the window mapped.
    QCOMPARE(m_link.sim()->numericValue(0x230001), quint32(0));
    QCOMPARE(m_link.sim()->numericValue(0x230002), quint32(0x60780010));
    QCOMPARE(m_link.sim()->numericValue(0x230003), quint32(0x60410010));
    QCOMPARE(m_link.sim()->numericValue(0x230004), quint32(0));
    QCOMPARE(m_link.sim()->numericValue(0x230005), quint32(0x60630020));
    QCOMPARE(m_link.sim()->numericValue(0x230006), quint32(0x606C0020));
    verifyFourChannelRamp(20);
    QCOMPARE(writesOf(kArm, 1), 1);
    QVERIFY(m_prompts->messages.isEmpty());
}

void TstScopeWindowE2E::driverContinuous()
{
    pick(1, kCurrent);
    settleMapping({0x60780010, 0, 0, 0, 0, 0});
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(false);
    setSamples(10);
    const int before = writesOf(kArm, 1);
    startButton()->click();
    // Two recordings, each armed by a write of its own.
    QTRY_VERIFY_WITH_TIMEOUT(writesOf(kArm, 1) >= before + 3, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(m_scope->rawValues(1).size(), 10, 10000);
    QCOMPARE(m_scope->rawValues(1), ramp(10, 0, 2));
    QVERIFY(m_prompts->messages.isEmpty());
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
    QTRY_COMPARE_WITH_TIMEOUT(m_link.sim()->numericValue(0x23000A), quint32(33), 10000);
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

void TstScopeWindowE2E::stopInStartDelay_data()
{
    QTest::addColumn<bool>("afterStop");
    // Start waits 1 ms, or 1000 ms when it follows a Stop.
    QTest::newRow("1 ms") << false;
    QTest::newRow("1000 ms") << true;
}

void TstScopeWindowE2E::stopInStartDelay()
{
    QFETCH(bool, afterStop);
    pick(1, kCurrent);
    settleMapping({0x60780010, 0, 0, 0, 0, 0});
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    // A Start followed by Stop makes the next Start wait a second; a mode change ends a
    // pending start without that.
    startButton()->click();
    if (afterStop) {
        startButton()->click();
    } else {
        auto *mode = child<QComboBox>(QStringLiteral("comboBoxSampleMode"));
        mode->setCurrentIndex(1);
        mode->setCurrentIndex(0);
        pick(1, kCurrent);
    }
    QCOMPARE(m_scope->captureState(), ScopeWidget::CaptureIdle);
    const int first = logSize();
    startButton()->click();
    QCOMPARE(m_scope->captureState(), ScopeWidget::CapturePending);
    QCOMPARE(startButton()->text(), QStringLiteral("Stop"));
    const int delayMs = afterStop ? 1000 : 1;
    bool delayRuns = false;
    for (QTimer *t : m_scope->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly))
        delayRuns = delayRuns || (t->isActive() && t->isSingleShot() && t->interval() == delayMs);
    QVERIFY(delayRuns);
    startButton()->click();
    waitIdleAndPolling();
    // Well past the delay the link still polls, and nothing of a capture reached the drive.
    const qint64 stoppedAt = driveMs();
    QTRY_VERIFY_WITH_TIMEOUT(driveMs() > stoppedAt + delayMs + 500, 20000);
    QCOMPARE(captureRequests(first), 0);
    QCOMPARE(m_scope->captureState(), ScopeWidget::CaptureIdle);
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(Global::instance()->m_driverScopeState.load(), int(Idle));
    QVERIFY(!Global::instance()->pollList(Global::ListA).contains(kArm));
    QVERIFY(m_scope->rawValues(1).isEmpty());
}

void TstScopeWindowE2E::stopMidUpload()
{
    pickFourChannels();
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    setSamples(120);
    startButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_scope->rawValues(1).size() >= 3, 20000);
    const int stage = Global::instance()->m_driverScopeState.load();
    QVERIFY2(stage == Read60 || stage == Read70, qPrintable(QString::number(stage)));
    startButton()->click();
    // Requests the engine sent or queued before the click may still reach the drive: one
    // at most, as only one is outstanding at a time.
    const int first = logSize();
    waitIdleAndPolling();
    const int kept = m_scope->rawValues(1).size();
    QVERIFY(kept < 120);
    // The link polls on: reads of other objects follow, and after the segment request that
    // was on its way no request of the capture.
    QTRY_VERIFY_WITH_TIMEOUT(requests(first).size() > 20, 20000);
    QVERIFY(captureRequests(first) <= 1);
    int reads = 0;
    for (const Request &r : requests(first))
        reads += r.isRead() && r.od != 0x230010;
    QVERIFY(reads > 10);
    QCOMPARE(m_scope->captureState(), ScopeWidget::CaptureIdle);
    QCOMPARE(m_scope->rawValues(1).size(), kept);

    // The next Start records afresh, exactly.
    startButton()->click();
    waitIdleAndPolling();
    verifyFourChannelRamp(120);
    QVERIFY(m_prompts->messages.isEmpty());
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
