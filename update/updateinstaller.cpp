#include "update/updateinstaller.h"

#include <quazip.h>
#include <quazipfile.h>
#include <quazipfileinfo.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {

constexpr qint64 kChunk = 64 * 1024;
const QString kDat = QStringLiteral("vorin.dat3");
const QString kBackupFolder = QStringLiteral("backup");
const QString kSysFolder = QStringLiteral("sys");

qint64 g_unpackLimitOverride = 0;
std::function<void(const QString &, const QString &)> g_beforeMoveHook;

// Unix file type bits of an entry made on a Unix system (high 16 bits of the external
// attributes); a symbolic link is never unpacked.
bool isSymbolicLink(const QuaZipFileInfo64 &info)
{
    const quint32 mode = info.externalAttr >> 16;
    return (mode & 0170000) == 0120000;
}

// Something is at path: a file, a folder or a link (also one that leads nowhere).
bool present(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() || info.exists();
}

QString parentOf(const QString &relPath)
{
    const int slash = relPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : relPath.left(slash);
}

// The dictionary beside the program, in whatever letter case the archive writes it.
bool isDictionary(const QString &relPath)
{
    return relPath.compare(kDat, Qt::CaseInsensitive) == 0;
}

QString megabytes(qint64 bytes)
{
    return QString::number(bytes / (1024 * 1024));
}

// Checks destinations in the program folder before anything is written there: every
// existing folder on the way must be a real folder inside the program folder (no
// symbolic link, no file where a folder is needed), and nothing may put a file where a
// folder is or a folder where a file is. Folders once checked are remembered, so a
// whole archive costs one walk over its names.
class DestinationCheck
{
    Q_DECLARE_TR_FUNCTIONS(UpdateInstaller)

public:
    explicit DestinationCheck(const QString &programDir)
        : m_app(programDir), m_root(QFileInfo(programDir).canonicalFilePath())
    {
    }

    // An empty text when relPath may be written (as a file, or a folder with isFolder).
    QString check(const QString &relPath, bool isFolder)
    {
        if (isFolder)
            return checkFolder(relPath);
        const QString parent = parentOf(relPath);
        if (!parent.isEmpty()) {
            const QString reason = checkFolder(parent);
            if (!reason.isEmpty())
                return reason;
        }
        const QFileInfo info(m_app.filePath(relPath));
        if (info.isSymLink())
            return tr("\"%1\" in the program folder is a symbolic link").arg(relPath);
        if (info.isDir())
            return tr("the file \"%1\" would replace a folder of the same name").arg(relPath);
        return QString();
    }

private:
    QString checkFolder(const QString &relPath)
    {
        const auto known = m_folders.constFind(relPath);
        if (known != m_folders.constEnd())
            return known.value();
        QString reason;
        const QString parent = parentOf(relPath);
        if (!parent.isEmpty())
            reason = checkFolder(parent);
        if (reason.isEmpty()) {
            const QFileInfo info(m_app.filePath(relPath));
            if (info.isSymLink())
                reason = tr("\"%1\" in the program folder is a symbolic link").arg(relPath);
            else if (info.exists() && !info.isDir())
                reason = tr("the folder \"%1\" would replace a file of the same name").arg(relPath);
            else if (info.exists() && !info.canonicalFilePath().startsWith(m_root + QLatin1Char('/')))
                reason = tr("\"%1\" lies outside the program folder").arg(relPath);
        }
        m_folders.insert(relPath, reason);
        return reason;
    }

    QDir m_app;
    QString m_root;
    QHash<QString, QString> m_folders; // checked folder -> reason (empty: fine)
};

// The changes made to the program folder, in order, so that a failure can put every
// one of them back. Replaced files are moved aside into a folder of the staging area.
class Transaction
{
    Q_DECLARE_TR_FUNCTIONS(UpdateInstaller)

public:
    explicit Transaction(const QString &asideDir) : m_aside(asideDir) {}

