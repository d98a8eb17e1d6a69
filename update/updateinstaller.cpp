#include "update/updateinstaller.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 kChunk = 64 * 1024;
const QString kDat = QStringLiteral("vorin.dat3");

// Unix file type bits of an entry made on a Unix system (high 16 bits of the external
// attributes); a symbolic link is never unpacked.
bool isSymbolicLink(const QuaZipFileInfo64 &info)
{
    const quint32 mode = info.externalAttr >> 16;
    return (mode & 0170000) == 0120000;
}

} // namespace

QString UpdateInstaller::safeEntryPath(const QString &name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('\\')) || name.startsWith(QLatin1Char('/'))
        || name.contains(QLatin1Char('\0')))
        return QString();
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':'))
        return QString(); // a drive letter
    QStringList kept;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..") || part.contains(QLatin1Char(':')))
            return QString();
        kept.append(part);
    }
    return kept.join(QLatin1Char('/'));
}

bool UpdateInstaller::unpack(const QString &zipPath, const QString &targetDir, QStringList *files, QString *error)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = tr("the archive cannot be opened (%1)").arg(zip.getZipError());
        return false;
    }
    const QDir target(targetDir);
    bool ok = true;
    for (bool more = zip.goToFirstFile(); more && ok; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *error = tr("an entry cannot be read");
            ok = false;
            break;
        }
        const QString path = safeEntryPath(info.name);
        if (path.isEmpty() && !(info.name == QLatin1String("./") || info.name == QLatin1String("."))) {
            *error = tr("the entry name \"%1\" is not allowed").arg(info.name);
            ok = false;
            break;
        }
        if (isSymbolicLink(info)) {
            *error = tr("the entry \"%1\" is a symbolic link").arg(info.name);
            ok = false;
            break;
        }
        if (path.isEmpty())
            continue;
        if (info.name.endsWith(QLatin1Char('/'))) {
            if (!target.mkpath(path)) {
                *error = tr("the folder \"%1\" cannot be created").arg(path);
                ok = false;
            }
            continue;
        }
        const QString outPath = target.filePath(path);
        if (!QDir().mkpath(QFileInfo(outPath).path())) {
            *error = tr("the folder of \"%1\" cannot be created").arg(path);
            ok = false;
            break;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            *error = tr("the entry \"%1\" cannot be read").arg(info.name);
            ok = false;
            break;
        }
        QFile out(outPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = tr("\"%1\" cannot be written").arg(path);
            entry.close();
            ok = false;
            break;
        }
        QByteArray buffer;
        while (ok) {
            buffer = entry.read(kChunk);
            if (buffer.isEmpty()) {
                if (entry.getZipError() != 0 || !entry.atEnd()) {
                    *error = tr("the entry \"%1\" is damaged").arg(info.name);
                    ok = false;
                }
                break;
            }
            if (out.write(buffer) != buffer.size()) {
                *error = tr("\"%1\" cannot be written: %2").arg(path, out.errorString());
                ok = false;
            }
        }
        if (ok && !out.flush()) {
            *error = tr("\"%1\" cannot be written: %2").arg(path, out.errorString());
            ok = false;
        }
        out.close();
        entry.close(); // checks the CRC of what was read
        if (ok && entry.getZipError() != 0) {
            *error = tr("the entry \"%1\" is damaged").arg(info.name);
            ok = false;
        }
        if (ok && quint64(out.size()) != info.uncompressedSize) {
            *error = tr("the entry \"%1\" is incomplete").arg(info.name);
            ok = false;
        }
        if (ok && files)
            files->append(path);
    }
    if (ok && zip.getZipError() != 0) {
        *error = tr("the archive is damaged (%1)").arg(zip.getZipError());
        ok = false;
    }
    zip.close();
    return ok;
}

bool UpdateInstaller::install(const QString &archivePath, const QString &programDir, bool updateDat, QString *error)
{
    const QDir app(programDir);
    const QString staging = app.filePath(stagingFolderName());
    QDir(staging).removeRecursively();
    if (!app.mkpath(stagingFolderName())) {
        *error = tr("the folder \"%1\" cannot be created").arg(staging);
        return false;
    }
    QStringList files;
    if (!unpack(archivePath, staging, &files, error)) {
        QDir(staging).removeRecursively();
        qDebug() << "文件解压失败" << *error;
        return false;
    }
    qDebug() << "文件解压成功";

    // The archive beside the program, replacing an older copy of the same name.
    const QString archiveCopy = app.filePath(QFileInfo(archivePath).fileName());
    if (QFileInfo(archivePath).absoluteFilePath() != QFileInfo(archiveCopy).absoluteFilePath()) {
        const QString partial = archiveCopy + QStringLiteral(".copying");
        QFile::remove(partial);
        if (!QFile::copy(archivePath, partial)) {
            QFile::remove(partial);
            QDir(staging).removeRecursively();
            *error = tr("the archive cannot be copied into \"%1\"").arg(programDir);
            return false;
        }
        QFile::remove(archiveCopy);
        QFile::rename(partial, archiveCopy);
    }

    // The dictionary as it was before the update.
    const QString dat = app.filePath(kDat);
    if (QFile::exists(dat)) {
        app.mkpath(QStringLiteral("backup"));
        const QString backup = app.filePath(QStringLiteral("backup/") + kDat);
        if (QFile::exists(backup)) {
            const QString stamp = QFileInfo(backup).lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QString older = app.filePath(QStringLiteral("backup/vorin_%1.dat3").arg(stamp));
            for (int n = 1; QFile::exists(older); ++n)
                older = app.filePath(QStringLiteral("backup/vorin_%1_%2.dat3").arg(stamp).arg(n));
            QFile::rename(backup, older);
        }
        if (!QFile::copy(dat, backup)) {
            QDir(staging).removeRecursively();
            *error = tr("the dictionary cannot be backed up");
            return false;
        }
    }

    bool ok = true;
    for (const QString &file : qAsConst(files)) {
        if (!updateDat && file == kDat)
            continue;
        const QString from = QDir(staging).filePath(file);
        const QString to = app.filePath(file);
        app.mkpath(QFileInfo(file).path());
        if (QFileInfo(to).isDir())
            QDir(to).removeRecursively();
        QFile::remove(to);
        if (!QFile::rename(from, to)) {
            *error = tr("\"%1\" cannot be put in place").arg(file);
            ok = false;
            break;
        }
    }
    QDir(staging).removeRecursively();
    return ok;
}
