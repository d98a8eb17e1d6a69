// Update download and install: the Downloader against a bare GET written to a file, its
// memory while the size is unknown, and the install's unpack against unzip.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "tests/support/httpserver.h"
#include "update/downloader.h"
#include "update/updateinstaller.h"
#include "update/updatenetwork.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <random>

using namespace bench;

namespace {

// Resident memory of this process in MB.
double rssMb()
{
    // Field 1 of statm is the resident size in pages, taken here as 4096 bytes each: 25600 pages
    // give 100 MB. An unreadable file or a missing field gives 0.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toDouble() * 4096.0 / (1024.0 * 1024.0);
}

// 50 MB: one incompressible 30 MB file and 400 small compressible ones.
bool makeArchive(const QString &path)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    // The fixed seed gives the same bytes on every run, so results of different runs compare.
    std::mt19937 random(42);
    QByteArray big(30 * 1024 * 1024, '\0');
    for (int i = 0; i < big.size(); i += 4) {
        const quint32 v = random();
        memcpy(big.data() + i, &v, 4);
    }
    // Adds one entry; level 0 keeps the data uncompressed inside the deflate stream, 6 really
    // compresses. The error is read after close(), which finishes the entry.
    auto add = [&zip](const QString &name, const QByteArray &data, int level) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED, level))
            return false;
        file.write(data);
        file.close();
        return file.getZipError() == 0;
    };
    if (!add(QStringLiteral("lib/big.bin"), big, 0))
        return false;
    // 17 bytes repeated 3000 times is 51,000 bytes a file, about 20 MB over the 400 files. The
    // number appended below makes each file's content, and so its CRC, its own.
    const QByteArray text = QByteArray("parameter=value; ").repeated(3000);
    for (int i = 0; i < 400; ++i) {
        if (!add(QStringLiteral("doc/%1/file%2.txt").arg(i % 20).arg(i), text + QByteArray::number(i), 6))
            return false;
    }
    // Closing writes the central directory, so an archive counts as made only if there is no error
    // after this.
    zip.close();
    return zip.getZipError() == 0;
}

// The reference for the Downloader: data goes to the file as it arrives, and the time includes
// closing the file, which flushes what QFile still buffers.
double bareGetSeconds(const QUrl &url, const QString &target)
{
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    QFile out(target);
    out.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QElapsedTimer timer;
    timer.start();
    QNetworkReply *reply = manager.get(QNetworkRequest(url));
    QObject::connect(reply, &QNetworkReply::readyRead, [&] { out.write(reply->readAll()); });
    waitFor([&] { return reply->isFinished(); }, 120000);
    // Takes whatever arrived after the last readyRead was handled.
    out.write(reply->readAll());
    out.close();
    const double s = timer.nsecsElapsed() / 1e9;
    reply->deleteLater();
    return s;
}