    // Creates the missing folders of relFolder below app, one level at a time.
    bool makeFolders(const QDir &app, const QString &relFolder)
    {
        if (relFolder.isEmpty())
            return true;
        QString path;
        for (const QString &part : relFolder.split(QLatin1Char('/'))) {
            path = path.isEmpty() ? part : path + QLatin1Char('/') + part;
            const QString full = app.filePath(path);
            if (QFileInfo(full).isDir())
                continue;
            if (!QDir().mkdir(full))
                return false;
            m_steps.append({Step::CreatedFolder, full, QString()});
        }
        return true;
    }
    // Moves what is at path out of the way (nothing to do when nothing is there).
    bool moveAside(const QString &path)
    {
        if (!present(path))
            return true;
        const QString aside = QDir(m_aside).filePath(QString::number(m_steps.size()));
        if (!QFile::rename(path, aside))
            return false;
        m_steps.append({Step::Renamed, path, aside});
        return true;
    }
    bool rename(const QString &from, const QString &to)
    {
        if (!QFile::rename(from, to))
            return false;
        m_steps.append({Step::Renamed, from, to});
        return true;
    }
    bool copy(const QString &from, const QString &to)
    {
        if (!QFile::copy(from, to)) {
            QFile::remove(to);
            return false;
        }
        m_steps.append({Step::Placed, to, QString()});
        return true;
    }
    bool move(const QString &from, const QString &to)
    {
        if (!QFile::rename(from, to))
            return false;
        m_steps.append({Step::Placed, to, QString()});
        return true;
    }
    // Undoes every step, the last first. False when something could not be put back.
    bool rollback()
    {
        bool ok = true;
        for (int i = m_steps.size() - 1; i >= 0; --i) {
            const Step &step = m_steps.at(i);
            switch (step.kind) {
            case Step::Placed:
                ok = QFile::remove(step.path) && ok;
                break;
            case Step::Renamed:
                ok = QFile::rename(step.other, step.path) && ok;
                break;
            case Step::CreatedFolder:
                ok = QDir().rmdir(step.path) && ok;
                break;
            }
        }
        m_steps.clear();
        return ok;
    }

private:
    struct Step
    {
        enum Kind { Placed, Renamed, CreatedFolder } kind;
        QString path;  // what is in the program folder now
        QString other; // Renamed: where the original went
    };
    QString m_aside;
    QVector<Step> m_steps;
};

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

QString UpdateInstaller::archiveCopyName(const QString &archiveName, const QString &programDir,
                                         const QStringList &entryPaths)
{
    const QString name = QFileInfo(archiveName).fileName();
    const QStringList needed{programFileName(),
                             QFileInfo(QCoreApplication::applicationFilePath()).fileName(),
                             QStringLiteral("update_restart.sh"),
                             QStringLiteral("update_restart.bat"),
                             kSysFolder,
                             kBackupFolder};
    bool refused = name.isEmpty() || needed.contains(name, Qt::CaseInsensitive)
                   || name.endsWith(QStringLiteral(".dat3"), Qt::CaseInsensitive);
    const QFileInfo there(QDir(programDir).filePath(name));
    refused = refused || there.isSymLink() || there.isDir();
    for (const QString &entry : entryPaths) {
        if (refused)
            break;
        refused = entry.section(QLatin1Char('/'), 0, 0) == name;
    }
    return refused ? defaultArchiveName() : name;
}

void UpdateInstaller::setUnpackLimitOverride(qint64 bytes)
{
    g_unpackLimitOverride = bytes;
}

void UpdateInstaller::setBeforeMoveHook(std::function<void(const QString &, const QString &)> hook)
{
    g_beforeMoveHook = std::move(hook);
}

