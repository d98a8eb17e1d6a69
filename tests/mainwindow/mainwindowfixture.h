#pragma once
#include "core/apppaths.h"
#include "core/desktop.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "mainwindow/mainwindow.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "ui_mainwindow.h"

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

// Records what the program hands to the desktop instead of starting anything.
class DesktopRecorder : public Desktop::Backend
{
public:
    DesktopRecorder() { Desktop::setBackend(this); }
    ~DesktopRecorder() override { Desktop::setBackend(nullptr); }
    bool openUrl(const QUrl &url) override
    {
        urls.append(url);
        return accepts;
    }
    bool startDetached(const QString &program, const QStringList &arguments, const QString &) override
    {
        programs.append(QStringList{program} + arguments);
        return true;
    }
    QList<QUrl> urls;
    QList<QStringList> programs;
    bool accepts = true; // false: the desktop has no program for what it is asked to open
};

// A main window in a fresh working folder with the dictionary loaded, the English source
// texts, a per-user store of its own and recorders for prompts and the desktop.
class MainWindowFixture
{
public:
    MainWindowFixture()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_userStore.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_userStore.path());
        AppPaths::setProgramDirOverride(m_dir.path());
        MyIniFile::writeValue(sysIni(), QStringLiteral("/sys/language"), QStringLiteral("1"));
        MyIniFile::writeValue(sysIni(), QStringLiteral("/sys/dev_mode"), QStringLiteral("0"));
        Global *g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        g->m_connectionState = Closed;
        g->m_isDevMode = false;
    }
    ~MainWindowFixture()
    {
        window.reset();
        AppPaths::setProgramDirOverride(QString());
    }

    bool isValid() const { return m_dir.isValid() && m_userStore.isValid(); }
    static QString sysIni() { return QStringLiteral("./sys/sys.ini"); }
    QString path() const { return m_dir.path(); }

    MainWindow *open()
    {
        window.reset(new MainWindow);
        return window.get();
    }
    Ui_MainWindow *ui() const { return window->form(); }
    QMdiArea *mdi() const { return window->form()->mdiArea; }

    // Sub-windows bearing this title.
    QList<QMdiSubWindow *> titled(const QString &title) const
    {
        QList<QMdiSubWindow *> found;
        for (QMdiSubWindow *w : mdi()->subWindowList())
            if (w->windowTitle() == title)
                found << w;
        return found;
    }
    QAction *action(const QString &name) const { return window->findChild<QAction *>(name); }

    PromptRecorder prompts;
    DesktopRecorder desktop;
    std::unique_ptr<MainWindow> window;

private:
    TestWorkDir m_dir;
    QTemporaryDir m_userStore;
};
