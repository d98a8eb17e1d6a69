#include "download/firmwarefile.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace FirmwareFiles {

FirmwareFile read(const QString &path)
{
    FirmwareFile f;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return f;
    f.readable = true;
    QByteArray line1 = file.readLine();
    const int nul = line1.indexOf('\0');
    if (nul >= 0)
        line1.truncate(nul);
    f.header = QString::fromUtf8(line1);
    // QByteArray::toLower maps by Latin-1, as the drive's loader expects.
    f.image = file.readLine().toLower();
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
