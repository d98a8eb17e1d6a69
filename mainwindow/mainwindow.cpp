#include "mainwindow/mainwindow.h"
#include "ui_mainwindow.h"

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
#include <QtMath>

#include <mutex>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");

constexpr uint kSoftwareVersionOD = 0x100A00;
constexpr uint kErrorWord1OD = 0x260100;
constexpr uint kErrorWord2OD = 0x260200;
constexpr uint kMaskWord1OD = 0x260501;
constexpr uint kMaskWord2OD = 0x260504;
constexpr uint kWarningWordOD = 0x268000;
constexpr uint kWorkModeOD = 0x606100;
// The error words read 0x0FFFFFFF until the drive has answered for them.
constexpr uint kErrorWordUnread = 0x0FFFFFFF;

// A value text as a 32-bit word; 0 when it is not a decimal number. A dictionary that
// types the word as signed renders its top bit as a negative number: the bits count.
uint toWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const uint value = trimmed.toUInt(&ok, 10);
    if (ok)
        return value;
    const int signedValue = trimmed.toInt(&ok, 10);
    return ok ? uint(signedValue) : 0;
}

// The user copies of parameter tables are "<table name>.ini": only those are the
// program's own files in the folder.
void removeTableCopies(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList copies = dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &copy : copies)
        QFile::remove(copy.absoluteFilePath());
}

} // namespace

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
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListA.append(m_errorODList);
        g->m_pollListA.append(m_statusODList);
        g->m_pollListB.append(versionODs());
    }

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
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        QList<uint> listA = g->m_pollListA;
        MyList::removeList(listA, m_errorODList + m_statusODList);
        g->m_pollListA = listA;
        QList<uint> listB = g->m_pollListB;
        MyList::removeList(listB, versionODs());
        g->m_pollListB = listB;
        g->m_pollIndexA = 0;
        g->m_pollIndexB = 0;
    }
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

    // A dictionary switch, by the user or by the drive's software version, reloads once.
    connect(ChangeDatWidget::instance(), &ChangeDatWidget::sigChangeDat, this, &MainWindow::changeDat,
            Qt::UniqueConnection);
}

// ---- status strip -------------------------------------------------------------------

void MainWindow::registerOD()
{
    m_observer.registerOD(0x604100, ui->lineEditStatusWord, ui->comboBoxStatusWord);
    m_observer.registerOD(0x606300, ui->lineEditPosActual, ui->comboBoxPosActual);
    m_observer.registerOD(0x606C00, ui->lineEditSpeedReal, ui->comboBoxSpeedReal);
    m_observer.registerOD(0x607800, ui->lineEdit_I_q, ui->comboBox_I_q);
}

void MainWindow::initStatusBar()
{
    m_connectButton = new QToolButton;
    m_connectButton->setIcon(QIcon(QStringLiteral(":/Pictures/usb_blue.png")));
    ui->toolBar->insertWidget(ui->actionScope, m_connectButton);
    m_connectButton->setToolTip(tr("Disconnected"));
    connect(m_connectButton, &QToolButton::clicked, this, [this] { emit sigConnectClicked(); });

    m_writeSettingsButton = new QToolButton;
    m_writeSettingsButton->setIcon(QIcon(QStringLiteral(":/Pictures/in.png")));
    ui->toolBar->insertWidget(ui->actionObject_Dictionary, m_writeSettingsButton);
    connect(m_writeSettingsButton, &QToolButton::clicked, this,
            &MainWindow::on_actionR_W_Driver_Configuration_triggered);

    m_readSettingsButton = new QToolButton;
    m_readSettingsButton->setIcon(QIcon(QStringLiteral(":/Pictures/out2.png")));
    ui->toolBar->insertWidget(ui->actionObject_Dictionary, m_readSettingsButton);
    connect(m_readSettingsButton, &QToolButton::clicked, this,
            &MainWindow::on_actionR_W_Driver_Configuration_triggered);

    // The table copies of an earlier run are not wanted.
    const QString temporary = AppPaths::temporaryDir();
    if (!QDir(temporary).exists())
        QDir().mkpath(temporary);
    else
        removeTableCopies(temporary);

    retranslateTransferButtons();

    m_connectionLabel = new QLabel;
    ui->statusBar->addPermanentWidget(m_connectionLabel, 0);
    m_connectionLabel->setStyleSheet(QStringLiteral("QLabel{margin-right: 30px;}"));
    connect(m_connectionLabel, &QLabel::linkActivated, this, [this] { on_actionCommSetting_triggered(); });
    updateStatusBar();

    ui->toolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    // The stored developer mode.
    const int devMode = MyIniFile::readValue(kSysIni, QStringLiteral("/sys/dev_mode")).toInt();
    emit SwitchModePasswordDialog::instance()->sigSwichMode(devMode != 0);
}

