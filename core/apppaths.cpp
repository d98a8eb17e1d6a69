#include "core/apppaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>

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

void AppPaths::setProgramDirOverride(const QString &dir)
{
    QMutexLocker locker(&s_mutex);
    s_programDirOverride = dir;
}
