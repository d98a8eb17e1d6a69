#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"
#include "mainwindow/mainwindow_p.h"

#include "core/apppaths.h"
#include "core/desktop.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mylist.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "mainwindow/switchmodepassworddialog.h"
#include "mainwindow/placeholders/placeholderpage.h"

#include "dcf/dcf_converterwidget.h"
#include "dcf/dcfaboutwidget.h"
#include "digitalio/digitalinwidget.h"
#include "digitalio/digitaloutwidget.h"
#include "download/downloadwidget.h"
#include "params/changedatwidget.h"
#include "params/dictionarywidget.h"
#include "params/errordisplaywidget.h"
#include "params/errorhistoryspecialisttableview.h"
#include "params/initsaverebootwidget.h"
#include "params/modbustable.h"
#include "params/rpdowidget.h"
#include "params/specialisttable.h"
#include "params/tpdowidget.h"
#include "params/transfersettingswidget.h"
#include "scope/scopewidget.h"
#include "update/aboutwidget.h"
#include "update/updaterdialog.h"
#ifdef VT_HAVE_COMMDIALOG
#include "comm/commdialog.h"
#endif

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSaveFile>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>
#include <vector>

using namespace MainWindowPrivate;

// ---- workspace files ----------------------------------------------------------------

namespace {

const QString kLastWorkspaceKey = QStringLiteral("vpFilePath");

// Sizes beyond this are not a window anyone arranged; such a rectangle is not applied.
constexpr int kMaxWorkspaceExtent = 16384;

bool usableRect(const QRect &rect)
{
    return rect.isValid() && rect.width() <= kMaxWorkspaceExtent && rect.height() <= kMaxWorkspaceExtent
        && qAbs(rect.x()) <= kMaxWorkspaceExtent && qAbs(rect.y()) <= kMaxWorkspaceExtent;
}

// The keys Open reads in the group of the main window or of a sub-window.
const QList<QByteArray> kPlaceKeys{QByteArrayLiteral("geometry"), QByteArrayLiteral("isMaximized"),
                                   QByteArrayLiteral("isMinimized"), QByteArrayLiteral("stackingOrder")};

QByteArray keyOf(const QByteArray &line)
{
    const int equals = line.indexOf('=');
    return equals < 0 ? QByteArray() : line.left(equals).trimmed();
}

// The part of a workspace file that Open uses, in the file's own notation: the groups of
// the main window and of the windows with the keys of their place, and each table's group
// cut to the rows a table reads (those of the lowest numbers, as the table takes them).
// Groups of nothing this program knows and rows past what a table shows are left unread,
// so a file at the size bound opens about as quickly as a small one.
QByteArray usedPart(const QByteArray &file, const QSet<QByteArray> &placeGroups, const QSet<QByteArray> &tableGroups,
                    int tableRows)
{
    struct Row
    {
        qint64 number;
        int from;
        int size;
    };
    QByteArray out;
    enum { Skipped, Place, Table } kind = Skipped;
    std::vector<Row> rows;
    auto endGroup = [&] {
        // By number, rows of one number in the file's order (the last of a key counts). Only
        // the rows up to the tableRows-th lowest number are kept, with every row of that number.
        const auto before = [](const Row &a, const Row &b) {
            return a.number < b.number || (a.number == b.number && a.from < b.from);
        };
        if (rows.size() > std::size_t(tableRows) && tableRows > 0) {
            std::nth_element(rows.begin(), rows.begin() + (tableRows - 1), rows.end(), before);
            const qint64 last = rows[std::size_t(tableRows - 1)].number;
            rows.erase(std::remove_if(rows.begin(), rows.end(), [last](const Row &r) { return r.number > last; }),
                       rows.end());
        }
        std::sort(rows.begin(), rows.end(), before);
        QSet<QByteArray> keys;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (i > 0 && keys.size() >= tableRows && rows[i].number != rows[i - 1].number)
                break;
            const QByteArray line = file.mid(rows[i].from, rows[i].size);
            keys.insert(keyOf(line));
            out += line + '\n';
        }
        rows.clear();
    };
    int from = 0;
    while (from < file.size()) {
        int to = file.indexOf('\n', from);
        if (to < 0)
            to = file.size();
        // The line without its end and the blanks around it, not copied.
        int begin = from;
        int end = to;
        from = to + 1;
        while (begin < end && isspace(uchar(file.at(begin))))
            ++begin;
        while (end > begin && isspace(uchar(file.at(end - 1))))
            --end;
        if (begin == end)
            continue;
        const QByteArray line = QByteArray::fromRawData(file.constData() + begin, end - begin);
        if (line.startsWith('[')) {
            if (kind == Table)
                endGroup();
            const int close = line.indexOf(']');
            const QByteArray group = close < 0 ? QByteArray() : line.mid(1, close - 1).trimmed();
            kind = placeGroups.contains(group) ? Place : tableGroups.contains(group) ? Table : Skipped;
            if (kind != Skipped)
                out += '[' + group + "]\n";
            continue;
        }
        if (kind == Place) {
            if (kPlaceKeys.contains(keyOf(line)))
                out += line + '\n';
        } else if (kind == Table) {
            // A row's key is its number in decimal digits, as a table reads it.
            qint64 number = 0;
            int at = begin;
            while (at < end && at - begin <= 10 && isdigit(uchar(file.at(at))))
                number = number * 10 + (file.at(at++) - '0');
            const int digitsEnd = at;
            while (at < end && (file.at(at) == ' ' || file.at(at) == '\t'))
                ++at;
            if (digitsEnd > begin && digitsEnd - begin <= 10 && at < end && file.at(at) == '='
                && number <= std::numeric_limits<int>::max())
                rows.push_back({number, begin, end - begin});
        }
    }
    if (kind == Table)
        endGroup();
    return out;
}

} // namespace

