// The object dictionary window on the 5,000-object dictionary: building and showing the
// list beside a bare model of the same texts, a search that finds nothing, a language
// switch; and the dictionary file chooser's list rebuild beside a bare walk of a program
// folder of 10,000 files. Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "params/changedatwidget.h"
#include "params/dictionarywidget.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

using namespace bench;

// Flushed line by line, so figures already measured are out even if a later stage stops the
// program.
void print(const char *name, double value, const char *unit)
{
    std::printf("BENCH %s %.3f %s\n", name, value, unit);
    std::fflush(stdout);
}

double msSince(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The reference: the same three texts per object appended to a bare model shown in a
// plain view.
double bareModelMs(const QList<QStringList> &rows)
{
    // The clock starts before the model exists, so building it counts.
    QElapsedTimer t;
    t.start();
    QStandardItemModel model(0, 3);
    QTableView view;
    // The view is attached before the rows are added, so it is told of each appended row and that
    // cost is in the reference too.
    view.setModel(&model);
    for (const QStringList &cells : rows)
        model.appendRow({new QStandardItem(cells.at(0)), new QStandardItem(cells.at(1)), new QStandardItem(cells.at(2))});
    view.resize(798, 544);
    view.show();
    // Handles the events that showing the view has queued, so the first layout and paint fall
    // inside the time; hiding comes after the reading.
    QApplication::processEvents();
    const double ms = msSince(t);
    view.hide();
    return ms;
}

// Refills and shows the same window on each call, so constructing the widget is not measured. It
// returns with the window hidden, ready for the next call.
double dictionaryOpenMs(DictionaryWidget &w)
{
    QElapsedTimer t;
    t.start();
    w.initTableViewOD();
    w.show();
    QApplication::processEvents();
    const double ms = msSince(t);
    w.hide();
    // Handles the events of hiding now, so they do not leak into the next timed call.
    QApplication::processEvents();
    return ms;
}

// 200 folders of 50 files each, a few of them dictionaries.
bool makeProgramFolder(const QString &root)
{
    for (int d = 0; d < 200; ++d) {
        // The folder number is padded to three digits: d = 7 gives part007.
        const QString folder = QStringLiteral("%1/part%2").arg(root).arg(d, 3, 10, QLatin1Char('0'));
        if (!QDir().mkpath(folder))
            return false;
        for (int f = 0; f < 50; ++f) {
            // Only the first file of every twentieth folder, so folders 0, 20 and so on up to 180
            // give 10 dictionaries among the 10,000 files.
            const bool dictionary = f == 0 && d % 20 == 0;
            QFile file(QStringLiteral("%1/file%2.%3").arg(folder).arg(f).arg(dictionary ? "dat3" : "ini"));
            // Opening for writing is enough to create the file; it stays empty, since the walk
            // goes by names and not by content.
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

double bareWalkMs(const QString &root, int *files)
{
    QElapsedTimer t;
    t.start();
    *files = 0;
    // Visits every file below root and only counts it, the least work a recursive listing can do.
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++*files;
    }
    return msSince(t);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Resolved before the working folder changes, so a relative argument still means the folder
    // the program was started in.
    const QString path = QFileInfo(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(VT_DAT3_BENCH))
                             .absoluteFilePath();
    if (!QFileInfo(path).isFile()) {
        std::fprintf(stderr, "bench_dictwindow: no dictionary at %s\n", qPrintable(path));
        return 1;
    }
    QTemporaryDir work;
    QDir::setCurrent(work.path());
    QDir().mkpath(QStringLiteral("sys"));
    qInstallMessageHandler(quiet);

    Global *g = Global::instance();
    g->m_datFilePath = path;
    g->m_language = 1;
    if (!g->loadDatabase()) {
        std::fprintf(stderr, "bench_dictwindow: the dictionary did not load\n");
        return 1;
    }
    // The texts are fetched once here, so the bare model's time holds no dictionary lookups.
    QList<QStringList> rows;
    for (uint od : g->m_odList)
        rows.append({g->getODIndex(od), g->getODSubIndex(od), g->getODName(od)});
    std::printf("# %d objects\n", int(rows.size()));

    const int runs = 7;
    {
        DictionaryWidget w;
        w.resize(798, 544);
        std::vector<double> openMs, bareMs;
        dictionaryOpenMs(w); // warm-up
        bareModelMs(rows);
        // The two kinds of run alternate, so a passing load on the machine affects both medians
        // and largely cancels in the ratio.
        for (int i = 0; i < runs; ++i) {
            bareMs.push_back(bareModelMs(rows));
            openMs.push_back(dictionaryOpenMs(w));
        }
        print("dictwin_open_ms_5000", median(openMs), "ms");
        print("dictwin_bare_model_ms_5000", median(bareMs), "ms");
        print("dictwin_open_ratio_vs_bare_model", median(openMs) / median(bareMs), "x");

        // The timed opens leave the window hidden; it is shown again for the search and language
        // figures.
        w.show();
        auto *field = w.findChild<QLineEdit *>(QStringLiteral("lineEditSearch"));
        // A text no object should match, so the search cannot end early on a hit.
        field->setText(QStringLiteral("no object is called this"));
        std::vector<double> searchMs;
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer t;
            t.start();
            // Called directly, so the time is the search alone, without a button click or event
            // delivery.
            w.on_pushButtonSearch_clicked();
            searchMs.push_back(msSince(t));
        }
        print("dictwin_search_miss_ms_5000", median(searchMs), "ms");

        std::vector<double> languageMs;
        for (int i = 0; i < runs; ++i) {
            // The language was set to 1 above and the runs go 0, 1, 0 and so on, so every run is a
            // real switch, the first included.
            g->m_language = i % 2 ? 1 : 0;
            QElapsedTimer t;
            t.start();
            w.changeList();
            languageMs.push_back(msSince(t));
        }
        print("dictwin_language_ms_5000", median(languageMs), "ms");
    }

    {
        QTemporaryDir programDir;
        if (!makeProgramFolder(programDir.path())) {
            std::fprintf(stderr, "bench_dictwindow: cannot build the program folder\n");
            return 1;
        }
        // Set before the chooser is built, so that it sees the generated folder from the start.
        AppPaths::setProgramDirOverride(programDir.path());
        ChangeDatWidget chooser;
        int files = 0;
        std::vector<double> rebuildMs, walkMs;
        bareWalkMs(programDir.path(), &files); // warm the cache
        for (int i = 0; i < runs; ++i) {
            // Each walk sets the count afresh, so files ends up as the count of one walk, not the
            // sum of all.
            walkMs.push_back(bareWalkMs(programDir.path(), &files));
            QElapsedTimer t;
            t.start();
            chooser.changeDat(QString()); // not the file shown: the list is rebuilt
            rebuildMs.push_back(msSince(t));
        }
        std::printf("# %d files in the program folder\n", files);
        print("changedat_rebuild_ms_10000_files", median(rebuildMs), "ms");
        print("changedat_walk_ms_10000_files", median(walkMs), "ms");
        print("changedat_rebuild_ratio_vs_walk", median(rebuildMs) / median(walkMs), "x");
        // Cleared while the temporary folder still exists, so the override never points at a
        // removed folder.
        AppPaths::setProgramDirOverride(QString());
    }
    return 0;
}