bool UpdateInstaller::unpack(const QString &zipPath, const QString &targetDir, qint64 maxBytes,
                             QVector<Entry> *entries, QString *error)
{
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        qDebug() << "update: QuaZip cannot open" << zipPath << zip.getZipError();
        *error = tr("the archive cannot be opened: the file is empty, cut short or not a zip archive");
        return false;
    }
    const QDir target(targetDir);
    // Every name the archive has used so far (also the folders its files imply): true
    // for a folder. A name given twice, or as file and as folder, refuses the archive.
    QHash<QString, bool> names;
    QSet<QString> folderEntries;
    auto claimFolders = [&names](const QString &folder) {
        for (QString f = folder; !f.isEmpty(); f = parentOf(f)) {
            const auto it = names.constFind(f);
            if (it != names.constEnd()) {
                if (!it.value())
                    return f;
                break; // this folder, and so its parents, are known already
            }
            names.insert(f, true);
        }
        return QString();
    };
    // The same names case-folded: names that differ only in letter case would replace each
    // other on a file system that does not tell them apart, so they are refused everywhere.
    QHash<QString, QString> foldedNames;
    auto caseTwin = [&foldedNames](const QString &path) {
        for (QString p = path; !p.isEmpty(); p = parentOf(p)) {
            const QString folded = p.toCaseFolded();
            const auto it = foldedNames.constFind(folded);
            if (it == foldedNames.constEnd())
                foldedNames.insert(folded, p);
            else if (it.value() != p)
                return qMakePair(it.value(), p);
        }
        return qMakePair(QString(), QString());
    };
    qint64 written = 0;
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
        const bool isFolder = info.name.endsWith(QLatin1Char('/'));
        const auto known = names.constFind(path);
        const bool twice = isFolder ? folderEntries.contains(path) : (known != names.constEnd() && !known.value());
        if (twice || (known != names.constEnd() && known.value() != isFolder)) {
            *error = twice ? tr("the archive names \"%1\" twice").arg(path)
                           : tr("the archive names \"%1\" as a file and as a folder").arg(path);
            ok = false;
            break;
        }
        const QPair<QString, QString> twin = caseTwin(path);
        if (!twin.first.isEmpty()) {
            *error = tr("the archive names \"%1\" and \"%2\", which differ only in letter case")
                         .arg(twin.first, twin.second);
            ok = false;
            break;
        }
        const QString clash = claimFolders(isFolder ? path : parentOf(path));
        if (!clash.isEmpty()) {
            *error = tr("the archive names \"%1\" as a file and as a folder").arg(clash);
            ok = false;
            break;
        }
        if (isFolder) {
            folderEntries.insert(path);
            if (!target.mkpath(path)) {
                *error = tr("the folder \"%1\" cannot be created").arg(path);
                ok = false;
            } else if (entries) {
                entries->append({path, true});
            }
            continue;
        }
        names.insert(path, false);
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
            // What is really unpacked counts, not what the archive claims.
            written += buffer.size();
            if (written > maxBytes) {
                *error = tr("it unpacks to more than %1 MB").arg(megabytes(maxBytes));
                ok = false;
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
        if (ok && entries)
            entries->append({path, false});
    }
    if (ok && zip.getZipError() != 0) {
        qDebug() << "update: QuaZip error" << zipPath << zip.getZipError();
        *error = tr("the archive is damaged");
        ok = false;
    }
    zip.close();
    return ok;
}

