#pragma once
#include <QByteArray>
#include <QString>

// The firmware file (".vorin", any letter case): a text file of which only two lines count.
// Line 1 is the header: fields separated by "."; the second field is the image's CRC and
// the third follows the first in the display, and somewhere in it "is <kind> firmware"
// names the firmware kind. Line 2 is the image, downloaded as it stands in the file (line
// end included) with its capitals lower-cased.
struct FirmwareFile
{
    bool readable = false;
    // Line 1 up to its first NUL byte, line end included.
    QString header;
    // What the page shows of the header: "f0. f2. \nCRC: F1" with three fields or more, the
    // header unchanged with fewer.
    QString display;
    QByteArray image;
    // The word between "is" and "firmware" in the header; empty when it names none.
    QString kind;
};

namespace FirmwareFiles {

// Files larger than this are refused before they are read (not readable): a drive's image
// as text is a few megabytes at most.
constexpr qint64 kMaxFileBytes = 32 * 1024 * 1024;

// Reads the file (text mode: a carriage return before a line feed is dropped).
FirmwareFile read(const QString &path);
// The header's display form (see FirmwareFile::display).
QString displayHeader(const QString &header);
// The firmware kind named by the header; empty when it names none.
QString kindOf(const QString &header);
// An existing regular file whose name ends in ".vorin", in any letter case.
bool isFirmwarePath(const QString &path);
// An image of nothing but blanks and line ends holds no firmware.
bool isBlankImage(const QByteArray &image);

} // namespace FirmwareFiles