// One download through the Downloader (its window already shown once: the figure is the
// transfer, not the first show of a window).
double downloaderSeconds(Downloader &downloader, const QUrl &url, double *peakRssGrowth)
{
    // The downloader outlives this call while the lambda writes to a local, hence the disconnect
    // before returning. Connecting before the start means the finish cannot be missed.
    bool done = false;
    const QMetaObject::Connection c =
        QObject::connect(&downloader, &Downloader::downloadFinished, [&] { done = true; });
    const double before = rssMb();
    double peak = before;
    QTimer sampler;
    // The timer fires in this thread's event loop, so the peak is the highest of the samples taken
    // between other events, about 5 ms apart at best.
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = qMax(peak, rssMb()); });
    sampler.start(5);
    QElapsedTimer timer;
    timer.start();
    downloader.startDownload(url);
    waitFor([&] { return done; }, 120000);
    const double s = timer.nsecsElapsed() / 1e9;
    QObject::disconnect(c);
    if (peakRssGrowth)
        *peakRssGrowth = peak - before;
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);
    UpdateNetwork::setSystemProxyUsed(false); // the loopback server, directly
    QTemporaryDir work;
    const QString archive = work.filePath(QStringLiteral("update.zip"));
    if (!makeArchive(archive)) {
        fprintf(stderr, "bench_update: cannot make the archive\n");
        return 1;
    }
    QFile f(archive);
    f.open(QIODevice::ReadOnly);
    const QByteArray body = f.readAll();
    f.close();

    // The server streams from a thread of its own.
    QThread serverThread;
    // No parent, because moveToThread() refuses an object that has one. The responses are set
    // before the move, while only this thread uses the server.
    HttpServer *server = new HttpServer;
    HttpServer::Response withLength;
    withLength.body = body;
    withLength.chunkBytes = 256 * 1024;
    server->setResponse(QStringLiteral("/update.zip"), withLength);
    HttpServer::Response noLength = withLength;
    noLength.withLength = false;
    server->setResponse(QStringLiteral("/nolength.zip"), noLength);
    server->moveToThread(&serverThread);
    serverThread.start();
    bool listening = false;
    // Blocks until the server's thread has run the call and stored the result, so that thread must
    // already be running its event loop.
    QMetaObject::invokeMethod(server, "listen", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, listening));
    if (!listening) {
        fprintf(stderr, "bench_update: cannot listen\n");
        return 1;
    }
    const QUrl url(server->url(QStringLiteral("/update.zip")));

    Downloader downloader;
    downloader.setDownloadDir(work.filePath(QStringLiteral("dl")));
    downloader.setFileName(QStringLiteral("update.zip"));
    downloader.setUseCustomInstallProcedures(true);
    downloaderSeconds(downloader, url, nullptr); // warm-up: the first show of the window
    std::vector<double> bare, ours;
    // Taking turns spreads a change in machine load over both series instead of just one.
    for (int i = 0; i < 7; ++i) {
        bare.push_back(bareGetSeconds(url, work.filePath(QStringLiteral("bare.zip"))));
        ours.push_back(downloaderSeconds(downloader, url, nullptr));
    }
    // Decimal megabytes here, whereas rssMb() counts in units of 1024 * 1024 bytes.
    const double mb = body.size() / 1e6;
    printf("BENCH update_download_mb_per_s %.1f MB/s\n", mb / median(ours));
    // Reference time over own time, so higher is better: 0.10 s against 0.125 s gives 0.8.
    printf("BENCH update_download_ratio %.3f ratio\n", median(bare) / median(ours));

    double growth = 0;
    // The server runs in this same process, so its buffers count in the growth too; the archive
    // held in body is already in the starting figure.
    downloaderSeconds(downloader, QUrl(server->url(QStringLiteral("/nolength.zip"))), &growth);
    printf("BENCH update_download_rss_growth_mb %.1f MB\n", growth);

    // Unpack: the install (staging, CRC, checks of every destination, the move as one
    // transaction) against unzip of the same file.
    std::vector<double> install, unzip;
    for (int i = 0; i < 3; ++i) {
        // Fresh folders each round, so neither side finds files of an earlier round; making them
        // is not timed.
        QTemporaryDir programDir;
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!UpdateInstaller::install(archive, programDir.path(), true, &error)) {
            fprintf(stderr, "bench_update: install failed: %s\n", qPrintable(error));
            return 1;
        }
        install.push_back(timer.nsecsElapsed() / 1e9);

        QTemporaryDir unzipDir;
        timer.restart();
        // execute() waits for the exit and returns a negative value if unzip cannot start or
        // crashes, so the test covers those as well. The time includes starting the process.
        if (QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-qo"), archive, QStringLiteral("-d"),
                                                       unzipDir.path()}) != 0) {
            fprintf(stderr, "bench_update: unzip failed (is it installed?)\n");
            return 1;
        }
        unzip.push_back(timer.nsecsElapsed() / 1e9);
    }
    printf("BENCH update_unpack_ms %.0f ms\n", median(install) * 1000);
    // Own time over reference time, the other way round from the download ratio: 0.6 s against 0.5
    // s gives 1.2, and lower is better.
    printf("BENCH update_unpack_ratio_vs_unzip %.3f ratio\n", median(install) / median(unzip));

    // The server lives in the other thread, so its deletion is requested there instead of being
    // done from here.
    QMetaObject::invokeMethod(server, "deleteLater");
    serverThread.quit();
    // A QThread must not be destroyed while it still runs, so main waits for its end before the
    // local goes away.
    serverThread.wait();
    return 0;
}
