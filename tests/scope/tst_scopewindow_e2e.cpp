// The scope window opened from the main window against the simulated drive on a
// pseudo-terminal: a four-channel drive recording decoded exactly, continuous recordings
// each after its own arm and each kept drawn until the next arrives (and after a Stop), PC
// sampling, an arm or upload the drive refuses, a busy window as the
// upload begins, requests read between segments, Stop inside the start delay and in the
// middle of an upload (single and repeated, reported with the rows received), an upload that
// goes wrong (reported, only the rows that came in place kept; a 4 GB or doubled announcement
// and a stall among them), a lost link, the channel panels kept through the drive's
// read-backs of the recorder mapping, and a recording saved after a link change naming the
// channels drawn. (A segment the drive sends twice, also late, is played in the engine's
// tests; a slow drive's upload in tst_scopeupload_e2e.cpp.)
#include "tests/scope/scopewindowe2e.h"
#include "tests/support/seriale2elink.h"


class TstScopeWindowE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void driverSingleFourChannels();
    void driverContinuous();
    void continuousKeepsLastWholeRecording();
    void computerSampling();
    void uploadRefused_data();
    void uploadRefused();
    void panelsKeptThroughReadBacks();
    void busyWindowWhileUploadBegins();
    void textReadDuringUpload();
    void stopInStartDelay_data();
    void stopInStartDelay();
    void stopMidUpload_data() { stopMidUploadData(); }
    void stopMidUpload();
    void uploadFault_data() { uploadFaultData(); }
    void uploadFault() { ScopeWindowE2E::uploadFault(); }
    void recordingKeptThroughLinkChange() { ScopeWindowE2E::recordingKeptThroughLinkChange(); }
    void linkLostWhileSampling();
    void linkLostDuringUpload();

private:
    SerialE2ELink m_link;
};

void TstScopeWindowE2E::initTestCase() { startLink(m_link); }

void TstScopeWindowE2E::cleanupTestCase() { stopLink(m_link); }

void TstScopeWindowE2E::init() { openScope(); }

void TstScopeWindowE2E::cleanup() { closeScope(); }

void TstScopeWindowE2E::driverSingleFourChannels() { ScopeWindowE2E::driverSingleFourChannels(); }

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

// Three recordings of 3 s each in a row: while the drive records the second the first is
// drawn whole, each recording replaces the one before as it arrives, and after a Stop while
// the drive records the third the second stays drawn, and Save writes it.
void TstScopeWindowE2E::continuousKeepsLastWholeRecording()
{
    pick(1, kCurrent);
    settleMapping({0x60780010, 0, 0, 0, 0, 0});
    auto *unit = child<QComboBox>(QStringLiteral("comboBoxUnit1"));
    unit->setCurrentIndex(unit->findText(QStringLiteral("DEC")));
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(false);
    setSamples(10);
    if (QTest::currentTestFailed())
        return;
    sim(QStringLiteral("scope time 3000"));
    // Recording k holds 1000 k + row, little-endian 16-bit rows of the drive's buffer.
    auto recording = [](int k) {
        QVector<double> v;
        for (int row = 0; row < 10; ++row)
            v << 1000 * k + row;
        return v;
    };
    auto loadRecording = [&](int k) {
        QByteArray bytes;
        for (double v : recording(k))
            bytes.append(char(int(v) & 0xFF)).append(char(int(v) >> 8));
        sim(QStringLiteral("scope raw ") + QString::fromLatin1(bytes.toHex()));
    };
    auto drawn = [&] {
        QVector<double> values;
        const QCPGraph *graph = m_scope->plot()->graph(0);
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it)
            values << it->value;
        return values;
    };
    // Looked at after two redraws of the running capture (half a second apart).
    QSignalSpy replots(m_scope->plot(), &QCustomPlot::afterReplot);
    auto look = [&] {
        replots.clear();
        QTRY_VERIFY_WITH_TIMEOUT(replots.count() >= 2, 10000);
    };
    loadRecording(1);
    const int before = writesOf(kArm, 1);
    startButton()->click();

    // The first uploaded, the recorder armed for the second.
    QTRY_VERIFY_WITH_TIMEOUT(writesOf(kArm, 1) >= before + 2, 20000);
    loadRecording(2);
    look();
    QCOMPARE(m_scope->captureState(), ScopeWidget::CaptureRunning);
    QCOMPARE(m_scope->rawValues(1), recording(1));
    QCOMPARE(drawn(), recording(1));

    // The second in its place, the recorder armed for the third.
    QTRY_VERIFY_WITH_TIMEOUT(writesOf(kArm, 1) >= before + 3, 20000);
    look();
    QCOMPARE(m_scope->rawValues(1), recording(2));
    QCOMPARE(drawn(), recording(2));

    // Stop while the drive records the third.
    startButton()->click();
    waitIdleAndPolling();
    QCOMPARE(writesOf(kArm, 1), before + 3);
    QCOMPARE(m_scope->rawValues(1), recording(2));
    QCOMPARE(drawn(), recording(2));
    QVERIFY(m_prompts->messages.isEmpty());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("continuous.scope3"));
    m_prompts->files << path;
    child<QPushButton>(QStringLiteral("pushButtonSave"))->click();
    const ScopeRecording::ParseResult saved = ScopeRecording::parseFile(path);
    QVERIFY2(saved.ok(), qPrintable(saved.detail));
    QCOMPARE(saved.record.samples[0], recording(2));
    QCOMPARE(saved.record.rowCount(), 10);
    QCOMPARE(saved.record.trigger.samples, QStringLiteral("10"));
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
    QTRY_COMPARE_WITH_TIMEOUT(m_host->numericValue(0x23000A), quint32(33), 10000);
    startButton()->click();
    waitIdleAndPolling();
    const int n1 = m_scope->rawValues(1).size();
    const int n2 = m_scope->rawValues(2).size();
    // The channels take turns (a repeat of a request after a silent tick may add one sample).
    QVERIFY2(qAbs(n1 - n2) <= 1 + qMax(n1, n2) / 10, qPrintable(QStringLiteral("%1 %2").arg(n1).arg(n2)));
}

