// The program's windows on a slow or lossy link: a drive answering 0, 250 or 450 ms after each
// request, and a healthy drive that loses one answer (of a read, of a write, of a text
// segment), sends a reply twice, clamps a written value, or shares its link with another
// client whose replies come every 100 ms. Each row types values into the scope's Samples
// field or a cell of the Basic Operation table (or starts the recorder) and is judged by what
// the field shows, what the program was told, the drive's request log and the link state in
// the status strip. Built twice: on a pseudo-terminal (tst_lossylink_window_e2e) and on a
// virtual CAN bus (tst_lossylink_window_can_e2e, VT_SCOPE_TEST_CAN), where the drive
// acknowledges writes with no data as CANopen drives do.
#include "mainwindow/mylineedit.h"
#include "mainwindow/unitcombobox.h"
#include "params/specialisttable.h"
#include "tests/scope/scopewindowe2e.h"

#include <atomic>
#ifdef VT_SCOPE_TEST_CAN
#include "tests/scope/scopecane2elink.h"
using ScopeTestLink = ScopeCanE2ELink;
static const char kWriteAck[] = "option write-ack standard";
#else
#include "tests/support/seriale2elink.h"
using ScopeTestLink = SerialE2ELink;
static const char kWriteAck[] = "option write-ack echo";
#endif

namespace {
// What a row does besides typing values.
enum Kind {
    Typing,         // values typed; the fault set before the first
    LostRead,       // the fault loses a read's answer before the values are typed
    LostSegment,    // the fault loses a segment of the version text before the values are typed
    StraysSilent,   // replies of another object every 100 ms, the drive silent
    RefusedCommand, // the recorder's start refused after a lost read of its state
};
// Not polled by any window open here: its replies answer nothing the program asks.
const uint kStrayOD = 0x606000;
const uint kVersionOD = 0x100A00;

// Reads of a serial link that held more than one frame (a late copy or a stray together
// with the answer) while a write of g_gluedOD was awaited: the engine drops them and sends
// the write again, as it must. Counted from the engine's own report, on whichever thread.
std::atomic<int> g_gluedReads{0};
std::atomic<uint> g_gluedOD{0};
QtMessageHandler g_previousHandler = nullptr;
void countGluedReads(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    static const QRegularExpression glued(
        QStringLiteral("^more than one frame in one read: .* awaiting \"(2F|2B|23) ([0-9A-F]{6})\"$"));
    const QRegularExpressionMatch m = glued.match(text);
    if (m.hasMatch() && m.captured(2).toUInt(nullptr, 16) == g_gluedOD)
        ++g_gluedReads;
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}
} // namespace

class TstLossyLinkWindowE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        startLink(m_link);
        sim(QString::fromLatin1(kWriteAck));
    }
    void cleanupTestCase() { stopLink(m_link); }
    void init() { openScope(); }
    void cleanup()
    {
        m_host->command(QStringLiteral("clear"));
        m_host->command(QString::fromLatin1(kWriteAck));
        if (m_scope && m_scope->captureState() != ScopeWidget::CaptureIdle
            && Global::instance()->m_connectionState.load() == Opened) {
            startButton()->click();
            waitIdleAndPolling();
        }
        closeScope();
        // closeScope clears the faults: the link's acknowledgement stays.
        m_host->command(QString::fromLatin1(kWriteAck));
    }
    void lossyLink_data();
    void lossyLink();