void MainWindow::updateStatusBar()
{
    Global *g = Global::instance();
    const QString stateText = g->connectionStateText();
    QString typeText = MyIniFile::readValue(kSysIni, QStringLiteral("/sys/connection_type"));
    if (typeText.isEmpty())
        typeText = QStringLiteral("0");
    const uint type = typeText.toUInt();
    g->m_connectionType = int(type);

    QString text;
    switch (type) {
    case RS232:
        text = tr("Current Connection: RS232 ") + stateText;
        break;
    case RS485:
        text = tr("Current Connection: RS485 ") + stateText;
        break;
    case PeakCAN:
        text = tr("Current Connection: PeakCAN ") + stateText;
        break;
    case ChuangxinCAN:
        text = tr("Current Connection: ChuangXinCAN ") + stateText;
        break;
    case ZlgCAN:
        text = tr("Current Connection: ZlgCAN ") + stateText;
        break;
    default:
        break;
    }
    m_connectionLabel->setText(tr("<a href='#'>%1</a>").arg(text));
}

void MainWindow::updateConnectionState()
{
    Global *g = Global::instance();
    switch (g->m_connectionState.load()) {
    case Opened:
        if (!g->m_hasError)
            setErrorLamp(QStringLiteral("gray"));
        m_connectButton->setStyleSheet(QStringLiteral("background:#20E040;"));
        m_connectButton->setToolTip(tr("Connected"));
        break;
    case Closed:
        m_connectButton->setStyleSheet(QString());
        m_connectButton->setToolTip(tr("Disconnected"));
        break;
    case Offline:
        m_connectButton->setStyleSheet(QStringLiteral("background:#E02040;"));
        m_connectButton->setToolTip(tr("Disconnected"));
        on_actionCommSetting_triggered();
        break;
    default:
        break;
    }
    updateStatusBar();
}

void MainWindow::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    // The values judged here are atomics of Global and the dictionary reload takes the
    // lock itself, so no lock is held across this handler.
    Global *g = Global::instance();
    switch (od) {
    case kSoftwareVersionOD: {
        if (!isReadSuccess || g->m_versionChecked)
            return;
        g->m_versionChecked = true;
        if (g->m_datChosenByUser)
            return;
        qDebug() << "Software Version:" << strData;
        const QString wanted = strData.contains(QLatin1String("RX1Y8")) ? QStringLiteral("./vorin_RX1Y8.dat3")
                                                                          : QStringLiteral("./vorin.dat3");
        QString current;
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            current = g->m_datFilePath;
        }
        if (wanted == current)
            return;
        if (!QFileInfo::exists(wanted)) {
            qDebug() << "Software Version:" << strData << "- no dictionary file" << wanted << ", keeping" << current;
            return;
        }
        qDebug() << "Software Version:" << strData;
        ChangeDatWidget *chooser = ChangeDatWidget::instance();
        // Reaches changeDat through the one connection made at construction; the chooser
        // is told afterwards, when the new file is the one in use.
        emit chooser->sigChangeDat(wanted);
        chooser->changeDat(wanted);
        return;
    }
    case kMaskWord1OD:
        if (isReadSuccess)
            g->m_maskWord1 = toWord(strData);
        return;
    case kMaskWord2OD:
        if (isReadSuccess)
            g->m_maskWord2 = toWord(strData);
        return;
    case kErrorWord1OD:
    case kErrorWord2OD:
        if (isReadSuccess)
            updateErrorState(od, strData);
        return;
    case kWarningWordOD: {
        if (!isReadSuccess)
            return;
        const uint warning = toWord(strData);
        ui->pushButtonWarningWord->setText(warning == 0 ? tr("No Warning") : tr("Warning %1").arg(strData));
        return;
    }
    case kWorkModeOD:
        ui->pushButtonWorkMode->setText(tr("Work Mode %1").arg(strData));
        return;
    default:
        return;
    }
}

void MainWindow::updateErrorState(uint od, QString strData)
{
    Global *g = Global::instance();
    if (od == kErrorWord1OD)
        g->m_errorWord1 = toWord(strData);
    else
        g->m_errorWord2 = toWord(strData);
    const uint word1 = g->m_errorWord1;
    const uint word2 = g->m_errorWord2;
    if (word1 == kErrorWordUnread || word2 == kErrorWordUnread)
        return;
    g->m_hasError = (word1 | word2) != 0;
    setErrorLamp(g->m_hasError ? QStringLiteral("red") : QStringLiteral("green"));
}

