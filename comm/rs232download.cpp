// Firmware download over RS232: a text dialogue with the drive's bootloader. The running
// drive is asked to enter its bootloader with one ordinary write; from then on it sends
// text lines and the PC answers with short commands and the image in blocks of 4120
// bytes, each sent as 206 pieces of 20 bytes and a carriage return. The stage word is
// DownloadConnectionChecker::RS232BootloaderStage:
//   1 waits for "bootloader"   2 for "right"   3 for "erased successfully"
//   4 for "switch to block receive mode..."   5 for "programmed." (or "wrong data")
//   6 for the result after "go"   0 idle   7 failed
#include "comm/downloadconnectionchecker.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"

#include "core/global.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QTimer>

namespace {

enum BootStage : int { BootIdle = 0, Greeting = 1, Kind = 2, Erasing = 3, WriteCommand = 4, Block = 5, Go = 6, BootFailed = 7 };

std::atomic<int> s_resultDelayOverride{-1};

constexpr uint kRebootRequest = 0x2FFF00;
constexpr quint32 kEnterBootloader = 0x55AA;

} // namespace

void RS232Protocol::setBootResultDelayOverride(int ms) { s_resultDelayOverride = ms; }

int RS232Protocol::bootResultDelayMs()
{
    const int v = s_resultDelayOverride.load();
    return v < 0 ? kBootResultDelayMs : v;
}

QByteArray RS232Protocol::framePayload(const QByteArray &payload) const
{
    QByteArray frame;
    frame.reserve(kFrameLength);
    frame.append(char(Global::instance()->m_driverID & 0xFF));
    frame.append(payload);
    frame.append(char(frameChecksum(frame)));
    return frame;
}

QString RS232Protocol::bootImageProblem(const QByteArray &image, const QString &kind)
{
    if (kind.trimmed().isEmpty())
        return tr("The firmware file names no firmware kind!");
    const int blocks = image.size() / kBootBlockSize;
    if (blocks == 0)
        return tr("The firmware image is shorter than one block of %1 bytes!").arg(kBootBlockSize);
    // The image is read with its line end, which follows the last block and is not sent.
    const QByteArray rest = image.mid(blocks * kBootBlockSize);
    if (!rest.isEmpty() && rest != "\n" && rest != "\r\n")
        return tr("The firmware image is not a whole number of %1-byte blocks!").arg(kBootBlockSize);
    return QString();
}

bool RS232Protocol::bootLoaderActive() const
{
    const Global *g = Global::instance();
    const int stage = DownloadConnectionChecker::instance()->RS232BootloaderStage.load();
    return g->m_protocolMode.load() == DownloadMode && g->m_connectionType.load() == RS232 && stage >= Greeting
           && stage <= Go
           && DownloadConnectionChecker::instance()->armedDialogue() == DownloadConnectionChecker::Rs232Dialogue;
}

void RS232Protocol::endBootLoader(int stage)
{
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    checker->RS232BootloaderStage = stage;
    checker->disarm(DownloadConnectionChecker::Rs232Dialogue);
    checker->stopDownloadConnectCheck();
    m_downloadPos = 0;
    ++m_downloadRun;
    stopDownloadClockHere();
}

void RS232Protocol::failBootLoader(const QString &message)
{
    endBootLoader(BootFailed);
    emit sigShowMsg(tr("Warning"), message);
}

void RS232Protocol::greetBootLoader()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { greetBootLoader(); }, Qt::QueuedConnection);
        return;
    }
    if (DownloadConnectionChecker::instance()->armedDialogue() != DownloadConnectionChecker::Rs232Dialogue) {
        qDebug() << "greetBootLoader: no RS232 download is armed";
        return;
    }
    ++m_downloadRun;
    m_downloadPos = 0;
    const QString problem = bootImageProblem(m_firmwareImage, m_firmwareKind);
    if (!problem.isEmpty()) {
        qDebug() << "firmware image refused:" << problem;
        failBootLoader(problem);
        return;
    }
    DownloadConnectionChecker::instance()->RS232BootloaderStage = Greeting;
    m_rxBuffer.clear();
    writeArray(QByteArrayLiteral("hi\r"));
    const quint32 run = m_downloadRun.load();
    QTimer::singleShot(downloadPauseMs(), this, [this, run] {
        if (m_downloadRun.load() == run)
            startBootLoader();
    });
}

void RS232Protocol::startBootLoader()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { startBootLoader(); }, Qt::QueuedConnection);
        return;
    }
    // A download stopped meanwhile, or a link used normally, is never sent into the bootloader.
    if (!bootLoaderActive()) {
        qDebug() << "startBootLoader: no RS232 download is running";
        return;
    }
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    if (Global::instance()->m_connectionState.load() != Opened) {
        checker->stopDownloadConnectCheck();
        if (!m_bootRetryPending) {
            m_bootRetryPending = true;
            QTimer::singleShot(downloadPauseMs(), this, [this] {
                m_bootRetryPending = false;
                startBootLoader();
            });
        }
        return;
    }
    const QString problem = bootImageProblem(m_firmwareImage, m_firmwareKind);
    if (!problem.isEmpty()) {
        failBootLoader(problem);
        return;
    }
    if (checker->RS232BootloaderStage.load() == Greeting)
        write(kRebootRequest, 0x2B, kEnterBootloader);
    checker->startDownloadConnectCheck();
}