private:
    // The log entries of the drive (requests and its own notes) from first on, as text.
    QString logText(int first)
    {
        QStringList lines;
        const QVector<SimDrive::LogEntry> log = m_host->requestLog();
        for (int i = qMax(0, first); i < log.size(); ++i) {
            const SimDrive::LogEntry &e = log.at(i);
            lines << QStringLiteral("%1 %2 %3 %4").arg(e.ms).arg(e.link, QString::fromLatin1(e.bytes.toHex(' ')), e.note);
        }
        return lines.join(QLatin1Char('\n'));
    }
    // The drive's log of the writes of od from first on, and what it noted.
    QString writesText(uint od, int first)
    {
        QStringList lines;
        const QVector<SimDrive::LogEntry> log = m_host->requestLog();
        for (int i = qMax(0, first); i < log.size(); ++i) {
            const SimDrive::LogEntry &e = log.at(i);
            if (e.note.contains(QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper()) && e.note.startsWith(QLatin1String("write")))
                lines << QStringLiteral("%1 %2").arg(e.ms).arg(e.note);
        }
        return lines.join(QLatin1String("; "));
    }
    // The index of the first log entry from first on whose note contains text, or -1.
    int logIndexOf(const QString &text, int first)
    {
        const QVector<SimDrive::LogEntry> log = m_host->requestLog();
        for (int i = qMax(0, first); i < log.size(); ++i) {
            if (log.at(i).note.contains(text))
                return i;
        }
        return -1;
    }
    // The values of od the drive was written, in order (a value repeated by supervision is one).
    QList<quint32> valuesWritten(uint od, int first)
    {
        QList<quint32> out;
        for (const Request &r : requests(first)) {
            if (r.isWrite() && r.od == od && (out.isEmpty() || out.last() != (r.data & 0xFFFF)))
                out << (r.data & 0xFFFF);
        }
        return out;
    }
    // The Samples field (23000A) or the Basic Operation table's cell of 607100, shown in
    // decimal.
    QLineEdit *field(const QString &place, uint *od)
    {
        if (place == QLatin1String("samples")) {
            *od = 0x23000A;
            return child<QLineEdit>(QStringLiteral("lineEditSamples"));
        }
        m_window->form()->actionBasicOperationSpecialist->trigger();
        QMdiSubWindow *window =
            m_window->getSubWindowByActionName(m_window->form()->actionBasicOperationSpecialist->objectName());
        auto *table = window ? qobject_cast<SpecialistTable *>(window->widget()) : nullptr;
        if (!table)
            return nullptr;
        int row = -1;
        for (int r = 0; r < table->model()->rowCount() && row < 0; ++r)
            row = table->rowOD(r) == 0x607100 ? r : -1;
        if (row < 0)
            return nullptr;
        table->unitChooser(row)->setCurrentText(QStringLiteral("DEC"));
        *od = 0x607100;
        return table->valueEditor(row);
    }
    QString linkStateShown() const { return m_window->connectionLabel()->text(); }

    ScopeTestLink m_link;
};

void TstLossyLinkWindowE2E::lossyLink_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("place");  // samples or table
    QTest::addColumn<int>("delayMs");    // of every reply
    QTest::addColumn<QString>("fault");  // commands to the drive, ';' between; %1: the field's object
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("told"); // what the program is told of the writes, in order
    // Whether each value reaches the drive in one request (no supervision repeat needed).
    QTest::addColumn<bool>("sentOnce");

    const QStringList values{"201", "202"};
    for (int delay : {0, 250, 450}) {
        QTest::addRow("drive at %d ms, samples", delay)
            << int(Typing) << "samples" << delay << QString() << values << values << (delay == 0);
    }
    QTest::newRow("drive at 450 ms, table") << int(Typing) << "table" << 450 << QString() << QStringList{"111", "112"}
                                            << QStringList{"111", "112"} << false;
    // The read is asked again; later writes each leave once and are told with their value.
    QTest::newRow("a read's answer lost, samples")
        << int(LostRead) << "samples" << 0 << "lose %1 read" << values << values << true;
    QTest::newRow("a read's answer lost, table")
        << int(LostRead) << "table" << 0 << "lose %1 read" << QStringList{"111", "112"} << QStringList{"111", "112"} << true;
    // The first write is sent again by supervision and told once; the next leaves once.
    QTest::newRow("a write's answer lost, samples")
        << int(Typing) << "samples" << 0 << "lose %1 write" << QStringList{"201", "202", "203"}
        << QStringList{"201", "202", "203"} << false;
    QTest::newRow("a write's answer lost, table")
        << int(Typing) << "table" << 0 << "lose %1 write" << QStringList{"111", "112", "113"}
        << QStringList{"111", "112", "113"} << false;
    // The version text is read again, whole, and no text read fails.
    QTest::newRow("a text segment's answer lost")
        << int(LostSegment) << "samples" << 0 << "lose 100A00 segment 1" << values << values << true;
    // Each reply twice: every copy but the first is dropped.
#ifdef VT_SCOPE_TEST_CAN
    QTest::newRow("every reply sent twice")
        << int(Typing) << "samples" << 0 << "duplicate 0 100000" << values << values << true;