QString MainWindow::lastWorkspaceFolder()
{
    QSettings user;
    return AppPaths::dialogStart(user.value(kLastWorkspaceKey).toString());
}

QList<QAction *> MainWindow::workspaceActions() const
{
    // The actions a workspace may name: those that open a window, nothing else.
    QList<QAction *> actions = specialistActions();
    actions << ui->actionAbout << ui->actionAbout_DCF << ui->actionChange_Dat << ui->actionObject_Dictionary
            << ui->actionDigital_In << ui->actionDigital_Out << ui->actionDCF_Converter << ui->actionScope
            << ui->actionTPDO << ui->actionRPDO << ui->actionError_Display << ui->actionError_History
            << ui->actionInit_Save_Reboot << ui->actionLoad_Firmware << ui->actionDriver_Properties
            << ui->actionModBusList << ui->actionR_W_Driver_Configuration << ui->actionCommSetting;
    return actions;
}

QHash<QString, QAction *> MainWindow::workspaceTables() const
{
    QHash<QString, QAction *> tables;
    for (QAction *action : specialistActions())
        tables.insert(tableNameFromActionName(action->objectName()).remove(QLatin1Char('_')), action);
    tables.insert(QStringLiteral("DriverProperties"), ui->actionDriver_Properties);
    return tables;
}

MainWindow::WorkspaceContent MainWindow::workspaceContent(QSettings &store) const
{
    WorkspaceContent content;
    const QStringList groups = store.childGroups();
    // The main window counts with a place that can be applied or its maximised state.
    if (groups.contains(QStringLiteral("MainWindow"))) {
        store.beginGroup(QStringLiteral("MainWindow"));
        content.mainWindow = usableRect(store.value(QStringLiteral("geometry")).toRect())
                          || store.contains(QStringLiteral("isMaximized"));
        store.endGroup();
    }
    // A window's group is named after the action that opens it ("CommSetting" for the
    // Setting window); other groups restore nothing.
    const QHash<QString, QAction *> tables = workspaceTables();
    const QList<QAction *> actions = workspaceActions();
    for (const QString &group : groups) {
        if (group.contains(QLatin1String("Table"))) {
            if (tables.contains(QString(group).remove(QStringLiteral("Table"))))
                content.tables << group;
            else
                qWarning() << "Skipped unknown table in workspace:" << group;
            continue;
        }
        const auto own = std::find_if(actions.cbegin(), actions.cend(),
                                      [&group](const QAction *action) { return action->objectName() == group; });
        if (own != actions.cend()) {
            content.windows << *own;
            continue;
        }
        if (!group.contains(QLatin1String("action")))
            continue;
        if (!findChild<QAction *>(group))
            qWarning() << "Failed to find action with name:" << group;
        else
            qWarning() << "Skipped action that opens no window:" << group;
    }
    return content;
}