void RS232Protocol::receiveBootLoaderText()
{
    const int stage = DownloadConnectionChecker::instance()->RS232BootloaderStage.load();
    if (bootLoaderActive())
        startDownloadTimer();
    // While the result of "go" is awaited the bytes wait in the port for the timed read.
    if (stage == Go && m_rxBuffer.toUInt() == 0)
        return;
    dealRS232Download();
}

void RS232Protocol::dealRS232Download()
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, [this] { dealRS232Download(); }, Qt::QueuedConnection);
        return;
    }
    Global *g = Global::instance();
    if (m_port && m_port->isOpen())
        m_rxBuffer.append(m_port->readAll());
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    std::atomic<int> &stage = checker->RS232BootloaderStage;
    const int s = stage.load();
    if (!bootLoaderActive()) {
        m_rxBuffer.clear(); // no dialogue waits for these bytes
        return;
    }
    if (!m_rxBuffer.endsWith('\n') && s != Go)
        return; // a line is still coming
    const int blocks = m_firmwareImage.size() / kBootBlockSize;
    // Only the awaited answer counts as an answer for the watchdog: a bootloader that
    // echoes, prompts or prints banners but never says what is awaited still ends through
    // the watchdog's give-up for the stage, not in endless repeats.
    const auto answered = [g] { g->m_replySeen = true; };

    switch (s) {
    case Greeting:
        if (m_rxBuffer.contains("bootloader")) {
            answered();
            m_rxBuffer.clear();
            stage = Kind;
            writeArray(m_firmwareKind.toLatin1() + '\r');
        }
        break;
    case Kind:
        // Lines before the answer (an echo of the kind, a prompt, a banner) are kept with
        // it; a kind that is not right ends through the watchdog ("Firmware not match!").
        if (m_rxBuffer.contains("right")) {
            answered();
            m_rxBuffer.clear();
            stage = Erasing;
            writeArray(QByteArrayLiteral("e\r"));
        }
        break;
    case Erasing:
        if (m_rxBuffer.contains("erased successfully")) {
            answered();
            m_rxBuffer.clear();
            stage = WriteCommand;
            writeArray(QByteArrayLiteral("w\r"));
        }
        break;
    case WriteCommand: {
        if (!m_rxBuffer.contains("switch to block receive mode..."))
            break;
        answered();
        m_rxBuffer.clear();
        const int block = m_downloadPos.load();
        if (block < 0 || block >= blocks) {
            failBootLoader(bootImageProblem(m_firmwareImage, m_firmwareKind));
            break;
        }
        stage = Block;
        const int start = block * kBootBlockSize;
        for (int piece = 0; piece < kBootBlockSize / kBootPieceSize; ++piece)
            writeArray(m_firmwareImage.mid(start + piece * kBootPieceSize, kBootPieceSize));
        writeArray(QByteArrayLiteral("\r"));
        m_downloadPos = block + 1;
        break;
    }
    case Block:
        if (m_rxBuffer.contains("programmed.")) {
            answered();
            m_rxBuffer.clear();
            const int done = m_downloadPos.load();
            emit sigProgress(blocks > 0 ? done * 100 / blocks : 100);
            if (done < blocks) {
                stage = WriteCommand;
                writeArray(QByteArrayLiteral("w\r"));
                break;
            }
            stage = Go;
            checker->stopDownloadConnectCheck();
            m_downloadPos = 0;
            writeArray(QByteArrayLiteral("go\r"));
            const quint32 run = m_downloadRun.load();
            QTimer::singleShot(bootResultDelayMs(), this, [this, run] {
                if (m_downloadRun.load() == run)
                    dealRS232Download();
            });
        } else if (m_rxBuffer.contains("wrong data")) {
            answered();
            m_rxBuffer.clear();
            endBootLoader(BootFailed);
            emit g->sigDisconnected();
            emit sigShowMsg(tr("Warning"), tr("Firmware data is wrong, please check!"));
        }
        break;
    case Go: {
        const QByteArray result = m_rxBuffer;
        m_rxBuffer.clear();
        // A result that is no number reads as 0, as the bootloader's success.
        if (result.isEmpty() || result.toUInt() == 0) {
            endBootLoader(BootIdle);
            QMetaObject::invokeMethod(g, "updateFormulaODValue", Qt::QueuedConnection);
            emit sigShowMsg(tr("Download Status"), tr("Download Finished!"));
        } else {
            qDebug() << "bootloader result:" << result;
            endBootLoader(BootFailed);
            emit sigShowMsg(tr("Warning"), tr("Programming error! Please Check Connection and Firmware!"));
        }
        break;
    }
    default:
        break;
    }
}