bool UpdateInstaller::install(const QString &archivePath, const QString &programDir, bool updateDat, QString *error)
{
    const QDir app(programDir);
    // Staging under a name no archive entry can know in advance; the folder goes on every
    // way out of this function. Entries are unpacked into new/, files they replace are
    // moved aside into aside/.
    QTemporaryDir staging(app.filePath(QStringLiteral(".update-XXXXXX")));
    const QString stagingName = QFileInfo(staging.path()).fileName();
    const QString newDir = QDir(staging.path()).filePath(QStringLiteral("new"));
    const QString asideDir = QDir(staging.path()).filePath(QStringLiteral("aside"));
    if (!staging.isValid() || !QDir().mkdir(newDir) || !QDir().mkdir(asideDir)) {
        *error = tr("no staging folder can be created in \"%1\"").arg(programDir);
        return false;
    }

    // The bound on unpacking: the fixed one, or the free space of the disk if smaller.
    const qint64 fixedLimit = g_unpackLimitOverride > 0 ? g_unpackLimitOverride : kMaxUnpackedBytes;
    const qint64 freeBytes = QStorageInfo(programDir).bytesAvailable();
    const qint64 limit = freeBytes >= 0 ? qMin(fixedLimit, freeBytes) : fixedLimit;
    QVector<Entry> entries;
    if (!unpack(archivePath, newDir, limit, &entries, error)) {
        if (limit < fixedLimit && *error == tr("it unpacks to more than %1 MB").arg(megabytes(limit)))
            *error = tr("it needs more room than is free on the disk of the program folder (%1 MB)")
                         .arg(megabytes(freeBytes));
        qDebug() << "文件解压失败" << *error;
        return false;
    }
    qDebug() << "文件解压成功";

    // Everything is checked before the first change to the program folder.
    DestinationCheck check(programDir);
    QStringList entryPaths;
    entryPaths.reserve(entries.size());
    for (const Entry &entry : qAsConst(entries)) {
        if (!updateDat && isDictionary(entry.path))
            continue;
        if (entry.path.section(QLatin1Char('/'), 0, 0) == stagingName) {
            *error = tr("the entry \"%1\" is not allowed").arg(entry.path);
            return false;
        }
        *error = check.check(entry.path, entry.isFolder);
        if (!error->isEmpty())
            return false;
        // The backup folder keeps the dictionary as it was before this update (and older
        // ones): nothing of the archive goes there.
        if (!entry.isFolder
            && entry.path.section(QLatin1Char('/'), 0, 0).compare(kBackupFolder, Qt::CaseInsensitive) == 0) {
            *error = tr("the entry \"%1\" would go into the folder \"%2\", which keeps the dictionary as it was "
                        "before the update")
                         .arg(entry.path, kBackupFolder);
            return false;
        }
        entryPaths.append(entry.path);
    }
    const QString dat = app.filePath(kDat);
    const bool backUp = QFileInfo(dat).isFile();
    const QString backupPath = kBackupFolder + QLatin1Char('/') + kDat;
    if (backUp) {
        *error = check.check(backupPath, false);
        if (!error->isEmpty())
            return false;
    }
    const QString copyName = archiveCopyName(archivePath, programDir, entryPaths);
    const QString archiveCopy = app.filePath(copyName);
    const bool copyArchive =
        QFileInfo(archivePath).absoluteFilePath() != QFileInfo(archiveCopy).absoluteFilePath();

    Transaction transaction(asideDir);
    auto fail = [&](const QString &reason) {
        *error = reason;
        if (!transaction.rollback())
            *error += QLatin1Char(' ') + tr("(not every file could be put back)");
        return false;
    };

    // The dictionary as it was before the update, first of all.
    if (backUp) {
        const QString backup = app.filePath(backupPath);
        if (!transaction.makeFolders(app, kBackupFolder))
            return fail(tr("the folder \"%1\" cannot be created").arg(kBackupFolder));
        if (QFile::exists(backup)) {
            const QString stamp = QFileInfo(backup).lastModified().toString(QStringLiteral("yyyyMMdd-HHmmss"));
            QString older = app.filePath(QStringLiteral("backup/vorin_%1.dat3").arg(stamp));
            for (int n = 1; present(older); ++n)
                older = app.filePath(QStringLiteral("backup/vorin_%1_%2.dat3").arg(stamp).arg(n));
            if (!transaction.rename(backup, older))
                return fail(tr("the dictionary cannot be backed up"));
        }
        if (!transaction.copy(dat, backup))
            return fail(tr("the dictionary cannot be backed up"));
    }

    // The archive beside the program, replacing an older copy of the same name.
    if (copyArchive && !(transaction.moveAside(archiveCopy) && transaction.copy(archivePath, archiveCopy)))
        return fail(tr("the archive cannot be copied into \"%1\"").arg(programDir));

    for (const Entry &entry : qAsConst(entries)) {
        if (!updateDat && isDictionary(entry.path))
            continue;
        if (entry.isFolder) {
            if (!transaction.makeFolders(app, entry.path))
                return fail(tr("the folder \"%1\" cannot be created").arg(entry.path));
            continue;
        }
        const QString from = QDir(newDir).filePath(entry.path);
        const QString to = app.filePath(entry.path);
        if (!transaction.makeFolders(app, parentOf(entry.path)))
            return fail(tr("the folder of \"%1\" cannot be created").arg(entry.path));
        if (g_beforeMoveHook)
            g_beforeMoveHook(from, to);
        if (!transaction.moveAside(to) || !transaction.move(from, to))
            return fail(tr("\"%1\" cannot be put in place").arg(entry.path));
    }
    return true;
}