bool MainWindow::savesTableRows(const QString &actionName)
{
    return (actionName.contains(QLatin1String("Specialist"))
            && actionName != QLatin1String("actionPositionTableModeSpecialist"))
        || actionName == QLatin1String("actionMotorSettings") || actionName == QLatin1String("actionDriver_Properties");
}

void MainWindow::on_actionSave_triggered()
{
    if (ui->mdiArea->subWindowList().isEmpty())
        return;
    // A name typed without a suffix gets the one the filter names.
    const QString path = Prompt::withDefaultSuffix(
        Prompt::getSaveFileName(this, tr("Save"), lastWorkspaceFolder(), tr("VP Files (*.vp)")), QStringLiteral("vp"));
    if (path.isEmpty())
        return;

    // Written aside and then put in place whole: the file chosen is never read (a huge one
    // would hold the program while it is parsed), and a failed save leaves it as it was.
    bool saved = false;
    QTemporaryFile aside(QDir(QDir::tempPath()).filePath(QStringLiteral("workspace-XXXXXX.vp")));
    if (aside.open()) {
        aside.close();
        QSettings store(aside.fileName(), QSettings::IniFormat);
        store.beginGroup(QStringLiteral("MainWindow"));
        store.setValue(QStringLiteral("geometry"), geometry());
        store.setValue(QStringLiteral("isMaximized"), isMaximized());
        store.endGroup();

        const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList(QMdiArea::CreationOrder);
        const QList<QMdiSubWindow *> stack = ui->mdiArea->subWindowList(QMdiArea::StackingOrder);
        for (QMdiSubWindow *subWindow : windows) {
            // A closed window is only hidden (or on its way out): it is not part of what
            // the user arranged.
            const QString name = getActionNameBySubWindow(subWindow);
            if (subWindow->isHidden() || name.isEmpty())
                continue;
            if (savesTableRows(name)) {
                if (auto *table = subWindow->findChild<QTableView *>()) {
                    store.beginGroup(tableNameFromActionName(name).remove(QLatin1Char('_')) + QStringLiteral("Table"));
                    QAbstractItemModel *model = table->model();
                    const int rows = model ? model->rowCount() : 0;
                    for (int row = 0; row < rows; ++row) {
                        const QString index = model->index(row, 0).data(Qt::DisplayRole).toString();
                        QString unit;
                        if (model->columnCount() > 3) {
                            if (auto *combo = qobject_cast<QComboBox *>(table->indexWidget(model->index(row, 3))))
                                unit = combo->currentText();
                        }
                        store.setValue(QString::number(row), QStringLiteral("%1,%2").arg(index, unit));
                    }
                    store.endGroup();
                }
            }
            // The place it has when neither minimised nor maximised, its state, and its
            // place in the stack (0 at the bottom).
            store.beginGroup(name);
            store.setValue(QStringLiteral("geometry"), normalGeometry(subWindow));
            store.setValue(QStringLiteral("isMaximized"), subWindow->isMaximized());
            store.setValue(QStringLiteral("isMinimized"), subWindow->isMinimized());
            store.setValue(QStringLiteral("stackingOrder"), stack.indexOf(subWindow));
            store.endGroup();
        }
        // The result counts only once the file is written.
        store.sync();
        // The store replaces the file it writes: it is read back by its name.
        QFile written(aside.fileName());
        if (store.status() == QSettings::NoError && written.open(QIODevice::ReadOnly)) {
            QSaveFile target(path);
            saved = target.open(QIODevice::WriteOnly) && target.write(written.readAll()) >= 0 && target.commit();
        }
    }
    if (saved) {
        QSettings().setValue(kLastWorkspaceKey, path);
        Prompt::information(this, tr("Save"), tr("Save Successfully!"), QMessageBox::Ok);
    } else {
        Prompt::warning(this, tr("Error"), tr("Failed to save vp file!"), QMessageBox::Ok);
    }
}

