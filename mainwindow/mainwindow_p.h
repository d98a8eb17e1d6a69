#pragma once
// Constants and small helpers shared by the files of MainWindow.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

namespace MainWindowPrivate {
inline const QString kSysIni = QStringLiteral("./sys/sys.ini");

constexpr uint kSoftwareVersionOD = 0x100A00;
constexpr uint kErrorWord1OD = 0x260100;
constexpr uint kErrorWord2OD = 0x260200;
constexpr uint kMaskWord1OD = 0x260501;
constexpr uint kMaskWord2OD = 0x260504;
constexpr uint kWarningWordOD = 0x268000;
constexpr uint kWorkModeOD = 0x606100;
// The read-outs of the status strip.
constexpr uint kStatusWordOD = 0x604100;
constexpr uint kPosActualOD = 0x606300;
constexpr uint kSpeedRealOD = 0x606C00;
constexpr uint kCurrentIqOD = 0x607800;
// The error words read 0x0FFFFFFF until the drive has answered for them.
constexpr uint kErrorWordUnread = 0x0FFFFFFF;

// A value text as a 32-bit word; 0 when it is not a decimal number. A dictionary that
// types the word as signed renders its top bit as a negative number: the bits count.
inline uint toWord(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const uint value = trimmed.toUInt(&ok, 10);
    if (ok)
        return value;
    const int signedValue = trimmed.toInt(&ok, 10);
    return ok ? uint(signedValue) : 0;
}

// The user copies of parameter tables are "<table name>.ini": only those are the
// program's own files in the folder.
inline void removeTableCopies(const QString &folder)
{
    QDir dir(folder);
    const QFileInfoList copies = dir.entryInfoList({QStringLiteral("*.ini")}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &copy : copies)
        QFile::remove(copy.absoluteFilePath());
}
} // namespace MainWindowPrivate
