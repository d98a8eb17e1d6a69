#pragma once
#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// Installs an update archive into the program folder, safely: every entry is first
// unpacked into a staging folder there (names checked, data streamed and counted, CRC
// checked); then the whole set is checked against the program folder (no name twice, no
// file over a folder or folder over a file, no symbolic link on the way). Only then is
// the dictionary backed up and are the files moved into place, as one transaction: a
// failure puts every file back, so the program folder ends as it was.
class UpdateInstaller
{
    Q_DECLARE_TR_FUNCTIONS(UpdateInstaller)

public:
    // More than this unpacked from one archive is refused: far above any real update.
    static constexpr qint64 kMaxUnpackedBytes = qint64(400) * 1024 * 1024;

    // The name an archive is kept under when its own name is refused.
    static QString defaultArchiveName() { return QStringLiteral("QSU_Update.bin"); }
    // The program file the restart script starts again.
    static QString programFileName() { return QStringLiteral("VorinTune3"); }
    // The restart script started (detached, in the program folder) after an install.
#ifdef Q_OS_WIN
    static QString restartScriptName() { return QStringLiteral("update_restart.bat"); }
#else
    static QString restartScriptName() { return QStringLiteral("update_restart.sh"); }
#endif

    // The entry name as a clean relative path, or an empty text for a name that must not
    // be unpacked: absolute, with a drive letter or a backslash, leaving the folder.
    static QString safeEntryPath(const QString &name);

    // The name the archive copy takes in the program folder: its own name, unless that
    // would replace a file the program needs (the program, a restart script, a
    // dictionary, sys/ or backup/) or a folder, or collide with an entry of the archive.
    static QString archiveCopyName(const QString &archiveName, const QString &programDir,
                                   const QStringList &entryPaths = QStringList());

    struct Entry
    {
        QString path; // relative, clean
        bool isFolder = false;
    };
    // Unpacks every entry of zipPath below targetDir (which must exist). False, with the
    // reason in *error, at the first entry that is refused (also a name given twice, or
    // as file and folder), cannot be read or written, or when more than maxBytes would be
    // written. entries receives what was unpacked, in archive order.
    static bool unpack(const QString &zipPath, const QString &targetDir, qint64 maxBytes, QVector<Entry> *entries,
                       QString *error);

    // The whole installation: stage, check, back up vorin.dat3 into backup/ (an older
    // backup is renamed with its date), copy the archive beside the program (replacing an
    // older copy), move the staged files into place (without vorin.dat3 unless updateDat).
    static bool install(const QString &archivePath, const QString &programDir, bool updateDat, QString *error);

    // Test seams: a smaller bound on what one archive may unpack (0 restores the
    // built-in one), and a call made just before each staged file is moved into place.
    static void setUnpackLimitOverride(qint64 bytes);
    static void setBeforeMoveHook(std::function<void(const QString &from, const QString &to)> hook);
};
