#include "params/transferfiles.h"

#include "core/global.h"
#include "core/myinifile.h"
#include "core/prompt.h"
#include "params/paramsetcodec.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace TransferFiles {

const char *const kSysIni = "./sys/sys.ini";

SupervisionHold::SupervisionHold() { Global::instance()->stopConnectCheck(); }

SupervisionHold::~SupervisionHold() { Global::instance()->startConnectCheck(); }

QString startPath(const QString &storedPath)
{
    if (storedPath.isEmpty() || !QFileInfo(storedPath).absoluteDir().exists())
        return QStringLiteral("/");
    return storedPath;
}

ReadResult askAndRead(QWidget *parent, const QString &iniKey, const QString &caption, const QString &filter,
                      QByteArray *bytes, QString *path)
{
    const QString ini = QString::fromLatin1(kSysIni);
    const QString dir = startPath(MyIniFile::readValue(ini, iniKey));
    const QString chosen = Prompt::getOpenFileName(parent, caption, dir, filter);
    qDebug() << chosen;
    MyIniFile::writeValue(ini, iniKey, chosen);
    if (path)
        *path = chosen;
    if (chosen.isEmpty())
        return ReadResult::Cancelled;
    QFile file(chosen);
    if (!file.open(QIODevice::ReadOnly))
        return ReadResult::OpenFailed;
    if (file.size() > ParamSetCodec::kMaxFileBytes)
        return ReadResult::TooLarge;
    // A file that grows while it is read is cut at the limit plus one byte and refused.
    *bytes = file.read(ParamSetCodec::kMaxFileBytes + 1);
    if (bytes->size() > ParamSetCodec::kMaxFileBytes) {
        bytes->clear();
        return ReadResult::TooLarge;
    }
    return ReadResult::Read;
}

} // namespace TransferFiles
