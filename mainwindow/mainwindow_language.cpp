/*
 * Switches the program between Chinese and English and between normal and developer mode while it
 * runs. initTranslators must come first: it makes and installs the four translators that
 * setLanguage refills, then applies the stored language. setLanguage saves the choice, loads the
 * catalogues, renews the form's texts and tells the open windows through sigLanguageChanged. The
 * mode is a flag in Global; switchMode saves it and applyModeTexts shows it, again after each
 * language change, since renewing the form overwrites the entry.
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
#include <QLibraryInfo>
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

// ---- language and developer mode ------------------------------------------------------

void MainWindow::initTranslators()
{
    // Owned by the window: they leave the application with it.
    // Qt's own catalogue first: the program's catalogues, installed after it, win.
    m_systemQtTranslator = new QTranslator(this);
    QCoreApplication::installTranslator(m_systemQtTranslator);
    m_appTranslator = new QTranslator(this);
    m_qtTranslator = new QTranslator(this);
    m_widgetsTranslator = new QTranslator(this);
    // Qt asks the translator installed last first, so a text found in several of these catalogues
    // comes from m_widgetsTranslator, then m_qtTranslator, then m_appTranslator.
    QCoreApplication::installTranslator(m_appTranslator);
    QCoreApplication::installTranslator(m_qtTranslator);
    QCoreApplication::installTranslator(m_widgetsTranslator);
    // An entry that is empty or not a number reads as 0, which is Chinese, and setLanguage writes
    // that 0 back.
    setLanguage(MyIniFile::readValue(kSysIni, QStringLiteral("/sys/language")).toInt());
}

void MainWindow::setLanguage(int language)
{
    MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/language"), QString::number(language));
    Global::instance()->m_language = language;
    // 0 is Chinese and any other number counts as English; the two menu entries pass 0 and 1.
    const bool english = language != 0;
    // Loading replaces what a translator held, so the installed ones are refilled in place and
    // keep their order.
    m_widgetsTranslator->load(english ? QStringLiteral(":/widgets_zh_en.qm") : QStringLiteral(":/widgets_zh_cn.qm"));
    // Qt's texts (network errors, standard buttons) in Chinese where the system has them;
    // a failed load leaves the catalogue empty, so English shows Qt's own texts.
    m_systemQtTranslator->load(english ? QString() : QStringLiteral("qt_zh_CN"),
                               QLibraryInfo::location(QLibraryInfo::TranslationsPath));
    m_qtTranslator->load(english ? QStringLiteral(":/qt_zh_EN.qm") : QStringLiteral(":/qt_zh_CN.qm"));
    m_appTranslator->load(english ? QStringLiteral(":/VorinTune3_EN.qm") : QStringLiteral(":/VorinTune3_CN.qm"));
    ui->retranslateUi(this);
    // The form's texts name normal mode; the entry shows the mode the program is in.
    applyModeTexts(Global::instance()->m_isDevMode);
    // Sent after the loads, because the connected windows call tr() again for their titles and
    // would otherwise get the old language.
    emit sigLanguageChanged();
    // The star marks the language in use. It is set after retranslateUi, which puts the form's own
    // texts back.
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

// The two buttons are made in initStatusBar, not by the form, so retranslateUi does not reach them
// and they must exist before this runs. setLanguage does not call it; the menu handlers do so
// after the switch.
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

// The entry names the mode a click leads to: with isDevMode true it reads Normal Mode.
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
