// DCF generation on the 5,000-object dictionary:
//   dcf_load_ms_5000              Open File to the table filled, a list naming every object
//   dcf_save_ms_5000              Save to File with every object's value in the scratch table
//   dcf_save_ratio_vs_bare_write  that save over writing the same bytes with a bare QFile
//   dcf_pass_ratio_vs_poll        rows/s of a 300-row reading pass against the simulated drive
//                                 (115200 baud wire time) over list-A reads/s of plain polling
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "dcf/dcf_converterwidget.h"
#include "dcf/scratchtable.h"
#include "mainwindow/mainwindow.h"
#include "tests/support/promptrecorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <mutex>

using namespace bench;

namespace {

// Atomic because the reply handler adds to it on whichever thread emits sigReply while the main
// thread samples it for the rate.
std::atomic<int> s_listAReplies{0};
// Read by the reply handler without a lock, so main fills it before connecting the handler and
// leaves it alone afterwards.
QSet<uint> s_listA;

// Replaces the file and reports true when every byte was accepted. The QFile closes as the
// function returns, so a caller timing this call also pays for the flush.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Object-list lines of the dictionary from index 1100h on (no Mandatory objects).
QStringList listLines(int max)
{
    // An od holds the index above an 8-bit sub-index, so 0x606400 >> 8 gives index 0x6064, which
    // passes the 0x1100 limit. Objects without a name are left out too.
    Global *g = Global::instance();
    QList<uint> ods;
    {
        // Copied under the lock so that the loop below works on its own list without holding it.
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        ods = g->m_odList;
    }
    QStringList lines;
    for (uint od : ods) {
        // Counts accepted lines, not objects looked at, so skipped objects do not use up max.
        if (lines.size() == max)
            break;
        if ((od >> 8) < 0x1100 || g->getODName(od).isEmpty())
            continue;
        // Six upper-case hex digits, zero-padded, with the size text appended as it is: od
        // 0x606400 gives "606400" followed by its size. toUpper() applies to the digits alone.
        lines << QStringLiteral("%1").arg(od, 6, 16, QLatin1Char('0')).toUpper() + g->getODSize(od);
    }
    return lines;
}

// Calls run the given number of times and returns the median, so one slow run does not shift the
// figure. Whatever the last run leaves behind, such as a loaded table or a saved file, stays for
// the code that follows.
double medianMs(const std::function<void()> &run, int times = 3)
{
    std::vector<double> runs;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        runs.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform variable has to be set before this constructor reads it; a value already in the
    // environment wins.
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    const QString dat3 = QStringLiteral(VT_DAT3_BENCH);
    QTemporaryDir dir;
    // Relative paths such as sys now land in the temporary folder, which is removed at exit.
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("sys"));
    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    g->m_language = 1;
    MySubject::instance();
    PromptRecorder prompts;

