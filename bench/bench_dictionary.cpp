// Dictionary load of the 5,000-object file beside a bare query pass over the same table,
// and lookups by od and by name. Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/global.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

// Opens the file, reads every column of every row of Sheet1 as text, closes it.
qint64 barePass(const QString &path, int *rows)
{
    // Gives each pass its own connection name; adding a name already in use would replace that
    // connection.
    static int s_count = 0;
    const QString connection = QStringLiteral("bench_bare_%1").arg(++s_count);
    qint64 chars = 0;
    {
        // This block makes the query and database handles go away before removeDatabase(), which
        // needs the connection to be unused.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            // Lets the driver hand out rows one after another without caching them for going back.
            query.setForwardOnly(true);
            query.exec(QStringLiteral("select * from Sheet1"));
            const int columns = query.record().count();
            while (query.next()) {
                // Adds to the caller's count without clearing it, so the caller zeroes it before
                // each pass.
                ++*rows;
                for (int c = 0; c < columns; ++c)
                    chars += query.value(c).toString().size();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return chars;
}

void print(const char *name, double value, const char *unit)
{
    std::printf("BENCH %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Made absolute before the working folder changes below; a relative argument would otherwise
    // be looked up in the temporary folder.
    const QString path = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VT_DAT3_BENCH)).absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "bench_dictionary: no dictionary at %s\n", qPrintable(path));
        return 1;
    }
    // Global writes its settings relative to the working folder: keep them out of the build.
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    qInstallMessageHandler(quiet);

    Global *g = Global::instance();
    g->m_datFilePath = path;

    const int runs = 9;
    std::vector<double> loadMs, bareMs;
    int rows = 0;
    // These two untimed passes keep first-read disk costs out of the samples.
    g->loadDatabase(); // warm the file cache
    barePass(path, &rows);
    // Bare pass and load alternate, so a machine that slows down midway weighs on both medians
    // alike.
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        rows = 0;
        barePass(path, &rows);
        bareMs.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        g->loadDatabase();
        loadMs.push_back(t.nsecsElapsed() / 1e6);
    }
    const int objects = g->m_odList.size();
    // Stops before the lookups, where i % n would divide by zero on an empty list.
    if (objects == 0) {
        std::fprintf(stderr, "bench_dictionary: the dictionary did not load\n");
        return 1;
    }
    std::printf("# %d rows, %d objects\n", rows, objects);
    print("dict_load_ms_5000", median(loadMs), "ms");
    print("dict_bare_query_ms_5000", median(bareMs), "ms");
    print("dict_load_ratio_vs_bare_query", median(loadMs) / median(bareMs), "x");

    // The ods and names are collected before the timer starts, so gathering them is not counted.
    const QList<uint> ods = g->m_odList;
    QStringList names;
    for (uint od : ods)
        names << g->getODNameEn(od);
    const int n = ods.size();
    const int lookups = 1000000;

    // Every lookup feeds this sum and it is printed at the end, so the compiler cannot drop the
    // loops as unused work.
    qint64 sink = 0;
    QElapsedTimer t;
    t.start();
    // Cycles through the whole dictionary: with 5,000 objects each is looked up 200 times. A loop
    // of 50,000,000 ns would print 50 ns, with the cost of the loop itself included.
    for (int i = 0; i < lookups; ++i)
        sink += g->getODDataType(ods.at(i % n)).size();
    print("lookup_ns_by_od", double(t.nsecsElapsed()) / lookups, "ns");

    t.restart();
    // The same cycle the other way round, from English name to od.
    for (int i = 0; i < lookups; ++i)
        sink += g->getODByName(names.at(i % n));
    print("lookup_ns_by_name", double(t.nsecsElapsed()) / lookups, "ns");

    std::printf("# checksum %lld\n", static_cast<long long>(sink));
    return 0;
}
