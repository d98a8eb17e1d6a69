#include "download/firmwarefile.h"

#include "core/boundedfile.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace FirmwareFiles {

FirmwareFile read(const QString &path)
{
    FirmwareFile f;
    // Text mode: a carriage return before a line feed is dropped.
    QByteArray bytes;
    if (BoundedFile::read(path, kMaxFileBytes, &bytes, QIODevice::ReadOnly | QIODevice::Text)
        != BoundedFile::Result::Read)
        return f;
    // A line with its line feed; the rest of the file when it has none.
    int from = 0;
    auto nextLine = [&bytes, &from]() {
        const int end = bytes.indexOf('\n', from);
        const int stop = end < 0 ? bytes.size() : end + 1;
        const QByteArray line = bytes.mid(from, stop - from);
        from = stop;
        return line;
    };
    QByteArray line1 = nextLine();
    const QByteArray line2 = nextLine();
    f.readable = true;
    const int nul = line1.indexOf('\0');
    if (nul >= 0)
        line1.truncate(nul);
    f.header = QString::fromUtf8(line1);
    // QByteArray::toLower maps by Latin-1, as the drive's loader expects.
    f.image = line2.toLower();
    f.kind = kindOf(f.header);
    f.display = displayHeader(f.header);
    return f;
}

QString displayHeader(const QString &header)
{
    const QStringList fields = header.split(QLatin1Char('.'));
    if (fields.size() < 3)
        return header;
    return fields.at(0) + QStringLiteral(". ") + fields.at(2) + QStringLiteral(". \nCRC: ") + fields.at(1).toUpper();
}

QString kindOf(const QString &header)
{
    static const QRegularExpression pattern(QStringLiteral("is\\s*(\\w+)\\s*firmware"));
    const QRegularExpressionMatch m = pattern.match(header);
    return m.hasMatch() ? m.captured(1) : QString();
}

bool isFirmwarePath(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.fileName().endsWith(QLatin1String(".vorin"), Qt::CaseInsensitive);
}

bool isBlankImage(const QByteArray &image) { return image.trimmed().isEmpty(); }

} // namespace FirmwareFiles
