#include "core/boundedfile.h"

#include <QFile>

namespace BoundedFile {

Result read(const QString &path, qint64 maxBytes, QByteArray *bytes, QIODevice::OpenMode mode)
{
    bytes->clear();
    QFile file(path);
    if (!file.open(mode))
        return Result::OpenFailed;
    if (file.size() > maxBytes)
        return Result::TooLarge;
    // At most one byte past the bound: a file that grew meanwhile (or a device that tells
    // no size) is cut there and refused.
    *bytes = file.read(maxBytes + 1);
    if (bytes->size() > maxBytes) {
        bytes->clear();
        return Result::TooLarge;
    }
    return Result::Read;
}

} // namespace BoundedFile
