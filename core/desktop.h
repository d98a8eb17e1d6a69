#pragma once
#include <QString>
#include <QStringList>
#include <QUrl>

// What the program asks of the desktop: open a document or link with the user's default
// viewer, and start a program that outlives this one. Both go through a replaceable
// backend, so tests record the requests instead of starting anything.
class Desktop
{
public:
    class Backend
    {
    public:
        virtual ~Backend() = default;
        // True when the desktop accepted the request.
        virtual bool openUrl(const QUrl &url);
        virtual bool startDetached(const QString &program, const QStringList &arguments,
                                   const QString &workingDirectory);
        // Ends the program once control returns to the event loop.
        virtual void quitApplication();
    };

    static bool openUrl(const QUrl &url);
    static bool startDetached(const QString &program, const QStringList &arguments = QStringList(),
                              const QString &workingDirectory = QString());
    static void quitApplication();

    // Installs a backend (not owned); nullptr restores the desktop's own.
    static void setBackend(Backend *backend);
    static Backend *backend();
};
