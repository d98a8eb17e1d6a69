// Parameter-set transfer against the simulated drive (5,000-object dictionary, its own
// process on a pseudo-terminal, 115200 baud wire time), with the main window's own poll
// lists in place (eight objects in list A, two in list B):
//   transfer_read_ratio_vs_limit   objects/s of a 1,000-object read over half the paced
//                                  request rate 1 / (10 ms + round trip) of the same run
//   transfer_write_ratio_vs_limit  rows/s writing the same 1,000 rows back, same reference
//   paramset_load_ms_10000         the slower of loading a 10,000-line ".cdo" and ".cdi"
// Also the same ratios with list B holding numbers only (the main window's list B holds a
// text, read as a segmented upload of several requests), the paced request rate the
// engine reaches on its own, and the page's rates over half of that.
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "params/readsettingswidget.h"
#include "params/writesettingswidget.h"
#include "tests/support/promptrecorder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

using namespace bench;

std::atomic<int> s_replies{0};

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Keys IIIISSLL of numeric objects of the dictionary that the drive may be asked for.
QStringList numericKeys(int n)
{
    Global *g = Global::instance();
    QList<uint> ods;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        ods = g->m_odList;
    }
    QStringList keys;
    const QStringList avoid{"1F50", "1F51", "1F56", "2300", "2FF0", "2FFF", "1010", "1011", "6040"};
    for (uint od : ods) {
        if (keys.size() == n)
            break;
        const int bits = g->getODBitLength(od);
        if (bits == 0 || g->isODReadOnly(od) || avoid.contains(g->getODIndex(od).toUpper()))
            continue;
        keys << g->getODText(od) + QStringLiteral("%1").arg(bits, 2, 16, QLatin1Char('0')).toUpper();
    }
    return keys;
}

