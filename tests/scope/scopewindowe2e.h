#pragma once
// What the scope window's end-to-end tests share on either link: the main window with the
// scope window opened from its action against a simulated drive whose recorder starts
// empty, the drive's request log decoded (serial frames and CAN payloads alike), channel
// picks that wait until the window has seen the mapping they set, and the cases both
// links run (a four-channel recording, Stop in the middle of an upload in single and repeat
// mode, a faulty upload).
//
//   class TstX : public QObject, public ScopeWindowE2E { ... };
//   init():    setSimulatedDrive(host); openScope(); (the link is set in sys.ini before)
//   cleanup(): closeScope();
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "scope/scopeplotwidget.h"
#include "scope/scopewidget.h"
#include "sim/simdrivehost.h"
#include "sim/simsdoserver.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/typing.h"
#include "ui_mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <memory>

class ScopeWindowE2E
{
public:
    static constexpr uint kStatus = 0x604100;  // Unsigned16
    static constexpr uint kPos = 0x606300;     // Integer32
    static constexpr uint kVel = 0x606C00;     // Integer32
    static constexpr uint kCurrent = 0x607800; // Integer16
    static constexpr uint kArm = 0x230007;

    // One request of the drive's log (serial frame or CAN payload).
    struct Request
    {
        quint8 cmd = 0;
        uint od = 0;
        quint32 data = 0;
        bool isWrite() const { return cmd == 0x2F || cmd == 0x2B || cmd == 0x23; }
        bool isSegment() const { return cmd == 0x60 || cmd == 0x70; }
        bool isRead() const { return cmd == 0x40; }
    };

    void setSimulatedDrive(SimDriveHost *host) { m_host = host; }

    // initTestCase()/cleanupTestCase() of a test program: the program's link (serial or CAN)
    // started with the drive's recorder at 100 samples a second, and stopped after the window.
    template<typename Link> void startLink(Link &link)
    {
        QString error;
        QVERIFY2(link.start(&error), qPrintable(error));
        setSimulatedDrive(link.sim());
        sim(QStringLiteral("scope time 100"));
    }
    template<typename Link> void stopLink(Link &link)
    {
        m_window.reset();
        link.stop();
    }

    QString sim(const QString &line)
    {
        const QString answer = m_host->command(line);
        [&] { QVERIFY2(answer.startsWith(QLatin1String("ok")), qPrintable(line + " -> " + answer)); }();
        return answer;
    }