void MainWindow::setErrorLamp(const QString &look)
{
    // Every reading of an error word judges the lamp: only a change of look repaints,
    // and the three pictures are decoded once.
    if (look == m_errorLamp)
        return;
    auto found = m_lampIcons.find(look);
    if (found == m_lampIcons.end())
        found = m_lampIcons.insert(look, QIcon(QStringLiteral(":/Pictures/%1.png").arg(look)));
    m_errorLamp = look;
    ui->actionError_Display->setIcon(found.value());
}

// ---- language and developer mode ------------------------------------------------------

void MainWindow::initTranslators()
{
    // Owned by the window: they leave the application with it.
    m_appTranslator = new QTranslator(this);
    m_qtTranslator = new QTranslator(this);
    m_widgetsTranslator = new QTranslator(this);
    QCoreApplication::installTranslator(m_appTranslator);
    QCoreApplication::installTranslator(m_qtTranslator);
    QCoreApplication::installTranslator(m_widgetsTranslator);
    setLanguage(MyIniFile::readValue(kSysIni, QStringLiteral("/sys/language")).toInt());
}

void MainWindow::setLanguage(int language)
{
    MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/language"), QString::number(language));
    Global::instance()->m_language = language;
    const bool english = language != 0;
    m_widgetsTranslator->load(english ? QStringLiteral(":/widgets_zh_en.qm") : QStringLiteral(":/widgets_zh_cn.qm"));
    m_qtTranslator->load(english ? QStringLiteral(":/qt_zh_EN.qm") : QStringLiteral(":/qt_zh_CN.qm"));
    m_appTranslator->load(english ? QStringLiteral(":/VorinTune3_EN.qm") : QStringLiteral(":/VorinTune3_CN.qm"));
    ui->retranslateUi(this);
    // The form's texts name normal mode; the entry shows the mode the program is in.
    applyModeTexts(Global::instance()->m_isDevMode);
    emit sigLanguageChanged();
    ui->actionChinese->setText(english ? QStringLiteral("中文") : QStringLiteral("*中文"));
    ui->actionEnglish->setText(english ? QStringLiteral("*English") : QStringLiteral("English"));
}

void MainWindow::on_actionChinese_triggered()
{
    if (Global::instance()->m_language == 0)
        return;
    setLanguage(0);
    retranslateTransferButtons();
}

void MainWindow::on_actionEnglish_triggered()
{
    if (Global::instance()->m_language == 1)
        return;
    setLanguage(1);
    retranslateTransferButtons();
}

void MainWindow::retranslateTransferButtons()
{
    m_writeSettingsButton->setToolTip(tr("Write Settings to Driver"));
    m_readSettingsButton->setToolTip(tr("Read Settings from Driver"));
}

void MainWindow::switchMode(bool isDevMode)
{
    Global::instance()->m_isDevMode = isDevMode;
    applyModeTexts(isDevMode);
    MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/dev_mode"), isDevMode ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainWindow::applyModeTexts(bool isDevMode)
{
    if (isDevMode) {
        ui->actionSwitchMode->setText(tr("Normal Mode"));
        ui->actionSwitchMode->setToolTip(tr("Switch to Normal Mode"));
    } else {
        ui->actionSwitchMode->setText(tr("Dev Mode"));
        ui->actionSwitchMode->setToolTip(tr("Switch to Develop Mode"));
    }
}

void MainWindow::on_actionSwitchMode_triggered()
{
    // Leaving developer mode needs no code; entering it asks for the access code.
    SwitchModePasswordDialog *password = SwitchModePasswordDialog::instance();
    if (Global::instance()->m_isDevMode)
        emit password->sigSwichMode(false);
    else
        password->exec();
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

// ---- sub-windows ------------------------------------------------------------------

QString MainWindow::requestName() const
{
    // A call without a sender (a direct call) registers under an empty name.
    const QObject *requester = sender();
    return requester ? requester->objectName() : QString();
}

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
        ui->mdiArea->setActiveSubWindow(window);
        return true;
    }
    return false;
}