void TstScopeWindowE2E::uploadRefused_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("message");
    QTest::newRow("arm write") << "230007" << "The drive refused to start the recording: Fail_Device_State";
    QTest::newRow("buffer") << "230010" << "The drive refused to upload the recording: Fail_Device_State";
    QTest::newRow("segment") << "230070" << "The drive refused to upload the recording: Fail_Device_State";
}

void TstScopeWindowE2E::uploadRefused()
{
    QFETCH(QString, object);
    QFETCH(QString, message);
    pick(1, kPos);
    settleMapping({0, 0, 0, 0, 0x60630020, 0});
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(false);
    sim(QStringLiteral("abort %1 0x08000022").arg(object));
    startButton()->click();
    // The refusal ends even a continuous recording, and says so.
    QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, 20000);
    QCOMPARE(m_prompts->messages.at(0).title, QStringLiteral("Warning"));
    QCOMPARE(m_prompts->messages.at(0).text, message);
    waitIdleAndPolling();
    // Samples of the first segment at most, never an abort name.
    for (const QString &text : m_scope->rawTexts(1)) {
        bool ok = false;
        text.toDouble(&ok);
        QVERIFY(ok);
    }
    sim(QStringLiteral("abort %1 off").arg(object));
    // The next start works.
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    startButton()->click();
    waitIdleAndPolling();
    QVERIFY(m_scope->rawValues(1).size() > 0);
    QCOMPARE(m_prompts->messages.size(), 1);
}

void TstScopeWindowE2E::panelsKeptThroughReadBacks() { ScopeWindowE2E::panelsKeptThroughReadBacks(); }

void TstScopeWindowE2E::busyWindowWhileUploadBegins() { ScopeWindowE2E::busyWindowWhileUploadBegins(); }

void TstScopeWindowE2E::textReadDuringUpload() { ScopeWindowE2E::textReadDuringUpload(); }

void TstScopeWindowE2E::stopInStartDelay_data()
{
    QTest::addColumn<bool>("computer");
    QTest::addColumn<bool>("afterStop");
    // Start waits 1 ms, or 1000 ms when it follows a Stop.
    QTest::newRow("Driver, 1 ms") << false << false;
    QTest::newRow("Driver, 1000 ms") << false << true;
    QTest::newRow("Computer, 1 ms") << true << false;
    QTest::newRow("Computer, 1000 ms") << true << true;
}

void TstScopeWindowE2E::stopInStartDelay()
{
    QFETCH(bool, computer);
    QFETCH(bool, afterStop);
    auto *mode = child<QComboBox>(QStringLiteral("comboBoxSampleMode"));
    mode->setCurrentIndex(computer ? 1 : 0);
    pick(1, kCurrent);
    if (!computer)
        settleMapping({0x60780010, 0, 0, 0, 0, 0});
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    // A Start followed by Stop makes the next Start wait a second; a mode change ends a
    // pending start without that.
    startButton()->click();
    if (afterStop) {
        startButton()->click();
    } else {
        mode->setCurrentIndex(computer ? 0 : 1);
        mode->setCurrentIndex(computer ? 1 : 0);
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

void TstScopeWindowE2E::stopMidUpload() { ScopeWindowE2E::stopMidUpload(); }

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

// The drive falls silent while its recording is uploaded: the window says the upload was cut
// (rows received of rows recorded), and a save declares the rows it holds.
void TstScopeWindowE2E::linkLostDuringUpload()
{
    constexpr int kRecorded = 1000;
    startUploadUnderway(kRecorded);
    if (QTest::currentTestFailed())
        return;
    sim(QStringLiteral("silence 5000"));
    QTRY_COMPARE_WITH_TIMEOUT(m_scope->captureState(), ScopeWidget::CaptureIdle, 20000);
    QVERIFY(Global::instance()->m_connectionState.load() != Opened);
    const int received = m_scope->rawValues(1).size();
    QVERIFY(received >= 3 && received < kRecorded);
    for (int n = 2; n <= 4; ++n)
        QCOMPARE(m_scope->rawValues(n).size(), received);
    QStringList cut;
    for (const PromptRecorder::Message &m : m_prompts->messages) {
        if (m.text.startsWith(QLatin1String("The upload of the recording was cut")))
            cut << m.text;
    }
    QCOMPARE(cut, QStringList{QStringLiteral("The upload of the recording was cut: %1 of %2 rows received.")
                                  .arg(received)
                                  .arg(kRecorded)});

    const QString path = QDir(m_link.path()).filePath(QStringLiteral("cut.scope3"));
    QFile::remove(path);
    m_prompts->files << path;
    child<QPushButton>(QStringLiteral("pushButtonSave"))->click();
    const ScopeRecording::ParseResult saved = ScopeRecording::parseFile(path);
    QVERIFY2(saved.ok(), qPrintable(saved.detail));
    QCOMPARE(saved.record.rowCount(), received);
    QCOMPARE(saved.record.trigger.samples, QString::number(received));
}

QTEST_MAIN(TstScopeWindowE2E)
#include "tst_scopewindow_e2e.moc"
