#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"
#include "mainwindow/mainwindow_p.h"

#include "core/apppaths.h"
#include "core/desktop.h"
#include "core/global.h"
#include "core/myinifile.h"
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
#include <QtMath>

#include <mutex>

using namespace MainWindowPrivate;


QList<uint> MainWindow::statusODs()
{
    return {0x604100, 0x606300, 0x606C00, 0x607800};
}

QList<uint> MainWindow::errorODs()
{
    return {kErrorWord1OD, kErrorWord2OD, kMaskWord1OD, kMaskWord2OD};
}

QList<uint> MainWindow::versionODs()
{
    return {0x60F91A, kSoftwareVersionOD};
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui_MainWindow)
{
    ui->setupUi(this);
    qDebug() << "MainWindow" << QThread::currentThreadId();

    // The program's icon, also of the sub-windows that have none of their own.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));
    QCoreApplication::setOrganizationName(QStringLiteral("MyOrganization"));
    QCoreApplication::setApplicationName(QStringLiteral("MyApplication"));

    initTranslators();

    m_drivePixmap.load(QStringLiteral(":/Pictures/RX8.png"));

    // The automatic update check at every start.
    m_startupUpdater = new UpdaterDialog(nullptr);
    m_startupUpdater->checkForUpdates();

    m_statusODList = statusODs();
    m_errorODList = errorODs();
    Global *g = Global::instance();
    // Held like any window's runs, so a window holding some of these objects too
    // never takes them out of the lists.
    g->appendPollRun(Global::ListA, m_errorODList + m_statusODList, this);
    g->appendPollRun(Global::ListB, versionODs(), this);

    registerOD();
    showMaximized();

    ui->pushButtonWorkMode->hide();
    ui->pushButtonWarningWord->hide();
    ui->actionDCF_Converter->setVisible(false);

    // The Setting window is known by this name; the by-name wiring of the form is done.
    ui->actionCommSetting->setObjectName(QStringLiteral("CommSetting"));
    if (QWidget *button = ui->toolBar->widgetForAction(ui->actionCommSetting))
        button->setObjectName(QStringLiteral("CommSetting"));

    initConnections();
    initStatusBar();

    ui->actionHomingDefinitionSpecialist->setVisible(false);
    ui->actionPositionTableModeSpecialist->setVisible(false);
}

MainWindow::~MainWindow()
{
    // The sub-windows go first, while the registry they leave still exists. Windows that
    // closed and wait for their deletion go with the area later: they leave the registry
    // alone then.
    const QList<QMdiSubWindow *> all = ui->mdiArea->findChildren<QMdiSubWindow *>();
    for (QMdiSubWindow *window : all)
        disconnect(window, &QObject::destroyed, this, &MainWindow::removeSubWindowFromActionHash);
    const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList();
    qDeleteAll(windows);

    // The objects this window kept in the poll lists leave with it.
    Global *g = Global::instance();
    g->removePollRun(Global::ListA, m_errorODList + m_statusODList, this);
    g->removePollRun(Global::ListB, versionODs(), this);
    g->m_pollIndexA = 0;
    g->m_pollIndexB = 0;
    delete m_startupUpdater.data();
    delete ui;
    ui = nullptr;
}

void MainWindow::initConnections()
{
#ifdef VT_HAVE_COMMDIALOG
    CommDialog *comm = CommDialog::instance();
    connect(this, &MainWindow::sigLanguageChanged, comm, &CommDialog::changeLanguage);
    connect(comm, &CommDialog::commSignal, this, &MainWindow::updateConnectionState);
    connect(this, &MainWindow::sigConnectClicked, comm, &CommDialog::dealConnect);
#endif

    // Every change of developer mode arrives through the password dialog's signal.
    SwitchModePasswordDialog *password = SwitchModePasswordDialog::instance();
    connect(password, &SwitchModePasswordDialog::sigSwichMode, this, &MainWindow::switchMode);
#ifdef VT_HAVE_COMMDIALOG
    connect(password, &SwitchModePasswordDialog::sigSwichMode, comm, &CommDialog::switchMode, Qt::UniqueConnection);
#endif

    for (QAction *action : specialistActions())
        connect(action, &QAction::triggered, this, &MainWindow::actionSpecialist_triggered_slot);

    // Both are hidden; a workspace file that names them opens nothing.
    connect(ui->actionHomingDefinitionSpecialist, &QAction::triggered, this, [] {});
    connect(ui->actionPositionTableModeSpecialist, &QAction::triggered, this, [] {});

    connect(ui->actionDigital_In, &QAction::triggered, this, &MainWindow::actionDigital_IN_triggered_slot);
    connect(ui->actionDigital_Out, &QAction::triggered, this, &MainWindow::actionDigital_OUT_triggered_slot);

    // The third argument lets the strip keep its last values when a read was refused.
    connect(MySubject::instance(), &MySubject::updateData, this, &MainWindow::dealReceiveData);

    connect(ui->actionErrorCode, &QAction::triggered, this, [this] { openErrorCodeFile(); });
    connect(this, &MainWindow::sigLanguageChanged, Global::instance(), &Global::loadDigitIOSettings);
    connect(this, &MainWindow::sigLanguageChanged, this, &MainWindow::updateStatusBar);

    // Unit formulas of a dictionary refused when it was loaded: told once.
    connect(
        Global::instance(), &Global::sigFormulaRefused, this,
        [this](uint, const QString &, const QString &text) { Prompt::warning(this, tr("Warning"), text); },
        Qt::QueuedConnection);

    // A dictionary switch, by the user or by the drive's software version, reloads once.
    connect(ChangeDatWidget::instance(), &ChangeDatWidget::sigChangeDat, this, &MainWindow::changeDat,
            Qt::UniqueConnection);
}

// ---- painting, closing --------------------------------------------------------------

void MainWindow::paintEvent(QPaintEvent *event)
{
    // Painting never touches the response supervision: a window that keeps repainting
    // must not hide a lost link.
    QMainWindow::paintEvent(event);
    if (m_drivePixmap.isNull() || m_drivePixmap.width() <= 0 || m_drivePixmap.height() <= 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const QPoint topLeft = mapFromGlobal(ui->mdiArea->mapToGlobal(QPoint(0, 0)));
    const QRect area(topLeft, ui->mdiArea->geometry().size());
    painter.drawPixmap(drivePictureRect(m_drivePixmap.size(), area), m_drivePixmap);
}

QRect MainWindow::drivePictureRect(const QSize &picture, const QRect &area)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QRect();
    const int w = area.width();
    const int h = area.height();
    const double scale = qMin(double(w) / picture.width(), double(h) / picture.height());
    const int drawnWidth = qRound(picture.width() * scale);
    const int drawnHeight = qRound(picture.height() * scale);
    return QRect(area.left() + (w - drawnWidth) / 2, area.top() + (h - drawnHeight) / 2, drawnWidth, drawnHeight);
}

void MainWindow::moveEvent(QMoveEvent *event)
{
    QMainWindow::moveEvent(event);
    update();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // The supervision timer stays Global's: stopped here, deleted by Global at exit.
    Global::instance()->stopConnectCheck();
    removeTemporaryDir();
    QCoreApplication::exit(0);
}

void MainWindow::removeTemporaryDir()
{
    const QString temporary = AppPaths::temporaryDir();
    if (!QDir(temporary).exists())
        return;
    removeTableCopies(temporary);
    // Fails, and keeps the folder, when anything but the program's copies is left in it.
    QDir().rmdir(temporary);
}
