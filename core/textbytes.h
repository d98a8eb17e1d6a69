#pragma once
#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// The bytes of a user's text file (object lists, parameter sets, recordings): a NUL byte
// belongs to no text file, and QString::fromUtf8(QByteArray) would end the text at the
// first one without a word. Readers take the whole file, or refuse it naming the line of
// its first NUL byte.
class TextBytes
{
    Q_DECLARE_TR_FUNCTIONS(TextBytes)

public:
    // The 1-based line of the first NUL byte (a line ends in LF, CR LF or a lone CR); 0
    // when the bytes hold none.
    static int firstNulLine(const QByteArray &bytes);

    // All of the bytes as UTF-8 text, a NUL byte included.
    static QString utf8(const QByteArray &bytes);

    // What the user is told of a file refused for a NUL byte in line `line`.
    static QString nulRefusal(int line);
};