#endif
    QTest::newRow("every reply sent twice, the copy 30 ms late")
        << int(Typing) << "samples" << 0 << "duplicate 30 100000" << values << values << true;
    // The drive holds at most 300 and echoes what it holds: that is its answer.
    QTest::newRow("a slow drive that clamps and echoes")
        << int(Typing) << "samples" << 450 << "option write-ack echo; clamp %1 300" << QStringList{"400", "250", "260"}
        << QStringList{"300", "250", "260"} << false;
    QTest::newRow("a drive that clamps and echoes")
        << int(Typing) << "samples" << 0 << "option write-ack echo; clamp %1 300" << QStringList{"400", "250", "260"}
        << QStringList{"300", "250", "260"} << true;
    // Another client's replies do not count as answers: the lost read is asked again, and a
    // silent drive is reported lost.
    QTest::newRow("replies of another object every 100 ms, a read's answer lost")
        << int(LostRead) << "samples" << 0 << "stray every 100 606000; lose %1 read" << values << values << true;
    QTest::newRow("replies of another object every 100 ms, the drive silent")
        << int(StraysSilent) << "samples" << 0 << "stray every 100 606000; silence 20000" << QStringList()
        << QStringList() << true;
    // The refusal answers the recorder's start, not the lost read of its state.
    QTest::newRow("the recorder's start refused after a lost read")
        << int(RefusedCommand) << "samples" << 0 << QString() << QStringList() << QStringList() << true;
}

