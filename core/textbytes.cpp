/*
 * Finds the line of a NUL byte, decodes whole buffers and words the refusal.
 */
#include "core/textbytes.h"

int TextBytes::firstNulLine(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    if (nul < 0)
        return 0;
    int line = 1;
    for (int i = 0; i < nul; ++i) {
        const char c = bytes.at(i);
        if (c == '\n' || (c == '\r' && bytes.at(i + 1) != '\n')) // i + 1 <= nul: in range
            ++line;
    }
    return line;
}

QString TextBytes::utf8(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.constData(), bytes.size());
}

QString TextBytes::nulRefusal(int line)
{
    return tr("Line %1 holds a NUL byte, which no text file holds: the file is not read.").arg(line);
}