    // ---- load and save, no link -------------------------------------------------------------
    const QStringList all = listLines(100000);
    const QString listPath = dir.filePath(QStringLiteral("all.cdo"));
    writeFile(listPath, (all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    {
        DCF_ConverterWidget window;
        window.resize(800, 485);
        window.show();
        // click() calls directly connected slots before it returns, so the time covers the work
        // they do. A path is queued ahead of each click for the file prompt.
        const double loadMs = medianMs([&] {
            prompts.files << listPath;
            window.findChild<QPushButton *>(QStringLiteral("pushButtonOpenFile"))->click();
        });
        auto *model = qobject_cast<QStandardItemModel *>(window.findChild<QTableView *>()->model());
        std::printf("BENCH dcf_load_rows %d rows\n", model->rowCount());
        std::printf("BENCH dcf_load_ms_5000 %.1f ms\n", loadMs);
        std::fflush(stdout);

        {
            // The inner block ends this table object's life before the save is timed, so filling
            // it is not part of the figure.
            ScratchTable scratch;
            scratch.reset();
            for (int r = 0; r < model->rowCount(); ++r) {
                // The first six characters of the cell are the od in hex: "606400" becomes
                // 0x606400.
                const uint od = model->item(r, 0)->text().left(6).toUInt(nullptr, 16);
                // The modulo keeps the values to three digits at most: row 1234 stores "234".
                scratch.store(od, model->item(r, 1)->text(), QString::number(r % 1000), QStringLiteral("TRUE"));
            }
        }
        const QString dcfPath = dir.filePath(QStringLiteral("all.DCF"));
        const double saveMs = medianMs([&] {
            prompts.files << dcfPath;
            window.findChild<QPushButton *>(QStringLiteral("pushButtonSave"))->click();
        });
        // Reads back what the last save wrote, so that both reference writes below put out exactly
        // the same bytes.
        QFile saved(dcfPath);
        saved.open(QIODevice::ReadOnly);
        const QByteArray bytes = saved.readAll();
        saved.close();
        const double bareMs = medianMs([&] { writeFile(dir.filePath(QStringLiteral("bare.DCF")), bytes); }, 5);
        std::printf("BENCH dcf_save_bytes %lld bytes\n", qint64(bytes.size()));
        std::printf("BENCH dcf_save_ms_5000 %.1f ms\n", saveMs);
        std::printf("BENCH dcf_save_ratio_vs_bare_write %.2f ratio\n", bareMs > 0 ? saveMs / bareMs : 0.0);
        // The save commits its file to the disk (a user's file never half written): the
        // same bytes written and committed the same way, for reference.
        const double syncedMs = medianMs([&] {
            // QSaveFile writes to a temporary file and commit() moves it over the target, which
            // costs more than the bare write above.
            QSaveFile f(dir.filePath(QStringLiteral("synced.DCF")));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            f.commit();
        }, 5);
        std::printf("BENCH dcf_save_ratio_vs_synced_write %.2f ratio\n", syncedMs > 0 ? saveMs / syncedMs : 0.0);
        std::fflush(stdout);
    }

    // ---- a reading pass against the simulated drive ----------------------------------------
    QString simdrive, unused;
    if (!findSimDrive("bench_dcf", QStringLiteral(VT_BIN_DIR), &simdrive, &unused))
        return 1;
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200")})) {
        std::fprintf(stderr, "bench_dcf: simdrive did not open its link\n");
        return 1;
    }
    RS232Protocol *engine = RS232Protocol::instance();
    QString error;
    if (!engine->open(link, 115200, &error)) {
        std::fprintf(stderr, "bench_dcf: %s\n", qPrintable(error));
        return 1;
    }
    // No main window makes the connection here, so the state it would leave is set by hand once
    // the port is open.
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_connectionState = Opened;
    const QList<uint> listA = MainWindow::errorODs() + MainWindow::statusODs();
    {
        // The engine may be reading the poll lists from its own thread, so both are swapped under
        // the lock.
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListA = listA;
        g->m_pollListB = {0x606400, 0x607A00};
    }
    s_listA = QSet<uint>(listA.cbegin(), listA.cend());
    // The direct connection counts in the emitting thread, so a reply does not wait for the main
    // event loop. List-B replies are filtered out.
    QObject::connect(engine, &EngineInterface::sigReply, engine, [](uint od) {
        if (s_listA.contains(od))
            ++s_listAReplies;
    }, Qt::DirectConnection);
    g->reRead();
    double listARate = 0, cpu = 0;
    // This rate is taken before the reading pass starts and is the divisor of the final ratio.
    measureRate(s_listAReplies, 3000, &listARate, &cpu);

    DCF_ConverterWidget window;
    const QString passList = dir.filePath(QStringLiteral("pass.cdo"));
    writeFile(passList, (listLines(260).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    prompts.files << passList;
    window.findChild<QPushButton *>(QStringLiteral("pushButtonOpenFile"))->click();
    auto *model = qobject_cast<QStandardItemModel *>(window.findChild<QTableView *>()->model());
    // The rate uses the rows really in the table, not the 260 lines asked for.
    const int rows = model->rowCount();
    QElapsedTimer clock;
    clock.start();
    window.findChild<QPushButton *>(QStringLiteral("pushButtonReadFromDriver"))->click();
    // Gives up after 300,000 ms, five minutes. The click must have set the reading state by now,
    // or the wait would end at once.
    const bool done = waitFor([&] { return !window.isReading(); }, 300000);
    // 300 rows in 12 s would give 25 rows/s. After a timeout the full row count is still used,
    // hence the "did not finish" mark on the printed line.
    const double rowsPerSec = rows / (clock.nsecsElapsed() / 1e9);
    std::printf("BENCH dcf_pass_rows %d rows\n", rows);
    std::printf("BENCH dcf_poll_list_a_per_s %.1f 1/s\n", listARate);
    std::printf("BENCH dcf_pass_rows_per_s %.1f 1/s%s\n", rowsPerSec, done ? "" : " (did not finish)");
    std::printf("BENCH dcf_pass_ratio_vs_poll %.3f ratio\n", listARate > 0 ? rowsPerSec / listARate : 0.0);
    // The state is closed first, then the port, and the simulated drive goes last, so the link's
    // far end outlives the engine's use of it.
    g->m_connectionState = Closed;
    engine->close();
    stopSim(sim);
    return done ? 0 : 1;
}
