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
#include <mutex>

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
            store.beginGroup(name);
            store.setValue(QStringLiteral("geometry"), subWindow->geometry());
            store.setValue(QStringLiteral("isMaximized"), subWindow->isMaximized());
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
    QSettings store(path, QSettings::IniFormat);
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable() || store.status() != QSettings::NoError) {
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
    QList<QPointer<QMdiSubWindow>> maximizedWindows;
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
        const bool maximized = store.value(QStringLiteral("isMaximized")).toBool();
        store.endGroup();
        if (usableRect(rect))
            subWindow->setGeometry(rect);
        subWindow->showNormal();
        if (maximized)
            maximizedWindows << subWindow;
        windowTitles << subWindow->windowTitle();
    }
    // Maximised last: the area gives a maximised window's state to each window opened
    // after it, so one maximised early would end up normal.
    for (const QPointer<QMdiSubWindow> &subWindow : qAsConst(maximizedWindows)) {
        if (subWindow)
            subWindow->showMaximized();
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
