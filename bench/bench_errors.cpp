// The error windows against the link and the GUI thread.
//   errorhistory_fill_ratio_vs_pacing  time of 144 paced requests (the history's 64 objects,
//                                      record 2610's eight again, each read of list B beside
//                                      one of list A), measured in the same run, over the time
//                                      from showing the history until its 64 cells hold the
//                                      drive's values; serial link to simdrive, 115200 baud
//   errordisplay_reply_gui_us          GUI time per relayed state or mask reply with both
//                                      tables drawn, painting included; each reply changes
//                                      one bit of its word, so a lamp or a box changes
//   errordisplay_reply_gui_us_steady   the same with words that stay the same (the usual case)
//   errordisplay_reply_gui_us_all_bits the same with all 16 bits of each word flipping
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "params/errordisplaywidget.h"
#include "params/errorhistoryspecialisttableview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

std::atomic<int> s_replies{0};

const QList<uint> kListA = {0x604100, 0x606300, 0x606C00, 0x607800, 0x260100, 0x260200, 0x260501, 0x260504};

// The drive's history: record r has field values that differ per record, shuffled times.
int historyValue(uint od)
{
    static const int times[8] = {3000, 7000, 1000, 8000, 5000, 2000, 6000, 4000};
    const int record = int((od >> 8) & 0xF);
    switch (od & 0xFF) {
    case 1:
        return 0x2200 + record;
    case 2:
        return 3100 + record * 7;
    case 3:
        return -250 * record;
    case 4:
        return 1234 + record;
    case 5:
        return 401 + record;
    case 6:
        return record == 3 ? 255 : record;
    case 7:
        return times[record];
    default:
        return record * 3;
    }
}

// True when the view shows every record of the drive, sorted by time.
bool historyShown(const ErrorHistorySpecialistTableView &view)
{
    QList<int> records = {0, 1, 2, 3, 4, 5, 6, 7};
    std::sort(records.begin(), records.end(), [](int a, int b) {
        return historyValue((0x2610u + a) << 8 | 7) > historyValue((0x2610u + b) << 8 | 7);
    });
    static const int subOfColumn[8] = {1, 2, 3, 4, 5, 6, 8, 7};
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const uint od = ((0x2610u + uint(records[row])) << 8) | uint(subOfColumn[column]);
            const QString want =
                ErrorHistorySpecialistTableView::cellText(od, column, QString::number(historyValue(od)));
            if (view.model()->index(row, column).data().toString() != want)
                return false;
        }
    }
    return true;
}

void setPollLists(const QList<uint> &listB)
{
    Global *g = Global::instance();
    std::lock_guard<MySpinLock> lock(g->m_spinLock);
    g->m_pollListA = kListA;
    g->m_pollListB = listB;
    g->m_pollIndexB = listB.isEmpty() ? 0 : listB.size() - 1;
}

// How the words change from one reply of a word to its next.
enum class Change { None, OneBit, AllBits };

