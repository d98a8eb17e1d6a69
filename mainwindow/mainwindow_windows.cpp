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
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QWindowStateChangeEvent>
#include <QtMath>

#include <mutex>

using namespace MainWindowPrivate;

namespace {

// Closing a sub-window closes (hides) its page as well, and showing the frame again does
// not show the page. A kept window brings its page back whenever it is shown, by whatever
// path: menu, tool bar, workspace file, lost link.
class PageRevealer : public QObject
{
public:
    explicit PageRevealer(QMdiSubWindow *window) : QObject(window) { window->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            revealPage(static_cast<QMdiSubWindow *>(watched));
        return false;
    }

    static void revealPage(QMdiSubWindow *window)
    {
        QWidget *page = window->widget();
        if (page && page->isHidden())
            page->show();
    }
};

// Keeps the place a sub-window has in its normal state, in the window's property
// kNormalPlace. A minimised window's geometry is its bar and a maximised one's is the whole
// area; a workspace saves the place the window comes back to. Seen before the window
// applies a state change, while it still has the place it leaves.
const char *const kNormalPlace = "normalPlace";

class NormalPlace : public QObject
{
public:
    explicit NormalPlace(QMdiSubWindow *window) : QObject(window)
    {
        setObjectName(QLatin1String(kNormalPlace));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange) {
            const auto *change = static_cast<QWindowStateChangeEvent *>(event);
            auto *window = static_cast<QWidget *>(watched);
            // The window's own restatements (override events) change no place.
            if (!change->isOverride() && !(change->oldState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
                window->setProperty(kNormalPlace, window->geometry());
        }
        return false;
    }
};

// A parameter table greys its values when the user closes the link; a lost link it
// learns of by itself.
void followClosedLink(SpecialistTable *table)
{
#ifdef VT_HAVE_COMMDIALOG
    QObject::connect(CommDialog::instance(), &CommDialog::commSignal, table, &SpecialistTable::dealConnect);
#else
    Q_UNUSED(table)
#endif
}

} // namespace

// ---- sub-windows ------------------------------------------------------------------

void MainWindow::insertSubWindowToActionHash(QMdiSubWindow *subWindow, QString actionName)
{
    if (!subWindow)
        return;
    // The name now belongs to this window: an older window of that name keeps no claim.
    if (QMdiSubWindow *older = m_subWindowByActionName.value(actionName, nullptr)) {
        if (older != subWindow && m_actionNameBySubWindow.value(older) == actionName)
            m_actionNameBySubWindow.remove(older);
    }
    // A window registered anew leaves its former name.
    const auto former = m_actionNameBySubWindow.constFind(subWindow);
    if (former != m_actionNameBySubWindow.constEnd() && former.value() != actionName
        && m_subWindowByActionName.value(former.value()) == subWindow)
        m_subWindowByActionName.remove(former.value());
    m_actionNameBySubWindow.insert(subWindow, actionName);
    m_subWindowByActionName.insert(actionName, subWindow);
    if (!subWindow->findChild<QObject *>(QLatin1String(kNormalPlace), Qt::FindDirectChildrenOnly))
        new NormalPlace(subWindow);
    // One connection per window, however often it registers.
    connect(subWindow, &QObject::destroyed, this, &MainWindow::removeSubWindowFromActionHash,
            Qt::UniqueConnection);
}

void MainWindow::removeSubWindowFromActionHash(QObject *subWindow)
{
    // Only the entries of the window that went: a newer window of the same name stays, since
    // a name claimed by a newer window is taken from the older one's entry when it registers.
    // The window is half destroyed here, so it is looked up by its QObject address alone.
    const auto found = m_actionNameBySubWindow.constFind(subWindow);
    if (found != m_actionNameBySubWindow.constEnd()) {
        m_subWindowByActionName.remove(found.value());
        m_actionNameBySubWindow.erase(found);
    }
    qDebug() << "subwindow is destroyed 2";
}

QRect MainWindow::normalGeometry(QMdiSubWindow *subWindow)
{
    if (!(subWindow->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        return subWindow->geometry();
    const QRect place = subWindow->property(kNormalPlace).toRect();
    return place.isValid() ? place : subWindow->geometry();
}

QMdiSubWindow *MainWindow::getSubWindowByActionName(QString actionName)
{
    return m_subWindowByActionName.value(actionName, nullptr);
}

QString MainWindow::getActionNameBySubWindow(QMdiSubWindow *subWindow)
{
    return m_actionNameBySubWindow.value(subWindow);
}

QString MainWindow::tableNameFromActionName(const QString &actionName)
{
    const int a = actionName.indexOf(QLatin1String("action"));
    int s = actionName.indexOf(QLatin1String("Specialist"));
    if (s < 0)
        s = actionName.size();
    const int from = (a < 0 ? 0 : a + 6);
    return actionName.mid(from, qMax(0, s - from));
}

void MainWindow::placeInsideArea(QMdiSubWindow *window)
{
    // The area places a new window where it overlaps least, which on a small screen is
    // often below or beside what can be seen. A new window opens where it is seen whole;
    // one larger than the area opens at its top left.
    if (!window)
        return;
    const QSize area = ui->mdiArea->viewport()->size();
    const QRect frame = window->geometry();
    const int x = frame.width() >= area.width() ? 0 : qBound(0, frame.x(), area.width() - frame.width());
    const int y = frame.height() >= area.height() ? 0 : qBound(0, frame.y(), area.height() - frame.height());
    if (QPoint(x, y) != frame.topLeft())
        window->move(x, y);
}

bool MainWindow::activateExistingSubWindow(const QString &title)
{
    qDebug() << "activateExistingSubWindow" << title;
    const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        // A window that deletes itself on close and is hidden is on its way out.
        if (window->testAttribute(Qt::WA_DeleteOnClose) && window->isHidden())
            continue;
        if (window->windowTitle() != title)
            continue;
        qDebug() << "Window already exists:" << title;
        if (window->isMinimized())
            window->setWindowState(Qt::WindowNoState);
        if (window->isHidden())
            window->show();
        PageRevealer::revealPage(window);
        ui->mdiArea->setActiveSubWindow(window);
        return true;
    }
    return false;
}

QMdiSubWindow *MainWindow::openPageWindow(QAction *own, const char *titleSource,
                                          const std::function<QWidget *()> &makePage,
                                          bool deleteOnClose, const std::function<void(QWidget *)> &pageLanguage,
                                          Qt::ConnectionType languageConnection)
{
    const QString title = tr(titleSource);
    if (activateExistingSubWindow(title))
        return nullptr;
    // Registered under its own action's name, whoever asked (a tool button, the status
    // strip, a page asking for the dictionary): a workspace saves and restores it by it.
    const QString name = own->objectName();
    auto *subWindow = new QMdiSubWindow(ui->mdiArea);
    subWindow->setWindowTitle(title);
    subWindow->setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));
    if (deleteOnClose)
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *page = makePage();
    subWindow->setWidget(page);
    new PageRevealer(subWindow);
    ui->mdiArea->addSubWindow(subWindow);
    subWindow->setWindowFlags(subWindow->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    subWindow->show();
    placeInsideArea(subWindow);
    insertSubWindowToActionHash(subWindow, name);

    // The sub-window is the context: the hook goes with it and never touches a window
    // that is gone. Every window is re-titled, so it is found again after a switch.
    QPointer<QWidget> guardedPage(page);
    connect(
        this, &MainWindow::sigLanguageChanged, subWindow,
        [subWindow, guardedPage, pageLanguage, titleSource] {
            if (pageLanguage && guardedPage)
                pageLanguage(guardedPage.data());
            subWindow->setWindowTitle(tr(titleSource));
        },
        languageConnection);
    return subWindow;
}

void MainWindow::ensureDictionaryFollowsLanguage()
{
    connect(this, &MainWindow::sigLanguageChanged, DictionaryWidget::instance(), &DictionaryWidget::changeList,
            Qt::UniqueConnection);
}

void MainWindow::on_actionAbout_triggered()
{
    openPageWindow(ui->actionAbout, QT_TR_NOOP("About"), [] { return new AboutWidget; }, false,
                   [](QWidget *page) { static_cast<AboutWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionAbout_DCF_triggered()
{
    openPageWindow(ui->actionAbout_DCF, QT_TR_NOOP("About"), [] { return new DcfAboutWidget; });
}

void MainWindow::on_actionChange_Dat_triggered()
{
    openPageWindow(ui->actionChange_Dat, QT_TR_NOOP("Change Dat"), [] { return ChangeDatWidget::instance(); },
                   false, [](QWidget *page) { static_cast<ChangeDatWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionObject_Dictionary_triggered()
{
    showDictionaryWidget(0, 0, QStringLiteral("MainWindow"));
}

void MainWindow::actionDigital_IN_triggered_slot()
{
    openPageWindow(ui->actionDigital_In, QT_TR_NOOP("Digital In"),
                   [] {
                       auto *page = new DigitalInWidget;
#ifdef VT_HAVE_COMMDIALOG
                       connect(CommDialog::instance(), &CommDialog::commSignal, page, &DigitalInWidget::dealConnect);
#endif
                       return page;
                   },
                   false,
                   [](QWidget *page) { static_cast<MyWidget *>(page)->changeLanguage(); });
}

void MainWindow::actionDigital_OUT_triggered_slot()
{
    openPageWindow(ui->actionDigital_Out, QT_TR_NOOP("Digital Out"),
                   [] {
                       auto *page = new DigitalOutWidget;
#ifdef VT_HAVE_COMMDIALOG
                       connect(CommDialog::instance(), &CommDialog::commSignal, page, &DigitalOutWidget::dealConnect);
#endif
                       return page;
                   },
                   true,
                   [](QWidget *page) { static_cast<DigitalOutWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionDCF_Converter_triggered()
{
    openPageWindow(ui->actionDCF_Converter, QT_TR_NOOP("DCF Generator"), [] { return new DCF_ConverterWidget; },
                   true);
}

void MainWindow::on_actionScope_triggered()
{
    QMdiSubWindow *window = openPageWindow(
        ui->actionScope, QT_TR_NOOP("Scope"),
        [this] {
            auto *scope = new ScopeWidget;
            connect(scope, &ScopeWidget::sigShowDictionary, this, &MainWindow::showDictionaryWidget);
#ifdef VT_HAVE_COMMDIALOG
            connect(CommDialog::instance(), &CommDialog::commSignal, scope, &ScopeWidget::dealConnect);
            connect(scope, &ScopeWidget::sigScopeFileOpen, CommDialog::instance(), &CommDialog::dealScopeFileOpen);
#endif
            return scope;
        },
        false, [](QWidget *page) { static_cast<ScopeWidget *>(page)->changeLanguage(); });
    if (window)
        ensureDictionaryFollowsLanguage();
}

void MainWindow::on_actionCommSetting_triggered()
{
    // The connection dialog follows a switch through the connection made at start.
    QMdiSubWindow *window = openPageWindow(ui->actionCommSetting, QT_TR_NOOP("Setting"), [] {
#ifdef VT_HAVE_COMMDIALOG
        return static_cast<QWidget *>(CommDialog::instance());
#else
        auto *page = new QWidget;
        PlaceholderPage::fill(page, "Setting");
        return page;
#endif
    });
    if (window) {
        window->setFixedSize(450, 200);
        placeInsideArea(window);
    }
}

template<typename PdoPage> void MainWindow::openPdoWindow(QAction *own, const char *titleSource)
{
    QMdiSubWindow *window = openPageWindow(
        own, titleSource,
        [] {
            auto *page = new PdoPage;
            const QList<SpecialistTable *> tables = page->template findChildren<SpecialistTable *>();
            for (SpecialistTable *table : tables)
                followClosedLink(table);
            return page;
        },
        false, nullptr, Qt::DirectConnection);
    if (window)
        connect(this, &MainWindow::sigLanguageChanged, static_cast<PdoPage *>(window->widget()),
                &PdoPage::sig_languageChanged);
}

void MainWindow::on_actionTPDO_triggered()
{
    openPdoWindow<TPDOWidget>(ui->actionTPDO, QT_TR_NOOP("TPDOSetting Specialist"));
}

void MainWindow::on_actionRPDO_triggered()
{
    openPdoWindow<RPDOWidget>(ui->actionRPDO, QT_TR_NOOP("RPDOSetting Specialist"));
}

void MainWindow::on_actionError_Display_triggered()
{
    openPageWindow(
        ui->actionError_Display, QT_TR_NOOP("Error Display"), [] { return new ErrorDisplayWidget; }, false,
        [](QWidget *page) { static_cast<ErrorDisplayWidget *>(page)->changeLanguage(); }, Qt::DirectConnection);
}

void MainWindow::on_actionError_History_triggered()
{
    openPageWindow(ui->actionError_History, QT_TR_NOOP("Error History"),
                   [] { return new ErrorHistorySpecialistTableView; });
}

void MainWindow::on_actionInit_Save_Reboot_triggered()
{
    openPageWindow(ui->actionInit_Save_Reboot, QT_TR_NOOP("Init Save Reboot"), [] { return new InitSaveRebootWidget; },
                   false, [](QWidget *page) { static_cast<InitSaveRebootWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionLoad_Firmware_triggered()
{
    QMdiSubWindow *window =
        openPageWindow(ui->actionLoad_Firmware, QT_TR_NOOP("Load Firmware"), [] { return new DownloadWidget; });
    if (window)
        connect(this, &MainWindow::sigLanguageChanged, static_cast<DownloadWidget *>(window->widget()),
                &MyWidget::sigLanguageChanged);
}

void MainWindow::on_actionModBusList_triggered()
{
    QMdiSubWindow *window = openPageWindow(ui->actionModBusList, QT_TR_NOOP("ModBus List"),
                                           [] { return new ModBusTable; }, false, [](QWidget *page) {
                                               auto *table = static_cast<ModBusTable *>(page);
                                               const int scroll = table->verticalScrollBar()->value();
                                               table->changeLanguage();
                                               QPointer<ModBusTable> guarded(table);
                                               QTimer::singleShot(0, table, [guarded, scroll] {
                                                   if (guarded)
                                                       guarded->verticalScrollBar()->setValue(scroll);
                                               });
                                           });
    if (window) {
        // Never taller than the area can show, or a scroll bar stays for good.
        const int height = qMin(632, ui->mdiArea->viewport()->height());
        window->setMaximumWidth(540);
        window->setMinimumSize(540, height);
        window->resize(540, height);
        placeInsideArea(window);
    }
}

void MainWindow::on_actionR_W_Driver_Configuration_triggered()
{
    const QObject *requester = sender();
    TransferSettingsWidget *page = TransferSettingsWidget::instance();
#ifdef VT_HAVE_COMMDIALOG
    // A closed link ends a transfer run (the pages do not know the connection dialog).
    connect(CommDialog::instance(), &CommDialog::commSignal, page, &TransferSettingsWidget::dealConnect,
            Qt::UniqueConnection);
#endif
    if (requester && requester == m_writeSettingsButton)
        page->setCurrentTabIndex(0);
    else if (requester && requester == m_readSettingsButton)
        page->setCurrentTabIndex(1);

    const QString title = tr("Transfer Settings");
    const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        if (window->windowTitle() != title)
            continue;
        window->showNormal();
        PageRevealer::revealPage(window);
        window->resize(780, 503);
        window->raise();
        return;
    }
    QMdiSubWindow *window = openPageWindow(
        ui->actionR_W_Driver_Configuration, QT_TR_NOOP("Transfer Settings"), [page] { return page; }, false,
        [](QWidget *widget) { static_cast<TransferSettingsWidget *>(widget)->changeLanguage(); },
        Qt::DirectConnection);
    if (window) {
        window->resize(780, 503);
        placeInsideArea(window);
    }
}

QList<QAction *> MainWindow::specialistActions() const
{
    return {
        ui->actionBasicOperationSpecialist,   ui->actionPositionLoopSpecialist,
        ui->actionVelocityLoopSpecialist,     ui->actionCurrentLoopSpecialist,
        ui->actionPulseModeSpecialist,        ui->actionAnalogVelocityModeSpecialist,
        ui->actionAnalogTorqueModeSpecialist, ui->actionDINPositionModeSpecialist,
        ui->actionDINVelocityModeSpecialist,  ui->actionHomingModeSpecialist,
        ui->actionAutoTuningSpecialist,       ui->actionAutoReverseSpecialist,
        ui->actionDriverConfigurationSpecialist, ui->actionMotorSettings,
        ui->actionECANSettings,               ui->actionF002Specialist,
        ui->actionF003Specialist,             ui->actionF004Specialist,
        ui->actionF005Specialist,
    };
}

void MainWindow::actionSpecialist_triggered_slot()
{
    qDebug() << "actionSpecialist_triggered_slot";
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString title = tr("%1 Specialist").arg(action->text());
    if (activateExistingSubWindow(title))
        return;

    ensureDictionaryFollowsLanguage();
    QMdiSubWindow *subWindow = newTableSubWindow();
    auto *table = new SpecialistTable(tableNameFromActionName(action->objectName()), subWindow);
    table->setWindowTitle(title);
    wrapTable(subWindow, table);
    connect(table->model(), &QAbstractItemModel::rowsInserted, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table->model(), &QAbstractItemModel::rowsRemoved, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table, &SpecialistTable::sigShowDictionary, this, &MainWindow::showDictionaryWidget);
    connect(this, &MainWindow::sigLanguageChanged, table, &SpecialistTable::changeLanguage, Qt::UniqueConnection);
    followClosedLink(table);

    subWindow->setWindowTitle(title);
    subWindow->setWindowFlags(subWindow->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    subWindow->show();
    insertSubWindowToActionHash(subWindow, action->objectName());
    resizeSubWindow(table);
    placeInsideArea(subWindow);

    // Re-titled while the window lives; the window is the context, so a closed table is
    // never touched and no hook is left behind.
    QPointer<QAction> guardedAction(action);
    connect(this, &MainWindow::sigLanguageChanged, subWindow, [this, subWindow, table, guardedAction] {
        if (!m_actionNameBySubWindow.contains(subWindow) || !guardedAction)
            return;
        const QString newTitle = tr("%1 Specialist").arg(guardedAction->text());
        subWindow->setWindowTitle(newTitle);
        table->setWindowTitle(newTitle);
    });
    // Activation takes the focus highlight off the table it leaves and puts the colouring
    // back on the table it reaches; a table that is neither keeps what it shows. (Every
    // table recoloured on every activation would cost each open table its rows again
    // with every window that opens.)
    connect(ui->mdiArea, &QMdiArea::subWindowActivated, table,
            [table, subWindow, wasActive = false](QMdiSubWindow *activated) mutable {
                const bool active = activated == subWindow;
                if (active || wasActive)
                    table->updateTableColor();
                wasActive = active;
            });
}

void MainWindow::on_actionDriver_Properties_triggered()
{
    const QString title = tr("Driver Properties");
    if (activateExistingSubWindow(title))
        return;
    const QString name = ui->actionDriver_Properties->objectName();
    QString tableName = name.mid(name.indexOf(QLatin1String("action")) + 6);
    tableName.remove(QLatin1Char('_'));

    QMdiSubWindow *subWindow = newTableSubWindow();
    auto *table = new SpecialistTable(tableName, subWindow);
    table->setWindowTitle(title);
    wrapTable(subWindow, table);
    connect(table->model(), &QAbstractItemModel::rowsInserted, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table->model(), &QAbstractItemModel::rowsRemoved, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table, &SpecialistTable::sigShowDictionary, this, &MainWindow::showDictionaryWidget);
    connect(this, &MainWindow::sigLanguageChanged, table, &SpecialistTable::changeLanguage, Qt::UniqueConnection);
    followClosedLink(table);
    subWindow->setWindowFlags(subWindow->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    resizeSubWindow(table);
    subWindow->show();
    placeInsideArea(subWindow);
    insertSubWindowToActionHash(subWindow, name);
    connect(
        this, &MainWindow::sigLanguageChanged, table,
        [table, subWindow] {
            table->setWindowTitle(tr("Driver Properties"));
            subWindow->setWindowTitle(tr("Driver Properties"));
        },
        Qt::DirectConnection);
}

QMdiSubWindow *MainWindow::newTableSubWindow()
{
    // Made and added to the area before the table, as the area makes the window it wraps a
    // page in: the table is built where it stays. Moved there afterwards, every field of
    // its rows would have its style and palette worked out again.
    auto *subWindow = new QMdiSubWindow(ui->mdiArea->viewport());
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    ui->mdiArea->addSubWindow(subWindow);
    return subWindow;
}

void MainWindow::wrapTable(QMdiSubWindow *subWindow, SpecialistTable *table)
{
    subWindow->setWidget(table);
    // The window shows its table's title.
    subWindow->setWindowTitle(table->windowTitle());
}

void MainWindow::resizeSubWindow(SpecialistTable *specialistTable)
{
    if (!specialistTable)
        return;
    auto *subWindow = qobject_cast<QMdiSubWindow *>(specialistTable->parentWidget());
    if (!subWindow)
        return;
    int width = 493;
    if (subWindow->windowTitle() == tr("Basic Operation Specialist"))
        width = 533;
    else if (subWindow->windowTitle() == tr("Driver Properties"))
        width = 580;
    const int rows = specialistTable->model() ? specialistTable->model()->rowCount() : 0;
    const int height = 23 * qMin(rows, 27) + 83;
    specialistTable->resize(width, height);
    subWindow->resize(width, height);
}

void MainWindow::showDictionaryWidget(uint od, int lineNum, QString strODWindowName)
{
    DictionaryWidget *dictionary = DictionaryWidget::instance();
    dictionary->m_strODWindowName = strODWindowName;
    dictionary->m_lineNum = lineNum;
    dictionary->m_od = od;
    dictionary->showCurrentOD();

    QMdiSubWindow *window = openPageWindow(ui->actionObject_Dictionary, QT_TR_NOOP("Object Dictionary"),
                                           [dictionary] { return dictionary; });
    if (!window)
        return;
    ensureDictionaryFollowsLanguage();
    connect(dictionary, &DictionaryWidget::sigAddOD, window, [this, window] { returnToODWindow(window); });
}

void MainWindow::returnToODWindow(QMdiSubWindow *dictionaryWindow)
{
    if (dictionaryWindow)
        dictionaryWindow->close();
    const QString wanted = DictionaryWidget::instance()->m_strODWindowName;
    const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows) {
        if (window->windowTitle() == wanted) {
            ui->mdiArea->setActiveSubWindow(window);
            return;
        }
    }
}

void MainWindow::changeDat(QString strDatFilePath)
{
    qDebug() << "Change Dat File:" << strDatFilePath;
    Global *g = Global::instance();
    QString previous;
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        previous = g->m_datFilePath;
        g->m_datFilePath = strDatFilePath;
    }
    if (!g->loadDatabase()) {
        // The dictionary in use stays, and so does its path; the load stopped supervision.
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_datFilePath = previous;
        }
        g->startConnectCheck();
        return;
    }
    DictionaryWidget::instance()->initTableViewOD();
    if (g->m_connectionState == Opened)
        g->updateFormulaODValue();
}

void MainWindow::openErrorCodeFile()
{
    const QString path = QStringLiteral("./sys/Errors.xls");
    if (QFileInfo::exists(path)) {
        const QString document = QFileInfo(path).absoluteFilePath();
        if (!Desktop::openUrl(QUrl::fromLocalFile(document)))
            Prompt::warning(this, tr("Warning"),
                            tr("The error code document %1 could not be opened: the desktop has no program to "
                               "show it.")
                                .arg(QDir::toNativeSeparators(document)),
                            QMessageBox::Ok);
    } else
        Prompt::warning(this, tr("Warning"), tr("The error code document %1 is missing.").arg(path),
                        QMessageBox::Ok);
}

void MainWindow::on_actionNew_triggered()
{
    const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *window : windows)
        window->close();
}

void MainWindow::on_actionCheck_Update_triggered()
{
    QPointer<UpdaterDialog> dialog = new UpdaterDialog(nullptr);
    dialog->checkForUpdates();
    if (dialog && dialog->isHidden())
        dialog->exec();
    delete dialog.data();
}
