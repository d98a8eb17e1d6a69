#pragma once
#include <QCoreApplication>
#include <QString>
#include <QStringList>

// Installs an update archive into the program folder, safely: every entry is first
// unpacked into a staging folder there (names checked, data streamed, CRC checked);
// only when all of it succeeded is the dictionary backed up and are the files moved
// into place. A failure before the move leaves the program folder as it was.
class UpdateInstaller
{
    Q_DECLARE_TR_FUNCTIONS(UpdateInstaller)

public:
    // The name of the staging folder inside the program folder.
    static QString stagingFolderName() { return QStringLiteral(".update_staging"); }

    // The entry name as a clean relative path, or an empty text for a name that must not
    // be unpacked: absolute, with a drive letter or a backslash, leaving the folder.
    static QString safeEntryPath(const QString &name);

    // Unpacks every entry of zipPath below targetDir (which must exist). False, with the
    // reason in *error, at the first entry that is refused or cannot be read or written.
    // files receives the relative paths of the file entries written.
    static bool unpack(const QString &zipPath, const QString &targetDir, QStringList *files, QString *error);

    // The whole installation: stage, copy the archive beside the program (replacing an
    // older copy), back up vorin.dat3 into backup/ (an older backup is renamed with its
    // date), move the staged files into place (without vorin.dat3 unless updateDat).
    static bool install(const QString &archivePath, const QString &programDir, bool updateDat, QString *error);
};
