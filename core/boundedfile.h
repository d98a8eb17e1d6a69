#pragma once
#include <QByteArray>
#include <QIODevice>
#include <QString>

// Files the program reads whole, with a bound on their size: one larger than the bound is
// refused before it is read.
namespace BoundedFile {

enum class Result { Read, OpenFailed, TooLarge };

// Reads the file at path whole into bytes (opened with mode). A file larger than maxBytes,
// or one that grows past it while it is read, is refused (TooLarge) and bytes left empty.
Result read(const QString &path, qint64 maxBytes, QByteArray *bytes,
            QIODevice::OpenMode mode = QIODevice::ReadOnly);

} // namespace BoundedFile
