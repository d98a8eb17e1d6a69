/*
 * Builds the connection button, the connection label and the drive read-outs, and keeps them and
 * the error lamp in step with the link and the values received. initStatusBar must run before the
 * update methods, which use the widgets it creates. From then on updateConnectionState reacts to
 * the state held in Global, while dealReceiveData sorts incoming values by object number. Error
 * words go on to updateErrorState, which judges both together, and lamp changes from either path
 * end in setErrorLamp.
 */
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
#include "mainwindow/myreadouts.h"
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
#include <QLineEdit>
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

// ---- status strip -------------------------------------------------------------------

void MainWindow::registerOD()
{
    // These numbers equal kStatusWordOD, kPosActualOD, kSpeedRealOD and kCurrentIqOD. The same
    // line edits are added to m_readOuts in initStatusBar and the same numbers are passed over in
    // dealReceiveData, so a changed read-out has to be changed in all three places.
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
    // Both transfer buttons lead to one slot, which tells them apart by sender(): the write button
    // selects tab 0, the read button tab 1.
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

    // Needs both transfer buttons, which get their tool tips only here.
    retranslateTransferButtons();

    m_connectionLabel = new QLabel;
    ui->statusBar->addPermanentWidget(m_connectionLabel, 0);
    m_connectionLabel->setStyleSheet(QStringLiteral("QLabel{margin-right: 30px;}"));
    // Fires only because updateStatusBar wraps the text in an anchor; a plain text would not react
    // to a click.
    connect(m_connectionLabel, &QLabel::linkActivated, this, [this] { on_actionCommSetting_triggered(); });
    updateStatusBar();

    // Keeps the main window's own context menu, with which a user could hide the tool bar, from
    // opening here.
    ui->toolBar->setContextMenuPolicy(Qt::PreventContextMenu);

    // The stored developer mode.
    const int devMode = MyIniFile::readValue(kSysIni, QStringLiteral("/sys/dev_mode")).toInt();
    // Restores the mode without asking for the access code. switchMode stores 1 or 0; a missing or
    // unreadable entry becomes 0, normal mode.
    emit SwitchModePasswordDialog::instance()->sigSwichMode(devMode != 0);

    // Nothing is read yet.
    m_readOuts = new MyReadOuts(this);
    m_readOuts->add(kStatusWordOD, ui->lineEditStatusWord);
    m_readOuts->add(kPosActualOD, ui->lineEditPosActual);
    m_readOuts->add(kSpeedRealOD, ui->lineEditSpeedReal);
    m_readOuts->add(kCurrentIqOD, ui->lineEdit_I_q);
    m_readOuts->setCurrent(false);
}

void MainWindow::updateStatusBar()
{
    Global *g = Global::instance();
    const QString stateText = g->connectionStateText();
    QString typeText = MyIniFile::readValue(kSysIni, QStringLiteral("/sys/connection_type"));
    if (typeText.isEmpty())
        typeText = QStringLiteral("0");
    // A text that is not a number gives 0, the same as an empty entry. The result is also stored
    // in Global below, so this method does more than display.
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
    // An unknown type leaves the text empty, so the label shows no link to click.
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
        // A fresh link says nothing about errors yet, so the lamp turns gray, not green, until
        // updateErrorState has judged the words. With an error already noted it keeps its look.
        if (!g->m_hasError)
            setErrorLamp(QStringLiteral("gray"));
        m_connectButton->setStyleSheet(QStringLiteral("background:#20E040;"));
        m_connectButton->setToolTip(tr("Connected"));
        break;
    case Closed:
        // Without a link nothing shown is current: the lamp knows nothing and the
        // read-outs keep their last values only in a disabled look, until fresh values come.
        setErrorLamp(QStringLiteral("gray"));
        m_readOuts->setCurrent(false);
        m_connectButton->setStyleSheet(QString());
        m_connectButton->setToolTip(tr("Disconnected"));
        break;
    case Offline:
        setErrorLamp(QStringLiteral("gray"));
        m_readOuts->setCurrent(false);
        m_connectButton->setStyleSheet(QStringLiteral("background:#E02040;"));
        m_connectButton->setToolTip(tr("Disconnected"));
        // A lost link brings up the connection settings. Repeated calls do not pile up windows,
        // because openPageWindow activates one that is already open.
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
    case kStatusWordOD:
    case kPosActualOD:
    case kSpeedRealOD:
    case kCurrentIqOD:
        // The observer shows the value; the read-out's own relay makes it current again.
        return;
    case kSoftwareVersionOD: {
        // The dictionary is matched to the drive once: a failed read leaves the check open for the
        // next answer, and after a successful one later answers are ignored.
        if (!isReadSuccess || g->m_versionChecked)
            return;
        // Set before the test for a user's choice, so that choice uses up the check as well.
        g->m_versionChecked = true;
        if (g->m_datChosenByUser)
            return;
        qDebug() << "Software Version:" << strData;
        const QString wanted = strData.contains(QLatin1String("RX1Y8")) ? QStringLiteral("./vorin_RX1Y8.dat3")
                                                                          : QStringLiteral("./vorin.dat3");
        QString current;
        {
            // The path is a string shared under this lock, so it is copied. The block ends the
            // lock before the signal below leads to changeDat, which takes the same lock.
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
        // A failed read keeps the last word and leaves the lamp as it is.
        if (isReadSuccess)
            updateErrorState(od, strData);
        return;
    case kWarningWordOD: {
        if (!isReadSuccess)
            return;
        const uint warning = toWord(strData);
        // The parsed word only decides whether there is a warning; the button shows the text as
        // received.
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
    // Each call brings one word, so the other is taken from Global as it was last stored.
    const uint word1 = g->m_errorWord1;
    const uint word2 = g->m_errorWord2;
    // An unread word is not zero and would count as an error. With word 1 at 0 and word 2 still
    // unread the lamp stays as it is; if word 2 then arrives as 4, 0 | 4 is 4 and the lamp turns
    // red. Two zeros turn it green.
    if (word1 == kErrorWordUnread || word2 == kErrorWordUnread)
        return;
    g->m_hasError = (word1 | word2) != 0;
    setErrorLamp(g->m_hasError ? QStringLiteral("red") : QStringLiteral("green"));
}

// The look is both the cache key and the picture's name: "red" loads :/Pictures/red.png.
void MainWindow::setErrorLamp(const QString &look)
{
    // Every reading of an error word judges the lamp: only a change of look repaints,
    // and the three pictures are decoded once.
    if (look == m_errorLamp)
        return;
    auto found = m_lampIcons.find(look);
    if (found == m_lampIcons.end())
        found = m_lampIcons.insert(look, QIcon(QStringLiteral(":/Pictures/%1.png").arg(look)));
    // Must match the icon on the action. An icon set elsewhere without this would make the test
    // above skip a change that is needed.
    m_errorLamp = look;
    ui->actionError_Display->setIcon(found.value());
}
