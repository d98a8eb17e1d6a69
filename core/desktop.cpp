/*
 * Forwards each desktop request to the backend in force: the installed one, or a default that uses
 * Qt's services.
 */
#include "core/desktop.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QMutex>
#include <QProcess>

namespace {
// Guards the s_backend pointer only; the backend's own methods run after the lock is released,
// possibly on several threads at once.
QMutex s_mutex;
Desktop::Backend *s_backend = nullptr;
} // namespace

bool Desktop::Backend::openUrl(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

bool Desktop::Backend::startDetached(const QString &program, const QStringList &arguments,
                                     const QString &workingDirectory)
{
    return QProcess::startDetached(program, arguments, workingDirectory);
}

void Desktop::Backend::quitApplication()
{
    QCoreApplication::quit();
}

Desktop::Backend *Desktop::backend()
{
    // Built on first use and kept until exit, so the returned pointer is never null.
    static Desktop::Backend s_default;
    QMutexLocker locker(&s_mutex);
    return s_backend ? s_backend : &s_default;
}

void Desktop::setBackend(Backend *backend)
{
    // A caller may still hold the previous backend's pointer after this returns.
    QMutexLocker locker(&s_mutex);
    s_backend = backend;
}

bool Desktop::openUrl(const QUrl &url)
{
    return backend()->openUrl(url);
}

bool Desktop::startDetached(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    return backend()->startDetached(program, arguments, workingDirectory);
}

void Desktop::quitApplication()
{
    backend()->quitApplication();
}
