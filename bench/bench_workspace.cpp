// Opening a workspace file through File > Open, from the choice of the file to the
// windows restored and the message said:
//   workspace_open_ms_small        a workspace of a few windows and one table of 30 rows
//   workspace_open_ms_16mb_table   the same windows, the table's group holding as many
//                                  rows as the size bound lets a file hold (16 MB)
//   workspace_open_ms_tables_at_bound  every parameter-table window (twenty), each with as
//                                  many rows as a table reads (2,000)
//   table_close_ms_2000_rows       closing one table window of 2,000 rows, from the
//                                  close to the window gone, while the others stay open
// Prints "BENCH <name> <value> <unit>" lines.
#include "bench/benchutil.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "mainwindow/mainwindow.h"
#include "params/specialisttable.h"
#include "tests/support/promptrecorder.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <limits>
#include <memory>
#include <vector>

namespace {

using namespace bench;

// Windows beside a Basic Operation table of rows rows, filled up to at most bytes.
QByteArray workspace(qint64 rows, qint64 bytes)
{
    QByteArray text("[MainWindow]\ngeometry=@Rect(0 0 1366 768)\nisMaximized=false\n"
                    "[actionScope]\ngeometry=@Rect(10 10 600 400)\nisMaximized=false\n"
                    "[actionDigital_In]\ngeometry=@Rect(40 40 400 300)\nisMaximized=false\n"
                    "[actionBasicOperationSpecialist]\ngeometry=@Rect(80 20 533 704)\nisMaximized=false\n"
                    "[BasicOperationTable]\n");
    for (qint64 row = 0; row < rows; ++row) {
        const QByteArray line = QByteArray::number(row) + "=606000,DEC\n";
        if (text.size() + line.size() > bytes)
            break;
        text += line;
    }
    return text;
}

// Every table window at its row bound: each table's group holds kMaxRows rows of the
// dictionary's objects (in turn, from a different start for each table) with their
// default units, and each window its place.
QByteArray tablesAtBound(const QList<QAction *> &tableActions)
{
    Global *g = Global::instance();
    QList<uint> ods;
    for (uint od : qAsConst(g->m_odList)) {
        if (g->getODDataType(od) != QLatin1String("Visible String"))
            ods << od;
    }
    QByteArray text("[MainWindow]\ngeometry=@Rect(0 0 1366 768)\nisMaximized=false\n");
    int n = 0;
    for (QAction *action : tableActions) {
        QString table = action->objectName().mid(6);
        table.remove(QStringLiteral("Specialist")).remove(QLatin1Char('_'));
        text += "[" + action->objectName().toLatin1() + "]\ngeometry=@Rect(" + QByteArray::number(10 * n) + " "
              + QByteArray::number(10 * n) + " 493 704)\nisMaximized=false\n";
        text += "[" + table.toLatin1() + "Table]\n";
        for (int row = 0; row < SpecialistTable::kMaxRows && !ods.isEmpty(); ++row) {
            const uint od = ods.at((row + 37 * n) % ods.size());
            text += QByteArray::number(row) + "=\"" + g->getODText(od).toLatin1() + ","
                  + g->getODDefaultUnit(od).toUtf8() + "\"\n";
        }
        ++n;
    }
    return text;
}

bool write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

// Milliseconds of one Open of path, or -1 when it did not say it opened.
double openOnce(MainWindow *window, PromptRecorder *prompts, const QString &path)
{
    window->form()->actionNew->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    prompts->messages.clear();
    prompts->files << path;
    QElapsedTimer clock;
    clock.start();
    window->form()->actionOpen->trigger();
    QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (prompts->messages.size() != 1 || !prompts->messages.first().text.startsWith(QLatin1String("Open Successfully!")))
        return -1;
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qInstallMessageHandler(quiet);

    QTemporaryDir dir;
    QTemporaryDir user;
    const QString bin = QStringLiteral(VT_BIN_DIR);
    if (!dir.isValid() || !user.isValid() || !prepareWorkFolder(dir.path(), bin, bin + QStringLiteral("/vorin.dat3"))) {
        std::fprintf(stderr, "bench_workspace: no working folder with the dictionary\n");
        return 1;
    }
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user.path());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user.path());
    AppPaths::setProgramDirOverride(dir.path());
    Global::setLocaleNameOverride(QStringLiteral("en_US"));
    Global *g = Global::instance();
    g->m_datFilePath = QStringLiteral("./vorin.dat3");
    g->loadDatabase();

    const QString small = dir.filePath(QStringLiteral("small.vp"));
    const QString large = dir.filePath(QStringLiteral("large.vp"));
    if (!write(small, workspace(30, MainWindow::kMaxWorkspaceBytes))
        || !write(large, workspace(std::numeric_limits<qint64>::max(), MainWindow::kMaxWorkspaceBytes))) {
        std::fprintf(stderr, "bench_workspace: the workspace files could not be written\n");
        return 1;
    }

    PromptRecorder prompts;
    MainWindow window;
    window.resize(1366, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    std::vector<double> smallMs, largeMs;
    for (int round = 0; round < 5; ++round) {
        smallMs.push_back(openOnce(&window, &prompts, small));
        largeMs.push_back(openOnce(&window, &prompts, large));
        if (smallMs.back() < 0 || largeMs.back() < 0) {
            std::fprintf(stderr, "bench_workspace: a workspace did not open\n");
            return 1;
        }
    }
    std::printf("BENCH workspace_open_ms_small %.1f ms\n", median(smallMs));
    std::printf("BENCH workspace_open_ms_16mb_table %.1f ms\n", median(largeMs));
    std::fflush(stdout);

    // Every table window at its row bound.
    QList<QAction *> tableActions;
    const QList<QAction *> all = window.findChildren<QAction *>();
    for (QAction *action : all) {
        const QString name = action->objectName();
        if ((name.endsWith(QLatin1String("Specialist")) && name != QLatin1String("actionPositionTableModeSpecialist")
             && name != QLatin1String("actionHomingDefinitionSpecialist"))
            || name == QLatin1String("actionMotorSettings") || name == QLatin1String("actionECANSettings")
            || name == QLatin1String("actionDriver_Properties"))
            tableActions << action;
    }

    const QString bound = dir.filePath(QStringLiteral("bound.vp"));
    if ( !write(bound, tablesAtBound(tableActions))) {
        std::fprintf(stderr, "bench_workspace: the workspace of all tables could not be written\n");
        return 1;
    }
    // One opening (it takes long enough to stand for itself), then tables closed one by one
    // from the top of the stack, the others staying open.
    const double boundMs = openOnce(&window, &prompts, bound);
    if (boundMs < 0) {
        std::fprintf(stderr, "bench_workspace: the workspace of all tables did not open\n");
        return 1;
    }
    std::vector<double> closeMs;
    for (int round = 0; round < 5; ++round) {
        QMdiSubWindow *top = window.form()->mdiArea->subWindowList(QMdiArea::StackingOrder).last();
        auto *table = qobject_cast<SpecialistTable *>(top->widget());
        if (!table || table->model()->rowCount() != SpecialistTable::kMaxRows) {
            std::fprintf(stderr, "bench_workspace: the tables were not restored at their bound\n");
            return 1;
        }
        QPointer<QMdiSubWindow> closing(top);
        QElapsedTimer clock;
        clock.start();
        top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        closeMs.push_back(clock.nsecsElapsed() / 1e6);
        if (closing) {
            std::fprintf(stderr, "bench_workspace: the table window did not close\n");
            return 1;
        }
    }
    std::printf("BENCH workspace_open_ms_tables_at_bound %.1f ms\n", boundMs);
    std::printf("BENCH table_close_ms_2000_rows %.1f ms\n", median(closeMs));
    return 0;
}
