#pragma once
#include <QByteArray>
#include <QString>

class QWidget;

// File handling shared by the read and the write page.
namespace TransferFiles {

extern const char *const kSysIni;

// Response supervision stays off while the object lives (file dialogs may stay open for
// long, with no reply arriving meanwhile); it starts again on every way out.
class SupervisionHold
{
public:
    SupervisionHold();
    ~SupervisionHold();
    SupervisionHold(const SupervisionHold &) = delete;
    SupervisionHold &operator=(const SupervisionHold &) = delete;
};

// The folder a file dialog starts in: the stored path when its folder exists, else "/".
QString startPath(const QString &storedPath);

enum class ReadResult { Read, Cancelled, TooLarge, OpenFailed };
// Asks for a file to open (starting at the path stored under iniKey), stores the answer
// under iniKey at once (an empty text when cancelled) and reads the file whole. A file
// over the size limit is refused before it is read; the caller shows the warning.
ReadResult askAndRead(QWidget *parent, const QString &iniKey, const QString &caption, const QString &filter,
                      QByteArray *bytes, QString *path = nullptr);

} // namespace TransferFiles
