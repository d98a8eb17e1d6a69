#include "core/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace {
QMutex s_mutex;
QString s_programDirOverride;
} // namespace

QString AppPaths::programDir()
{
    {
        QMutexLocker locker(&s_mutex);
        if (!s_programDirOverride.isEmpty())
            return s_programDirOverride;
    }
    return QCoreApplication::applicationDirPath();
}

QString AppPaths::workDir()
{
    return QDir::currentPath();
}

QString AppPaths::temporaryDir()
{
    return programDir() + QStringLiteral("/Temporary");
}

QString AppPaths::dialogStart(const QString &remembered)
{
    if (!remembered.isEmpty()) {
        const QFileInfo info(remembered);
        if (info.exists())
            return remembered;
        if (info.absoluteDir().exists())
            return info.absolutePath();
    }
    // Where there is no desktop folder a dialog given its path would offer "Desktop" as the
    // file's name in the working folder.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

void AppPaths::setProgramDirOverride(const QString &dir)
{
    QMutexLocker locker(&s_mutex);
    s_programDirOverride = dir;
}