double msToLoad(const std::function<void()> &load)
{
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        load();
        runs.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    QString simdrive, unused;
    if (!findSimDrive("bench_transfer", QStringLiteral(VT_BIN_DIR), &simdrive, &unused))
        return 1;
    const QString dat3 = QStringLiteral(VT_DAT3_BENCH);
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    QDir().mkpath(QStringLiteral("sys"));
    const QString link = dir.filePath(QStringLiteral("ttySIM"));
    QProcess sim;
    if (!startSim(sim, simdrive,
                  {QStringLiteral("--serial-link"), link, QStringLiteral("--dat"), dat3, QStringLiteral("--emulate-wire"),
                   QStringLiteral("--baud"), QStringLiteral("115200")})) {
        std::fprintf(stderr, "bench_transfer: simdrive did not open its link\n");
        return 1;
    }

    Global *g = Global::instance();
    g->m_datFilePath = dat3;
    g->loadDatabase();
    MySubject::instance();
    RS232Protocol *engine = RS232Protocol::instance();
    QObject::connect(engine, &EngineInterface::sigReply, engine, [] { ++s_replies; }, Qt::DirectConnection);
    QString error;
    if (!engine->open(link, 115200, &error)) {
        std::fprintf(stderr, "bench_transfer: %s\n", qPrintable(error));
        return 1;
    }
    g->m_driverID = 1;
    g->m_connectionType = RS232;
    g->m_connectionState = Opened;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListA = MainWindow::errorODs() + MainWindow::statusODs();
        g->m_pollListB = {0x606400, 0x607A00}; // numbers: one request per reply
    }

    // Round trip: numbers polled without pacing, each reply at once followed by the next request.
    ProtocolEngine::setPacingOverride(0, 0);
    g->reRead();
    double unpaced = 0, cpu = 0;
    measureRate(s_replies, 2000, &unpaced, &cpu);
    const double roundTripMs = unpaced > 0 ? 1000.0 / unpaced : 0;
    ProtocolEngine::setPacingOverride(-1, -1);
    const double limit = 1000.0 / (ProtocolEngine::kPacingSleepMs + roundTripMs);
    const double pageLimit = limit / 2; // every other request belongs to the page
    // What the engine reaches when paced, for comparison: the page cannot beat half of it.
    double paced = 0;
    measureRate(s_replies, 3000, &paced, &cpu);

    g->startConnectCheck();
    PromptRecorder prompts;

    // Reads n objects and writes them back; objects (rows) per second of each.
    auto transfer = [&](int n, double *readPerSec, double *writePerSec, bool *done) {
        const QStringList keys = numericKeys(n);
        const QString cdoPath = dir.filePath(QStringLiteral("bench.cdo"));
        writeFile(cdoPath, (keys.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        ReadSettingsWidget reader;
        prompts.files << cdoPath;
        reader.on_pushButtonOpenFile_clicked();
        QElapsedTimer clock;
        clock.start();
        reader.findChild<QPushButton *>(QStringLiteral("pushButtonReadFromDriver"))->click();
        *done = waitFor([&] { return reader.readState() == ReadSettingsWidget::Finished; }, 180000);
        *readPerSec = keys.size() / (clock.nsecsElapsed() / 1e9);

        const QString cdiPath = dir.filePath(QStringLiteral("bench.cdi"));
        prompts.files << cdiPath;
        reader.on_pushButtonSave_clicked();
        WriteSettingsWidget writer;
        prompts.files << cdiPath;
        writer.on_pushButtonOpenFile_clicked();
        clock.restart();
        writer.findChild<QPushButton *>(QStringLiteral("pushButtonWrite2Driver"))->click();
        *done = waitFor([&] { return writer.writeState() == WriteSettingsWidget::Finished; }, 180000) && *done;
        *writePerSec = writer.model()->rowCount() / (clock.nsecsElapsed() / 1e9);
    };

    // List B of numbers only: every request is answered by one reply.
    double readNumeric = 0, writeNumeric = 0;
    bool done = false;
    transfer(300, &readNumeric, &writeNumeric, &done);
    std::printf("BENCH transfer_round_trip_ms %.3f ms\n", roundTripMs);
    std::printf("BENCH transfer_page_limit_per_s %.1f 1/s\n", pageLimit);
    std::printf("BENCH transfer_read_ratio_numeric_lists %.3f ratio%s\n", readNumeric / pageLimit,
                done ? "" : " (did not finish)");
    std::printf("BENCH transfer_write_ratio_numeric_lists %.3f ratio\n", writeNumeric / pageLimit);
    std::printf("BENCH transfer_paced_requests_ratio_vs_pacing %.3f ratio\n", paced / limit);
    std::printf("BENCH transfer_read_ratio_vs_paced_half %.3f ratio\n", readNumeric / (paced / 2));
    std::printf("BENCH transfer_write_ratio_vs_paced_half %.3f ratio\n", writeNumeric / (paced / 2));
    std::fflush(stdout);

    // The main window's own lists: list B holds the version objects, one of them a text
    // read as a segmented upload of several requests.
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListB = MainWindow::versionODs();
        g->m_pollIndexB = 0;
    }
    runFor(300);
    double readPerSec = 0, writePerSec = 0;
    transfer(1000, &readPerSec, &writePerSec, &done);
    std::printf("BENCH transfer_read_objects_per_s %.1f 1/s%s\n", readPerSec, done ? "" : " (did not finish)");
    std::printf("BENCH transfer_read_ratio_vs_limit %.3f ratio\n", pageLimit > 0 ? readPerSec / pageLimit : 0.0);
    std::printf("BENCH transfer_write_rows_per_s %.1f 1/s\n", writePerSec);
    std::printf("BENCH transfer_write_ratio_vs_limit %.3f ratio\n", pageLimit > 0 ? writePerSec / pageLimit : 0.0);
    std::fflush(stdout);

    g->stopConnectCheck();
    g->m_connectionState = Closed;
    engine->close();
    stopSim(sim);

    // Loading 10,000 lines into the pages (no link needed).
    const QStringList many = numericKeys(5000);
    QByteArray cdo, cdi;
    for (int i = 0; i < 10000; ++i) {
        const QString key = many.at(i % many.size());
        cdo += key.toLatin1() + "\r\n";
        cdi += (key + QStringLiteral(",%1,True\r\n").arg(i)).toLatin1();
    }
    const QString bigCdo = dir.filePath(QStringLiteral("big.cdo"));
    const QString bigCdi = dir.filePath(QStringLiteral("big.cdi"));
    writeFile(bigCdo, cdo);
    writeFile(bigCdi, cdi);
    ReadSettingsWidget loadReader;
    loadReader.resize(760, 460);
    loadReader.show();
    WriteSettingsWidget loadWriter;
    loadWriter.resize(760, 460);
    loadWriter.show();
    const double cdoMs = msToLoad([&] {
        prompts.files << bigCdo;
        loadReader.on_pushButtonOpenFile_clicked();
    });
    const double cdiMs = msToLoad([&] {
        prompts.files << bigCdi;
        loadWriter.on_pushButtonOpenFile_clicked();
    });
    std::printf("BENCH paramset_load_cdo_ms_10000 %.1f ms\n", cdoMs);
    std::printf("BENCH paramset_load_cdi_ms_10000 %.1f ms\n", cdiMs);
    std::printf("BENCH paramset_load_ms_10000 %.1f ms\n", qMax(cdoMs, cdiMs));
    return loadReader.model()->rowCount() == 10000 && loadWriter.model()->rowCount() == 10000 ? 0 : 1;
}
