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

enum class ReadResult { Read, Cancelled, TooLarge, OpenFailed };
// Asks for a file to open (starting at the path stored under iniKey) and reads it whole.
// A file over the size limit is refused before it is read; the caller shows the warning.
// Nothing is stored: the caller remembers the path once the file was accepted.
ReadResult askAndRead(QWidget *parent, const QString &iniKey, const QString &caption, const QString &filter,
                      QByteArray *bytes, QString *path);

// Stores a path under iniKey of the settings file, for the next dialog to start at.
void rememberPath(const QString &iniKey, const QString &path);

} // namespace TransferFiles