void MainWindow::on_actionOpen_triggered()
{
    const QString path = Prompt::getOpenFileName(this, tr("Open"), lastWorkspaceFolder(), tr("VP Files (*.vp)"));
    if (path.isEmpty())
        return;
    // The file is checked before any window closes: one that is not a workspace (unreadable,
    // too large, empty, not in the store's format, or naming nothing of this program)
    // changes nothing. The size is checked before the store parses the file.
    const QString shownPath = QDir::toNativeSeparators(path);
    if (QFileInfo(path).isFile() && QFileInfo(path).size() > kMaxWorkspaceBytes) {
        Prompt::warning(this, tr("Error"),
                        tr("Failed to open the VP file.") + QLatin1Char('\n')
                            + tr("The file %1 is larger than %2 MB: it is not a workspace file.")
                                  .arg(shownPath)
                                  .arg(kMaxWorkspaceBytes / (1024 * 1024)),
                        QMessageBox::Ok);
        return;
    }
    // Only the part Open uses is parsed, from a copy aside.
    QByteArray used;
    {
        QFile file(path);
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
            QSet<QByteArray> placeGroups{QByteArrayLiteral("MainWindow")};
            for (const QAction *action : workspaceActions())
                placeGroups.insert(action->objectName().toLatin1());
            QSet<QByteArray> tableGroups;
            const QList<QString> tableNames = workspaceTables().keys();
            for (const QString &table : tableNames)
                tableGroups.insert(table.toLatin1() + "Table");
            used = usedPart(file.readAll(), placeGroups, tableGroups, SpecialistTable::kMaxRows);
            if (file.error() != QFileDevice::NoError)
                used.clear();
            else if (used.isNull())
                used = QByteArray("");
        }
    }
    QTemporaryFile aside(QDir(QDir::tempPath()).filePath(QStringLiteral("workspace-XXXXXX.vp")));
    const bool readable = !used.isNull() && aside.open() && aside.write(used) == used.size() && aside.flush();
    aside.close();
    QSettings store(aside.fileName(), QSettings::IniFormat);
    if (!readable || store.status() != QSettings::NoError) {
        Prompt::warning(this, tr("Error"),
                        tr("Failed to open the VP file.") + QLatin1Char('\n')
                            + tr("The file %1 cannot be read.").arg(shownPath),
                        QMessageBox::Ok);
        return;
    }
    const WorkspaceContent content = workspaceContent(store);
    if (content.isEmpty()) {
        Prompt::warning(this, tr("Error"),
                        tr("Failed to open the VP file.") + QLatin1Char('\n')
                            + tr("The file %1 is not a workspace file: it restores no window or setting of this "
                                 "program.")
                                  .arg(shownPath),
                        QMessageBox::Ok);
        return;
    }
    on_actionNew_triggered();
    // Windows that delete themselves on close go now, before any of them is asked for again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettings().setValue(kLastWorkspaceKey, path);

    // What was restored, for the user.
    QStringList restored;
    if (content.mainWindow) {
        store.beginGroup(QStringLiteral("MainWindow"));
        const QRect rect = store.value(QStringLiteral("geometry")).toRect();
        const bool maximized = store.value(QStringLiteral("isMaximized")).toBool();
        store.endGroup();
        if (usableRect(rect))
            setGeometry(rect);
        if (maximized)
            showMaximized();
        else
            showNormal();
        restored << tr("the main window's place and size");
    }

    // Table copies first, whatever order the file lists its groups in: every table
    // finds its rows when its window is built.
    const QHash<QString, QAction *> tables = workspaceTables();
    const QString copyFolder = AppPaths::temporaryDir();
    QStringList tableTitles;
    for (const QString &group : content.tables) {
        const QString base = QString(group).remove(QStringLiteral("Table"));
        QDir().mkpath(copyFolder);
        const QString copyPath = QDir(copyFolder).filePath(base + QStringLiteral(".ini"));
        if (QFile::exists(copyPath))
            QFile::remove(copyPath);
        QSettings copy(copyPath, QSettings::IniFormat);
        store.beginGroup(group);
        const QStringList keys = store.childKeys();
        copy.beginGroup(base);
        for (const QString &key : keys)
            copy.setValue(key, store.value(key));
        copy.endGroup();
        store.endGroup();
        tableTitles << tables.value(base)->text().remove(QLatin1Char('&'));
    }

    QStringList windowTitles;
    struct Placed
    {
        QPointer<QMdiSubWindow> window;
        bool maximized;
        bool minimized;
        int stackingOrder; // -1: the file does not say (written before it did)
    };
    QList<Placed> placed;
    for (QAction *action : content.windows) {
        const QString group = action->objectName();
        emit action->triggered(false);
        QMdiSubWindow *subWindow = getSubWindowByActionName(group);
        if (!subWindow) {
            qWarning() << "Failed to find subwindow for action name:" << group;
            continue;
        }
        store.beginGroup(group);
        const QRect rect = store.value(QStringLiteral("geometry")).toRect();
        bool ok = false;
        const int stackingOrder = store.value(QStringLiteral("stackingOrder")).toInt(&ok);
        placed << Placed{subWindow, store.value(QStringLiteral("isMaximized")).toBool(),
                         store.value(QStringLiteral("isMinimized")).toBool(), ok ? stackingOrder : -1};
        store.endGroup();
        subWindow->showNormal();
        if (usableRect(rect))
            subWindow->setGeometry(rect);
        windowTitles << subWindow->windowTitle();
        // The window is drawn and what it queued is handled before the next one is built:
        // replies, timers and repaints keep going, and the queue of a window's fields does
        // not pile up under all the windows after it (what is left queued costs each later
        // field more). No input is taken meanwhile, so nothing the user does runs inside Open.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // Minimised from their normal place, which their Restore brings back; then maximised
    // last: the area gives an active maximised window's state to each window opened or
    // minimised after it.
    for (const Placed &p : qAsConst(placed)) {
        if (p.window && p.minimized)
            p.window->showMinimized();
    }
    for (const Placed &p : qAsConst(placed)) {
        if (p.window && p.maximized && !p.minimized)
            p.window->showMaximized();
    }
    // Then stacked as they were saved, the top one active.
    QList<Placed> stack;
    std::copy_if(placed.cbegin(), placed.cend(), std::back_inserter(stack),
                 [](const Placed &p) { return p.window && p.stackingOrder >= 0; });
    std::stable_sort(stack.begin(), stack.end(),
                     [](const Placed &a, const Placed &b) { return a.stackingOrder < b.stackingOrder; });
    for (const Placed &p : qAsConst(stack))
        p.window->raise();
    // The area gives an active maximised window's state to the window made active: a
    // maximised window stays the active one.
    QMdiSubWindow *active = ui->mdiArea->activeSubWindow();
    for (auto it = stack.crbegin(); it != stack.crend(); ++it) {
        if (!it->window->isMinimized()) {
            if (!active || !active->isMaximized())
                ui->mdiArea->setActiveSubWindow(it->window);
            break;
        }
    }
    const QString separator = QStringLiteral(", ");
    if (!windowTitles.isEmpty())
        restored << tr("the windows %1").arg(windowTitles.join(separator));
    if (!tableTitles.isEmpty())
        restored << tr("the rows of the tables %1").arg(tableTitles.join(separator));
    Prompt::information(this, tr("Open"),
                        tr("Open Successfully!") + QLatin1Char('\n')
                            + tr("Restored: %1.").arg(restored.join(QStringLiteral("; "))),
                        QMessageBox::Ok);
}