    // The main window, connected, with the scope window open; the drive's recorder empty
    // and every channel panel unchecked.
    void openScope()
    {
        for (uint od = 0x230001; od <= 0x230006; ++od)
            sim(QStringLiteral("set %1 0").arg(od, 6, 16, QLatin1Char('0')));
        m_seen.clear();
        m_seenCount.clear();
        m_seenConnection = QObject::connect(MySubject::instance(), &MySubject::updateData, MySubject::instance(),
                                            [this](uint od, const QString &text, bool ok) {
                                                ++m_seenCount[od];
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

    void closeScope()
    {
        if (m_window && Global::instance()->m_connectionState.load() == Opened) {
            m_window->connectButton()->click();
            QTRY_COMPARE(Global::instance()->m_connectionState.load(), int(Closed));
        }
        m_window.reset();
        m_scope = nullptr;
        m_prompts.reset();
        QObject::disconnect(m_seenConnection);
        m_host->command(QStringLiteral("abort 230070 off"));
        m_host->command(QStringLiteral("clear"));
        m_host->command(QStringLiteral("scope auto"));
        m_host->command(QStringLiteral("scope time 100"));
    }

    // The requests the drive received, from its log entry first on.
    QList<Request> requests(int first = 0)
    {
        QList<Request> out;
        const QVector<SimDrive::LogEntry> log = m_host->requestLog();
        for (int i = qMax(0, first); i < log.size(); ++i) {
            const SimDrive::LogEntry &e = log.at(i);
            QByteArray p;
            if (e.link == QLatin1String("serial") && e.bytes.size() == 10)
                p = e.bytes.mid(1, 8); // node, payload, checksum
            else if (e.link == QLatin1String("can") && e.bytes.size() == 8)
                p = e.bytes;
            else
                continue;
            const auto b = [&p](int k) { return quint8(p.at(k)); };
            Request r;
            r.cmd = b(0);
            r.od = (uint(b(2)) << 16) | (uint(b(1)) << 8) | b(3);
            r.data = qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(p.constData() + 4));
            out << r;
        }
        return out;
    }
    int logSize() { return m_host->requestLog().size(); }
    // Write requests for od with this value.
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
        const QVector<SimDrive::LogEntry> log = m_host->requestLog();
        return log.isEmpty() ? 0 : log.last().ms;
    }

    // The drive's recorder mapping is as given and the window has been told so (a read
    // answered before a mapping write reached the drive comes before it): the channel
    // panels no longer change under the test.
    void settleMapping(const QList<quint32> &mapping)
    {
        for (int i = 0; i < 6; ++i) {
            const uint od = 0x230001 + uint(i);
            QTRY_COMPARE_WITH_TIMEOUT(m_host->numericValue(od), mapping.value(i), 10000);
            QTRY_COMPARE_WITH_TIMEOUT(m_seen.value(od), QString::number(mapping.value(i)), 10000);
        }
    }
    // The drive reads all six recorder slots out again from now on, and the window has
    // handled those read-backs: a read answered later than this call has reached it.
    void awaitSlotReadBacks()
    {
        const int first = logSize();
        auto readAgain = [&] {
            QSet<uint> read;
            for (const Request &r : requests(first)) {
                if (r.isRead() && r.od >= 0x230001 && r.od <= 0x230006)
                    read.insert(r.od);
            }
            return read.size() == 6;
        };
        QTRY_VERIFY_WITH_TIMEOUT(readAgain(), 20000);
        // Replies relayed from now on answer those reads or later ones (an earlier reply still
        // on its way to the window comes first: two more of each).
        const QMap<uint, int> before = m_seenCount;
        auto handled = [&] {
            for (uint od = 0x230001; od <= 0x230006; ++od) {
                if (m_seenCount.value(od) < before.value(od) + 2)
                    return false;
            }
            return true;
        };
        QTRY_VERIFY_WITH_TIMEOUT(handled(), 20000);
    }
    // The channel panels: the object of a checked channel, 0 for an unchecked one.
    QList<uint> panels()
    {
        QList<uint> shown;
        for (int n = 1; n <= 4; ++n) {
            const bool on = child<QCheckBox>(QStringLiteral("checkBoxCH%1").arg(n))->isChecked();
            shown << (on ? child<QComboBox>(QStringLiteral("comboBoxScope_OD%1").arg(n))->currentData().toUInt() : 0u);
        }
        return shown;
    }
    void selectObject(int n, uint od)
    {
        auto *combo = child<QComboBox>(QStringLiteral("comboBoxScope_OD%1").arg(n));
        combo->setCurrentIndex(combo->findData(od));
    }
    static QVector<double> ramp(int rows, int channel, int width)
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
        typeOver(samples, QString::number(rows));
        QTest::keyClick(samples, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(m_host->numericValue(0x23000A), quint32(rows), 10000);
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
    QPushButton *startButton() { return child<QPushButton>(QStringLiteral("pushButtonStart")); }
    void waitIdleAndPolling(int timeoutMs = 20000)
    {
        QTRY_COMPARE_WITH_TIMEOUT(m_scope->captureState(), ScopeWidget::CaptureIdle, timeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_protocolMode.load(), int(NormalMode), 10000);
        QCOMPARE(Global::instance()->m_driverScopeState.load(), int(Idle));
        QCOMPARE(startButton()->text(), QStringLiteral("Start"));
    }

    // ---- cases both links run -------------------------------------------------------------

    // Four channels from the shipped list (16 and 32 bits, one wide per pair), units DEC,
    // samples set in the window: the drive records the widths the window mapped, the graphs
    // hold exactly the drive's ramp, the recorder was armed once.
    void driverSingleFourChannels()
    {
        pickFourChannels();
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(20);
        if (QTest::currentTestFailed())
            return;
        const int armsBefore = writesOf(kArm, 1);
        startButton()->click();
        QCOMPARE(startButton()->text(), QStringLiteral("Stop"));
        waitIdleAndPolling();
        const QList<quint32> mapped{0, 0x60780010, 0x60410010, 0, 0x60630020, 0x606C0020};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m_host->numericValue(0x230001 + uint(i)), mapped.at(i));
        verifyFourChannelRamp(20);
        QCOMPARE(writesOf(kArm, 1) - armsBefore, 1);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // Save writes the recording shown: the file declares the rows it holds, and holds them.
    void saveAndCheck(int rows)
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("upload.scope3"));
        m_prompts->files << path;
        child<QPushButton>(QStringLiteral("pushButtonSave"))->click();
        const ScopeRecording::ParseResult saved = ScopeRecording::parseFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.detail));
        QCOMPARE(saved.record.rowCount(), rows);
        QCOMPARE(saved.record.trigger.samples, QString::number(rows));
    }

    // A recording of pickFourChannels with this many rows started (single or repeated);
    // back when its upload is under way (the first rows are in).
    void startUploadUnderway(int rows, bool continuous = false)
    {
        pickFourChannels();
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(!continuous);
        setSamples(rows);
        if (QTest::currentTestFailed())
            return;
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_scope->rawValues(1).size() >= 3, 20000);
    }

    // Stop while the recording is uploaded, in single or repeat mode: Idle at once; the
    // window says the upload was stopped and how many rows came, Save declares those; after
    // the segment request on its way no request of the capture, the link polls on; the next
    // Start records exactly.
    static void stopMidUploadData()
    {
        QTest::addColumn<bool>("continuous");
        QTest::newRow("single") << false;
        QTest::newRow("repeat") << true;
    }
    void stopMidUpload()
    {
        QFETCH(bool, continuous);
        startUploadUnderway(120, continuous);
        if (QTest::currentTestFailed())
            return;
        const int stage = Global::instance()->m_driverScopeState.load();
        QVERIFY2(stage == Read60 || stage == Read70, qPrintable(QString::number(stage)));
        startButton()->click();
        // A request the engine sent or queued before the click may still reach the drive:
        // one at most, as only one is outstanding at a time.
        const int first = logSize();
        waitIdleAndPolling();
        if (QTest::currentTestFailed())
            return;
        const int kept = m_scope->rawValues(1).size();
        QVERIFY(kept < 120);
        // The user's own choice: information, not a warning.
        QCOMPARE(m_prompts->texts(),
                 QStringList{QStringLiteral("The upload of the recording was stopped: %1 of 120 rows received.").arg(kept)});
        QCOMPARE(m_prompts->messages.at(0).kind, Prompt::Information);
        QCOMPARE(m_prompts->messages.at(0).title, QStringLiteral("Information"));
        QTRY_VERIFY_WITH_TIMEOUT(requests(first).size() > 20, 20000);
        QVERIFY(captureRequests(first) <= 1);
        int reads = 0;
        for (const Request &r : requests(first))
            reads += r.isRead() && r.od != 0x230010;
        QVERIFY(reads > 10);
        QCOMPARE(m_scope->captureState(), ScopeWidget::CaptureIdle);
        QCOMPARE(m_scope->rawValues(1).size(), kept);
        saveAndCheck(m_scope->heldRows());

        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        startButton()->click();
        waitIdleAndPolling();
        verifyFourChannelRamp(120);
        QCOMPARE(m_prompts->messages.size(), 1);
    }

    // The link polls on: objects other than the recorder's buffer are read again.
    void verifyPollingResumed()
    {
        const int first = logSize();
        auto reads = [&] {
            int n = 0;
            for (const Request &r : requests(first))
                n += r.isRead() && r.od != ScopeWidget::kBufferOD && r.od != kArm;
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reads() > 5, 20000);
    }

    // A slow but healthy drive (each reply this many ms after its request, the supervision
    // tick 200 ms) completes its recording's upload, however long it takes: the rows the
    // recorder was set to, exact, and no message.
    static void slowDriveUploadData()
    {
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<int>("rows");
        for (int delay : {0, 110, 150, 190})
            QTest::addRow("60 rows, %d ms per reply", delay) << delay << 60;
        QTest::newRow("1000 rows, 0 ms per reply") << 0 << 1000;
    }
    void slowDriveUpload()
    {
        QFETCH(int, delayMs);
        QFETCH(int, rows);
        pickFourChannels();
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(rows);
        if (QTest::currentTestFailed())
            return;
        sim(QStringLiteral("delay %1").arg(delayMs));
        startButton()->click();
        // 12-byte rows: 60 rows are 103 segments, 1000 rows 1715.
        waitIdleAndPolling(240000);
        sim(QStringLiteral("delay 0"));
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(m_prompts->texts(), QStringList());
        verifyFourChannelRamp(rows);
        verifyPollingResumed();
    }

    // The drive's upload goes wrong, or brings other rows than the window asked for: the
    // window says it failed and how many rows came, shows and plots only the rows that came
    // in place, Save declares those, and the link polls on.
    static void uploadFaultData()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("why");
        const QString pastRecording = QStringLiteral("The drive sent more bytes than the recording holds.");
        // 20 rows of 12 bytes: 240 bytes announced, 34 full segments and 2 bytes.
        QTest::newRow("one segment more than announced") << "segment extra 1" << 20 << 19 << pastRecording;
        QTest::newRow("an upload without end") << "segment endless" << 20 << 19 << pastRecording;
        // 21 rows: 252 bytes, 36 full segments; the 37th is one too many. Every row came.
        QTest::newRow("an upload without end, in whole segments") << "segment endless" << 21 << 21 << pastRecording;
        // The second segment says it holds 2 bytes and comes without the last flag.
        QTest::newRow("a short segment before the end")
            << "reply 230070 0x1A" << 20 << 0 << QStringLiteral("The drive announced more bytes than it sent.");
        // The drive announces and sends 15 rows, whole.
        QTest::newRow("fewer rows recorded than asked for")
            << "scope rows 15" << 20 << 15
            << QStringLiteral("The drive's recording holds other rows than its sample count says.");
        // 4 GB announced and full segments without end: bounded by the 240 bytes recorded.
        QTest::newRow("4 GB announced, an upload without end")
            << "segment endless; segment announce 0xFFFFFFFF" << 20 << 19 << pastRecording;
        // Twice the 240 bytes recorded announced; the recording itself comes whole.
        QTest::newRow("twice the recording announced")
            << "segment announce 480" << 20 << 20 << QStringLiteral("The drive announced more bytes than it sent.");
        // A few bytes more announced than recorded: every row came, and the word says why
        // the upload still failed.
        QTest::newRow("3 bytes more announced than recorded")
            << "segment announce 243" << 20 << 20 << QStringLiteral("The drive announced more bytes than it sent.");
        // After ten segments (70 bytes) the drive answers every request with the tenth again.
        QTest::newRow("an upload that stalls")
            << "segment stall 10" << 20 << 5
            << QStringLiteral("The drive sent nothing that moved the upload on for 2 s.");
    }
    void uploadFault()
    {
        QFETCH(QString, fault);
        QFETCH(int, asked);
        QFETCH(int, rows);
        QFETCH(QString, why);
        pickFourChannels();
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(asked);
        for (const QString &command : fault.split(QLatin1Char(';')))
            sim(command.trimmed());
        if (QTest::currentTestFailed())
            return;
        startButton()->click();
        waitIdleAndPolling();
        QCOMPARE(m_prompts->texts(), QStringList{QStringLiteral("The upload of the recording failed: %1 of %2 rows received.\n%3")
                                                     .arg(rows)
                                                     .arg(asked)
                                                     .arg(why)});
        QCOMPARE(m_prompts->messages.at(0).kind, Prompt::Warning);
        verifyFourChannelRamp(rows);
        verifyPollingResumed();
        if (rows > 0) {
            saveAndCheck(rows);
        } else {
            child<QPushButton>(QStringLiteral("pushButtonSave"))->click();
            QCOMPARE(m_prompts->texts().value(1), QStringLiteral("There is no data to save."));
        }
    }

    // A drawn recording keeps its channels when the link is reopened to a drive mapping
    // others (its panel unticked by the drive's read-back): Save names the channel drawn,
    // and the file opened draws it.
    void recordingKeptThroughLinkChange()
    {
        pick(1, kPos);
        settleMapping({0, 0, 0, 0, 0x60630020, 0});
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(10);
        if (QTest::currentTestFailed())
            return;
        startButton()->click();
        waitIdleAndPolling();
        QCOMPARE(m_scope->rawValues(1), ramp(10, 0, 4));
        Global *g = Global::instance();
        m_window->connectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Closed), 10000);
        sim(QStringLiteral("set 230005 0"));
        m_window->connectButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!child<QCheckBox>(QStringLiteral("checkBoxCH1"))->isChecked(), 10000);
        QCOMPARE(m_scope->plot()->graph(0)->dataCount(), 10);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("drawn.scope3"));
        m_prompts->files << path;
        child<QPushButton>(QStringLiteral("pushButtonSave"))->click();
        const ScopeRecording::ParseResult saved = ScopeRecording::parseFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.detail));
        QCOMPARE(saved.record.channels[0].label, g->getODNameEn(kPos));
        QCOMPARE(saved.record.channels[0].od, kPos);
        QCOMPARE(saved.record.samples[0], ramp(10, 0, 4));

        m_prompts->files << path;
        child<QPushButton>(QStringLiteral("pushButtonOpenFile"))->click();
        QVERIFY(m_scope->isImportView());
        QVERIFY(child<QCheckBox>(QStringLiteral("checkBoxCH1"))->isChecked());
        QCOMPARE(m_scope->plot()->graph(0)->dataCount(), 10);
        QVERIFY(m_scope->plot()->graph(0)->visible());
        QCOMPARE(m_scope->rawValues(1), ramp(10, 0, 4));
        // Back to the live view (the link the file closed stays closed).
        emit child<QLabel>(QStringLiteral("labelSwitch"))->linkActivated(QString());
        QVERIFY(!m_scope->isImportView());
    }

    void busyWindowWhileUploadBegins()
    {
        // The window is busy (a redraw, another window) while the recording ends and its upload
        // begins: replies of objects the program polls meanwhile (a channel object among them)
        // reach it only after the first samples were sent. They are not samples.
        pickFourChannels();
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(20);
        sim(QStringLiteral("scope time 300"));
        if (QTest::currentTestFailed())
            return;
        startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(Global::instance()->m_driverScopeState.load(), int(ControlRead), 20000);
        const int first = logSize();
        // The window's thread is held up, as by a long redraw: not a wait for anything.
        QThread::msleep(1000);
        // The drive was polled for a channel object before it was asked for its recording.
        bool polled = false;
        for (const Request &r : requests(first)) {
            if (r.isRead() && r.od == 0x230010)
                break;
            polled = polled || (r.isRead() && (r.od == kStatus || r.od == kPos));
        }
        waitIdleAndPolling();
        QVERIFY(polled);
        verifyFourChannelRamp(20);
    }

    void textReadDuringUpload()
    {
        // A window puts a text object and a channel object into the read-once list during the
        // upload (a parameter table shown): neither ends the recording or adds a sample to it.
        startUploadUnderway(120);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(Global::instance()->appendPollRun(Global::ReadOnce, {0x100A00, kStatus, 0x60F612}));
        waitIdleAndPolling();
        verifyFourChannelRamp(120);
        // The number that may be read between segments was.
        QVERIFY(!Global::instance()->pollList(Global::ReadOnce).contains(0x60F612));
        Global::instance()->removePollRun(Global::ReadOnce, {0x100A00, kStatus, 0x60F612});
    }

    // The user's panel changes: the drive's slots end as the panels say, and its read-backs
    // of all six slots leave the panels as the user set them (a channel moved between a
    // 16-bit and a 32-bit object, a channel switched off or given a wide object beside a
    // partner recording through the shared slot); Start records that layout.
    void panelsKeptThroughReadBacks()
    {
        auto step = [this](const QList<quint32> &mapping, const QList<uint> &shown) {
            settleMapping(mapping);
            if (QTest::currentTestFailed())
                return;
            awaitSlotReadBacks();
            QCOMPARE(panels(), shown);
        };
        pick(1, kCurrent);
        step({0x60780010, 0, 0, 0, 0, 0}, {kCurrent, 0, 0, 0});
        if (QTest::currentTestFailed())
            return;
        selectObject(1, kPos); // 16 to 32 bits
        step({0, 0, 0, 0, 0x60630020, 0}, {kPos, 0, 0, 0});
        if (QTest::currentTestFailed())
            return;
        selectObject(1, kCurrent); // and back
        step({0x60780010, 0, 0, 0, 0, 0}, {kCurrent, 0, 0, 0});
        if (QTest::currentTestFailed())
            return;
        // Channels 3 and 4 both wide: the slot records the one picked last.
        pick(3, kPos);
        pick(4, kVel);
        step({0x60780010, 0, 0, 0, 0, 0x606C0020}, {kCurrent, 0, kPos, kVel});
        if (QTest::currentTestFailed())
            return;
        child<QCheckBox>(QStringLiteral("checkBoxCH4"))->click(); // off: the slot is channel 3's again
        step({0x60780010, 0, 0, 0, 0, 0x60630020}, {kCurrent, 0, kPos, 0});
        if (QTest::currentTestFailed())
            return;
        selectObject(4, kPos); // another wide object in the unchecked channel
        step({0x60780010, 0, 0, 0, 0, 0x60630020}, {kCurrent, 0, kPos, 0});
        if (QTest::currentTestFailed())
            return;
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(10);
        startButton()->click();
        waitIdleAndPolling();
        QCOMPARE(Global::instance()->m_scopeODList, QList<uint>({kCurrent, 0, kPos, 0}));
        QCOMPARE(m_scope->rawValues(1).size(), 10);
        QCOMPARE(m_scope->rawValues(3).size(), 10);
        QVERIFY(m_scope->rawValues(2).isEmpty());
        QVERIFY(m_scope->rawValues(4).isEmpty());
        QCOMPARE(panels(), QList<uint>({kCurrent, 0, kPos, 0}));
        QVERIFY(m_prompts->messages.isEmpty());
    }

    SimDriveHost *m_host = nullptr;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
    ScopeWidget *m_scope = nullptr;
    // The last text the window was given for each object (updateData).
    QMap<uint, QString> m_seen;
    // The replies the window was given for each object, failed ones too.
    QMap<uint, int> m_seenCount;
    QMetaObject::Connection m_seenConnection;
};