QMdiSubWindow *MainWindow::openPageWindow(const char *titleSource, const std::function<QWidget *()> &makePage,
                                          bool deleteOnClose, const std::function<void(QWidget *)> &pageLanguage,
                                          Qt::ConnectionType languageConnection)
{
    const QString title = tr(titleSource);
    if (activateExistingSubWindow(title))
        return nullptr;
    const QString name = requestName();
    auto *subWindow = new QMdiSubWindow(ui->mdiArea);
    subWindow->setWindowTitle(title);
    subWindow->setWindowIcon(QIcon(QStringLiteral(":/Pictures/rezadidiv.ico")));
    if (deleteOnClose)
        subWindow->setAttribute(Qt::WA_DeleteOnClose);
    QWidget *page = makePage();
    subWindow->setWidget(page);
    ui->mdiArea->addSubWindow(subWindow);
    subWindow->setWindowFlags(subWindow->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    subWindow->show();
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
    openPageWindow(QT_TR_NOOP("About"), [] { return new AboutWidget; }, false,
                   [](QWidget *page) { static_cast<AboutWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionAbout_DCF_triggered()
{
    openPageWindow(QT_TR_NOOP("About"), [] { return new DcfAboutWidget; });
}

void MainWindow::on_actionChange_Dat_triggered()
{
    openPageWindow(QT_TR_NOOP("Change Dat"), [] { return ChangeDatWidget::instance(); }, false,
                   [](QWidget *page) { static_cast<ChangeDatWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionObject_Dictionary_triggered()
{
    showDictionaryWidget(0, 0, QStringLiteral("MainWindow"));
}

void MainWindow::actionDigital_IN_triggered_slot()
{
    openPageWindow(QT_TR_NOOP("Digital In"), [] { return new DigitalInWidget; }, false,
                   [](QWidget *page) { static_cast<MyWidget *>(page)->changeLanguage(); });
}

void MainWindow::actionDigital_OUT_triggered_slot()
{
    openPageWindow(QT_TR_NOOP("Digital Out"), [] { return new DigitalOutWidget; }, true,
                   [](QWidget *page) { static_cast<DigitalOutWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionDCF_Converter_triggered()
{
    openPageWindow(QT_TR_NOOP("DCF Generator"), [] { return new DCF_ConverterWidget; }, true);
}

void MainWindow::on_actionScope_triggered()
{
    QMdiSubWindow *window = openPageWindow(
        QT_TR_NOOP("Scope"),
        [this] {
            auto *scope = new ScopeWidget;
            connect(scope, &ScopeWidget::sigShowDictionary, this, &MainWindow::showDictionaryWidget);
#ifdef VT_HAVE_COMMDIALOG
            connect(CommDialog::instance(), &CommDialog::commSignal, scope, &ScopeWidget::dealConnect);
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
    QMdiSubWindow *window = openPageWindow(QT_TR_NOOP("Setting"), [] {
#ifdef VT_HAVE_COMMDIALOG
        return static_cast<QWidget *>(CommDialog::instance());
#else
        auto *page = new QWidget;
        PlaceholderPage::fill(page, "Setting");
        return page;
#endif
    });
    if (window)
        window->setFixedSize(450, 200);
}

template<typename PdoPage> void MainWindow::openPdoWindow(const char *titleSource)
{
    QMdiSubWindow *window = openPageWindow(titleSource, [] { return new PdoPage; }, false, nullptr,
                                           Qt::DirectConnection);
    if (window)
        connect(this, &MainWindow::sigLanguageChanged, static_cast<PdoPage *>(window->widget()),
                &PdoPage::sig_languageChanged);
}

void MainWindow::on_actionTPDO_triggered() { openPdoWindow<TPDOWidget>(QT_TR_NOOP("TPDOSetting Specialist")); }

void MainWindow::on_actionRPDO_triggered() { openPdoWindow<RPDOWidget>(QT_TR_NOOP("RPDOSetting Specialist")); }

void MainWindow::on_actionError_Display_triggered()
{
    openPageWindow(
        QT_TR_NOOP("Error Display"), [] { return new ErrorDisplayWidget; }, false,
        [](QWidget *page) { static_cast<ErrorDisplayWidget *>(page)->changeLanguage(); }, Qt::DirectConnection);
}

void MainWindow::on_actionError_History_triggered()
{
    openPageWindow(QT_TR_NOOP("Error History"), [] { return new ErrorHistorySpecialistTableView; });
}

void MainWindow::on_actionInit_Save_Reboot_triggered()
{
    openPageWindow(QT_TR_NOOP("Init Save Reboot"), [] { return new InitSaveRebootWidget; }, false,
                   [](QWidget *page) { static_cast<InitSaveRebootWidget *>(page)->changeLanguage(); });
}

void MainWindow::on_actionLoad_Firmware_triggered()
{
    QMdiSubWindow *window = openPageWindow(QT_TR_NOOP("Load Firmware"), [] { return new DownloadWidget; });
    if (window)
        connect(this, &MainWindow::sigLanguageChanged, static_cast<DownloadWidget *>(window->widget()),
                &MyWidget::sigLanguageChanged);
}

void MainWindow::on_actionModBusList_triggered()
{
    QMdiSubWindow *window = openPageWindow(QT_TR_NOOP("ModBus List"), [] { return new ModBusTable; }, false,
                                           [](QWidget *page) {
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
        window->setMaximumWidth(540);
        window->setMinimumSize(540, 632);
        window->resize(540, 632);
    }
}

void MainWindow::on_actionR_W_Driver_Configuration_triggered()
{
    const QObject *requester = sender();
    TransferSettingsWidget *page = TransferSettingsWidget::instance();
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
        window->resize(780, 503);
        window->raise();
        return;
    }
    QMdiSubWindow *window = openPageWindow(
        QT_TR_NOOP("Transfer Settings"), [page] { return page; }, false,
        [](QWidget *widget) { static_cast<TransferSettingsWidget *>(widget)->changeLanguage(); },
        Qt::DirectConnection);
    if (window)
        window->resize(780, 503);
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
    auto *table = new SpecialistTable(tableNameFromActionName(action->objectName()), this);
    QMdiSubWindow *subWindow = ui->mdiArea->addSubWindow(table);
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    table->setWindowTitle(title);
    connect(table->model(), &QAbstractItemModel::rowsInserted, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table->model(), &QAbstractItemModel::rowsRemoved, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table, &SpecialistTable::sigShowDictionary, this, &MainWindow::showDictionaryWidget);
    connect(this, &MainWindow::sigLanguageChanged, table, &SpecialistTable::changeLanguage, Qt::UniqueConnection);

    subWindow->setWindowTitle(title);
    subWindow->setWindowFlags(subWindow->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    subWindow->show();
    insertSubWindowToActionHash(subWindow, action->objectName());
    resizeSubWindow(table);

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
    connect(ui->mdiArea, &QMdiArea::subWindowActivated, table, &SpecialistTable::updateTableColor);
}

void MainWindow::on_actionDriver_Properties_triggered()
{
    const QString title = tr("Driver Properties");
    if (activateExistingSubWindow(title))
        return;
    const QString name = requestName();
    QString tableName = QStringLiteral("Driver_Properties");
    if (name.contains(QLatin1String("action")))
        tableName = name.mid(name.indexOf(QLatin1String("action")) + 6);
    tableName.remove(QLatin1Char('_'));

    auto *table = new SpecialistTable(tableName);
    table->setWindowTitle(title);
    QMdiSubWindow *subWindow = ui->mdiArea->addSubWindow(table);
    subWindow->setAttribute(Qt::WA_DeleteOnClose);
    connect(table->model(), &QAbstractItemModel::rowsInserted, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table->model(), &QAbstractItemModel::rowsRemoved, table, [this, table] { resizeSubWindow(table); },
            Qt::DirectConnection);
    connect(table, &SpecialistTable::sigShowDictionary, this, &MainWindow::showDictionaryWidget);
    connect(this, &MainWindow::sigLanguageChanged, table, &SpecialistTable::changeLanguage, Qt::UniqueConnection);
    subWindow->setWindowFlags(subWindow->windowFlags() & ~Qt::WindowMaximizeButtonHint);
    resizeSubWindow(table);
    subWindow->show();
    insertSubWindowToActionHash(subWindow, name);
    connect(
        this, &MainWindow::sigLanguageChanged, table,
        [table, subWindow] {
            table->setWindowTitle(tr("Driver Properties"));
            subWindow->setWindowTitle(tr("Driver Properties"));
        },
        Qt::DirectConnection);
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

    QMdiSubWindow *window = openPageWindow(QT_TR_NOOP("Object Dictionary"), [dictionary] { return dictionary; });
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
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_datFilePath = strDatFilePath;
    }
    g->loadDatabase();
    DictionaryWidget::instance()->initTableViewOD();
    if (g->m_connectionState == Opened)
        g->updateFormulaODValue();
}

void MainWindow::openErrorCodeFile()
{
    const QString path = QStringLiteral("./sys/Errors.xls");
    if (QFileInfo::exists(path))
        Desktop::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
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
    return user.value(kLastWorkspaceKey, QDir::homePath()).toString();
}

QList<QAction *> MainWindow::workspaceActions() const
{
    // The actions a workspace may name: those that open a window, nothing else.
    QList<QAction *> actions = specialistActions();
    actions << ui->actionAbout << ui->actionAbout_DCF << ui->actionChange_Dat << ui->actionObject_Dictionary
            << ui->actionDigital_In << ui->actionDigital_Out << ui->actionDCF_Converter << ui->actionScope
            << ui->actionTPDO << ui->actionRPDO << ui->actionError_Display << ui->actionError_History
            << ui->actionInit_Save_Reboot << ui->actionLoad_Firmware << ui->actionDriver_Properties
            << ui->actionModBusList << ui->actionR_W_Driver_Configuration;
    return actions;
}

QStringList MainWindow::workspaceTableNames() const
{
    QStringList names;
    for (QAction *action : specialistActions())
        names << tableNameFromActionName(action->objectName()).remove(QLatin1Char('_'));
    names << QStringLiteral("DriverProperties");
    return names;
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
    const QString path = Prompt::getSaveFileName(this, tr("Save"), lastWorkspaceFolder(), tr("VP Files (*.vp)"));
    if (path.isEmpty())
        return;
    QSettings().setValue(kLastWorkspaceKey, path);

    bool saved = false;
    {
        QSettings store(path, QSettings::IniFormat);
        store.clear();
        store.beginGroup(QStringLiteral("MainWindow"));
        store.setValue(QStringLiteral("geometry"), geometry());
        store.setValue(QStringLiteral("isMaximized"), isMaximized());
        store.endGroup();

        const QList<QMdiSubWindow *> windows = ui->mdiArea->subWindowList(QMdiArea::CreationOrder);
        for (QMdiSubWindow *subWindow : windows) {
            const QString name = getActionNameBySubWindow(subWindow);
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
        saved = store.status() == QSettings::NoError;
    }
    if (saved)
        Prompt::information(this, tr("Save"), tr("Save Successfully!"), QMessageBox::Ok);
    else
        Prompt::warning(this, tr("Error"), tr("Failed to save vp file!"), QMessageBox::Ok);
}

void MainWindow::on_actionOpen_triggered()
{
    const QString path = Prompt::getOpenFileName(this, tr("Open"), lastWorkspaceFolder(), tr("VP Files (*.vp)"));
    if (path.isEmpty())
        return;
    on_actionNew_triggered();
    // Windows that delete themselves on close go now, before any of them is asked for again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QSettings().setValue(kLastWorkspaceKey, path);

    QSettings store(path, QSettings::IniFormat);
    if (!QFileInfo(path).isFile() || !QFileInfo(path).isReadable() || store.status() != QSettings::NoError) {
        Prompt::warning(this, tr("Error"), tr("Failed to open the VP file."), QMessageBox::Ok);
        return;
    }

    const QStringList groups = store.childGroups();
    if (groups.contains(QStringLiteral("MainWindow"))) {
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
    }

    // Table copies first, whatever order the file lists its groups in: every table
    // finds its rows when its window is built.
    const QStringList tableNames = workspaceTableNames();
    const QString copyFolder = AppPaths::temporaryDir();
    for (const QString &group : groups) {
        if (!group.contains(QLatin1String("Table")))
            continue;
        const QString base = QString(group).remove(QStringLiteral("Table"));
        if (!tableNames.contains(base)) {
            qWarning() << "Skipped unknown table in workspace:" << group;
            continue;
        }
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
    }

    const QList<QAction *> allowed = workspaceActions();
    QList<QPointer<QMdiSubWindow>> maximizedWindows;
    for (const QString &group : groups) {
        if (group.contains(QLatin1String("Table")) || !group.contains(QLatin1String("action")))
            continue;
        auto *action = findChild<QAction *>(group);
        if (!action) {
            qWarning() << "Failed to find action with name:" << group;
            continue;
        }
        if (!allowed.contains(action)) {
            qWarning() << "Skipped action that opens no window:" << group;
            continue;
        }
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
    }
    // Maximised last: the area gives a maximised window's state to each window opened
    // after it, so one maximised early would end up normal.
    for (const QPointer<QMdiSubWindow> &subWindow : qAsConst(maximizedWindows)) {
        if (subWindow)
            subWindow->showMaximized();
    }
    Prompt::information(this, tr("Open"), tr("Open Successfully!"), QMessageBox::Ok);
}
