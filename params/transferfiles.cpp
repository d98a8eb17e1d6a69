/*
 * Lets the user choose a file, reads it under the size limit of ParamSetCodec and reports the
 * outcome as a ReadResult. The dialog's start path is looked up under the caller's key, the same
 * key rememberPath() writes to.
 */
#include "params/transferfiles.h"

#include "core/apppaths.h"
#include "core/boundedfile.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/prompt.h"
#include "params/paramsetcodec.h"
#include "params/supervisionpause.h"

#include <QDebug>

namespace TransferFiles {

const char *const kSysIni = "./sys/sys.ini";

SupervisionHold::SupervisionHold() { SupervisionPause::holdSupervision(); }

SupervisionHold::~SupervisionHold() { SupervisionPause::releaseSupervision(); }

ReadResult askAndRead(QWidget *parent, const QString &iniKey, const QString &caption, const QString &filter,
                      QByteArray *bytes, QString *path)
{
    const QString dir = AppPaths::dialogStart(MyIniFile::readValue(QString::fromLatin1(kSysIni), iniKey));
    const QString chosen = Prompt::getOpenFileName(parent, caption, dir, filter);
    qDebug() << chosen;
    *path = chosen;
    // The path has been handed out by now, empty after a cancel and filled even when the read
    // below fails, so only ReadResult::Read tells the caller that the bytes may be used.
    if (chosen.isEmpty())
        return ReadResult::Cancelled;
    switch (BoundedFile::read(chosen, ParamSetCodec::kMaxFileBytes, bytes)) {
    case BoundedFile::Result::OpenFailed:
        return ReadResult::OpenFailed;
    case BoundedFile::Result::TooLarge:
        return ReadResult::TooLarge;
    case BoundedFile::Result::Read:
        break;
    }
    return ReadResult::Read;
}

void rememberPath(const QString &iniKey, const QString &path)
{
    MyIniFile::writeValue(QString::fromLatin1(kSysIni), iniKey, path);
}

} // namespace TransferFiles