void TstLossyLinkWindowE2E::lossyLink()
{
    QFETCH(int, kind);
    QFETCH(QString, place);
    QFETCH(int, delayMs);
    QFETCH(QString, fault);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, told);
    QFETCH(bool, sentOnce);
    Global *g = Global::instance();
    uint od = 0;
    QLineEdit *edit = field(place, &od);
    QVERIFY(edit);
    QTRY_VERIFY_WITH_TIMEOUT(!edit->text().isEmpty(), 10000);
    QStringList toldNow;
    QList<QPair<QString, bool>> relayed;
    QList<QPair<QString, bool>> versions;
    const QMetaObject::Connection c1 = QObject::connect(
        MySubject::instance(), &MySubject::writeReplied, m_scope, [&](uint o, const QString &text, bool ok) {
            if (o == od)
                toldNow << text + (ok ? QString() : QStringLiteral(" (failed)"));
        });
    const QMetaObject::Connection c2 = QObject::connect(
        MySubject::instance(), &MySubject::updateData, m_scope, [&](uint o, const QString &text, bool ok) {
            if (o == od)
                relayed << qMakePair(text, ok);
            if (o == kVersionOD)
                versions << qMakePair(text, ok);
        });
    auto disconnect = qScopeGuard([&] {
        QObject::disconnect(c1);
        QObject::disconnect(c2);
    });
    const int first = logSize();
    sim(QStringLiteral("delay %1").arg(delayMs));
    for (const QString &command : fault.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        sim(command.contains(QLatin1String("%1")) ? command.trimmed().arg(od, 6, 16, QLatin1Char('0')) : command.trimmed());

    if (kind == LostRead) {
        // The read whose answer was lost is asked again, and the cycle goes on.
        QTRY_VERIFY_WITH_TIMEOUT(logIndexOf(QStringLiteral("reply lost"), first) >= 0, 10000);
        const int lost = logIndexOf(QStringLiteral("reply lost"), first);
        QTRY_VERIFY_WITH_TIMEOUT(requests(lost).size() >= 10, 10000);
        const QList<Request> after = requests(lost);
        QVERIFY2(after.at(0).isRead() && after.at(0).od == od, qPrintable(logText(lost - 1)));
        QTRY_VERIFY_WITH_TIMEOUT(relayed.size() >= 2, 10000);
    } else if (kind == LostSegment) {
        // The version text is read whole again after the lost segment.
        QTRY_VERIFY_WITH_TIMEOUT(logIndexOf(QStringLiteral("reply lost"), first) >= 0, 20000);
        const int before = versions.size();
        QTRY_VERIFY_WITH_TIMEOUT(versions.size() >= before + 2, 30000);
    } else if (kind == StraysSilent) {
        // Five silent ticks, however many strays came: the link is reported lost.
        QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Offline), 5000);
        QVERIFY2(logIndexOf(QStringLiteral("unsolicited"), first) >= 0, qPrintable(logText(first)));
        QTRY_VERIFY_WITH_TIMEOUT(linkStateShown().contains(QStringLiteral("Offline")), 5000);
        return;
    } else if (kind == RefusedCommand) {
        // A recording of 3 s runs; the drive loses the answer to a read of its state; the
        // user stops it, and starts again while the drive refuses to record.
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        pick(1, kPos);
        settleMapping({0, 0, 0, 0, 0x60630020, 0});
        sim(QStringLiteral("scope time 3000"));
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(g->m_driverScopeState.load() == ControlRead, 10000);
        const int lostFrom = logSize();
        sim(QStringLiteral("lose 230007 read"));
        QTRY_VERIFY_WITH_TIMEOUT(logIndexOf(QStringLiteral("reply lost"), lostFrom) >= 0, 10000);
        startButton()->click();
        waitIdleAndPolling();
        sim(QStringLiteral("abort 230007 0x08000022"));
        const int startFrom = logSize();
        startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(m_prompts->messages.size(), 1, 10000);
        QVERIFY2(m_prompts->messages.at(0).text.startsWith(QStringLiteral("The drive refused to start the recording")),
                 qPrintable(m_prompts->messages.at(0).text));
        QCOMPARE(writesOf(kArm, 1, startFrom), 1);
        waitIdleAndPolling();
        QTRY_VERIFY_WITH_TIMEOUT(requests(startFrom).size() >= 20, 10000);
        QCOMPARE(g->m_connectionState.load(), int(Opened));
        QVERIFY(linkStateShown().contains(QStringLiteral("Opened")));
        return;
    }

    // The values typed in a row, each once the program was told the one before.
    g_gluedReads = 0;
    g_gluedOD = od;
    g_previousHandler = qInstallMessageHandler(countGluedReads);
    auto restoreHandler = qScopeGuard([] { qInstallMessageHandler(g_previousHandler); });
    const int typedFrom = logSize();
    for (int i = 0; i < typed.size(); ++i) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        QTRY_VERIFY(edit->hasFocus());
        typeOver(edit, typed.at(i));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(toldNow.size() >= i + 1, qPrintable(logText(typedFrom)), 20000);
    }
    // A read of the object more: answers still due have come by then.
    const int reads = relayed.size();
    QTRY_VERIFY_WITH_TIMEOUT(relayed.size() >= reads + 1, 60000);
    QCOMPARE(toldNow, told);
    QTRY_COMPARE_WITH_TIMEOUT(edit->text(), told.last(), 10000);
    QStringList failed;
    for (const auto &r : relayed) {
        if (!r.second)
            failed << r.first;
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char(' '))));
    QList<quint32> raw;
    for (const QString &t : typed)
        raw << t.toUInt();
    QCOMPARE(valuesWritten(od, typedFrom), raw);
    // Every write after the first leaves once: none waits for a supervision repeat. A read
    // that held more than one frame while the write was awaited sends the write again.
    for (int i = 1; sentOnce && i < raw.size(); ++i) {
        const int writes = writesOf(od, raw.at(i), typedFrom);
        QVERIFY2(writes == 1 || (writes > 1 && writes <= 1 + g_gluedReads.load()),
                 qPrintable(QStringLiteral("%1 (reads of more than one frame while a write was awaited: %2)")
                                .arg(writesText(od, typedFrom))
                                .arg(g_gluedReads.load())));
    }
    // The fault acted.
    if (fault.contains(QLatin1String("lose")))
        QVERIFY2(logIndexOf(QStringLiteral("reply lost"), first) >= 0, qPrintable(logText(first)));
    if (fault.contains(QLatin1String("clamp")))
        QVERIFY2(logIndexOf(QStringLiteral("clamped to 300"), first) >= 0, qPrintable(logText(first)));
    if (kind == LostSegment) {
        for (const auto &v : versions)
            QVERIFY2(v.second, qPrintable(v.first));
        QVERIFY(!versions.isEmpty());
        QCOMPARE(versions.last().first, m_host->command(QStringLiteral("get 100A00")).section(QLatin1Char('"'), 1, 1));
    }
    QCOMPARE(g->m_connectionState.load(), int(Opened));
    QVERIFY(linkStateShown().contains(QStringLiteral("Opened")));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

QTEST_MAIN(TstLossyLinkWindowE2E)
#include "tst_lossylink_window_e2e.moc"