// Replies of the four words in list A's order, handed to the relay in the GUI thread, each
// followed by the events it caused (painting included); microseconds per reply.
double microsecondsPerReply(MySubject *subject, Change change, int replies)
{
    static const uint objects[4] = {0x260100, 0x260501, 0x260200, 0x260504};
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < replies; ++i) {
        const uint od = objects[i % 4];
        const bool mask = (od & 0xFF) != 0;
        const bool odd = (i / 4) % 2;
        uint value = mask ? 0xFFFFu : 0x0005u;
        if (change == Change::OneBit)
            value ^= odd ? 0x0002u : 0u; // one lamp (state) or one box (mask) changes
        else if (change == Change::AllBits)
            value = odd ? (mask ? 0xF0F0u : 0x00FFu) : (mask ? 0x0F0Fu : 0xFF00u);
        subject->updateUI(od, value, QByteArray(), true);
        QCoreApplication::processEvents();
    }
    return t.nsecsElapsed() / 1e3 / replies;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, dat3;
    if (!findSimDrive("bench_errors", QStringLiteral(VT_BIN_DIR), &simdrive, &dat3))
        return 1;
    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    MySubject *subject = MySubject::instance();

    // ---- GUI time per error-word reply, both tables shown -----------------------------
    {
        g->m_connectionState = Opened;
        g->m_protocolMode = NormalMode;
        ErrorDisplayWidget page;
        page.show();
        if (!QTest::qWaitForWindowExposed(&page)) {
            std::fprintf(stderr, "bench_errors: the error display was not shown\n");
            return 1;
        }
        std::vector<double> oneBit, steady, allBits;
        for (int round = 0; round < 5; ++round) {
            oneBit.push_back(microsecondsPerReply(subject, Change::OneBit, 4000));
            steady.push_back(microsecondsPerReply(subject, Change::None, 4000));
            allBits.push_back(microsecondsPerReply(subject, Change::AllBits, 2000));
        }
        g->m_connectionState = Closed;
        std::printf("BENCH errordisplay_reply_gui_us %.2f us\n", median(oneBit));
        std::printf("BENCH errordisplay_reply_gui_us_steady %.2f us\n", median(steady));
        std::printf("BENCH errordisplay_reply_gui_us_all_bits %.2f us\n", median(allBits));
        std::fflush(stdout);
    }

    // ---- history fill time over the link ------------------------------------------------
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200")})) {
        std::fprintf(stderr, "bench_errors: simdrive did not open its link\n");
        return 1;
    }
    sim.readAll();
    ErrorHistorySpecialistTableView probe; // only for its run of keys
    const QList<uint> run = probe.odList();
    for (uint od : run)
        sim.write(QStringLiteral("set %1 %2\n").arg(od, 6, 16, QLatin1Char('0')).arg(historyValue(od)).toLatin1());
    QByteArray answers;
    if (!waitFor([&] { answers += sim.readAll(); return answers.count("ok set") >= run.size(); }, 5000)) {
        std::fprintf(stderr, "bench_errors: simdrive did not take the history values\n");
        return 1;
    }

    RS232Protocol *engine = RS232Protocol::instance();
    QObject::connect(engine, &EngineInterface::sigReply, engine, [] { ++s_replies; }, Qt::DirectConnection);
    QString error;
    if (!engine->open(link, 115200, &error)) {
        std::fprintf(stderr, "bench_errors: %s\n", qPrintable(error));
        return 1;
    }
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_protocolMode = NormalMode;
    g->m_versionChecked = true;

    std::vector<double> ratios, fills, references;
    for (int round = 0; round < 5; ++round) {
        // Reference: the paced request rate with list A and the history's run in list B.
        setPollLists(run);
        g->m_connectionState = Opened;
        g->reRead();
        double perSecond = 0, cpu = 0;
        measureRate(s_replies, 3000, &perSecond, &cpu);
        const double referenceMs = perSecond > 0 ? 144.0 / perSecond * 1000.0 : 0;

        // The history shown anew with list B empty: time until its cells hold the drive's values.
        setPollLists({});
        runFor(300);
        ErrorHistorySpecialistTableView view;
        view.resize(700, 300);
        bool done = false;
        double fillMs = 0;
        QElapsedTimer clock;
        QObject::connect(view.model(), &QAbstractItemModel::dataChanged, &view, [&] {
            if (!done && historyShown(view)) {
                done = true;
                fillMs = clock.nsecsElapsed() / 1e6;
            }
        });
        clock.start();
        view.show();
        if (!waitFor([&done] { return done; }, 20000)) {
            std::fprintf(stderr, "bench_errors: the history was not filled\n");
            return 1;
        }
        view.hide();
        references.push_back(referenceMs);
        fills.push_back(fillMs);
        ratios.push_back(fillMs > 0 ? referenceMs / fillMs : 0);
    }
    g->m_connectionState = Closed;
    engine->close();
    std::printf("BENCH errorhistory_144_paced_requests_ms %.1f ms\n", median(references));
    std::printf("BENCH errorhistory_fill_ms %.1f ms\n", median(fills));
    std::printf("BENCH errorhistory_fill_ratio_vs_pacing %.3f ratio\n", median(ratios));
    stopSim(sim);
    return 0;
}
