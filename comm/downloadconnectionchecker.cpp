#include "comm/downloadconnectionchecker.h"

#include "core/global.h"
#include "core/shutdownhooks.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

std::atomic<int> s_tickOverride{0};

std::unique_ptr<DownloadConnectionChecker> &instanceHolder()
{
    static std::unique_ptr<DownloadConnectionChecker> s_instance;
    return s_instance;
}

// The checker's thread must stop while the application still exists.
void destroyInstance() { instanceHolder().reset(); }

} // namespace

void DownloadConnectionChecker::setTickOverride(int ms) { s_tickOverride = ms; }

int DownloadConnectionChecker::tickMs()
{
    const int v = s_tickOverride.load();
    return v > 0 ? v : kTickMs;
}

DownloadConnectionChecker *DownloadConnectionChecker::instance()
{
    static QMutex s_mutex;
    std::unique_ptr<DownloadConnectionChecker> &holder = instanceHolder();
    if (!holder) {
        QMutexLocker locker(&s_mutex);
        if (!holder) {
            holder.reset(new DownloadConnectionChecker);
            ShutdownHooks::add(destroyInstance);
            if (QCoreApplication::instance())
                qAddPostRoutine(destroyInstance);
        }
    }
    return holder.get();
}

DownloadConnectionChecker::DownloadConnectionChecker(QObject *parent) : QObject(parent)
{
    // The timer exists before anyone can ask to start or stop it; it moves to the
    // checker's thread with its parent and is only ever started and stopped there.
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &DownloadConnectionChecker::checkDownloadConnection);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("download watchdog"));
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
    qDebug() << "DownloadConnectionChecker: " << QThread::currentThread();
}

DownloadConnectionChecker::~DownloadConnectionChecker()
{
    if (m_thread->isRunning()) {
        QThread *const caller = QThread::currentThread();
        if (caller != m_thread) {
            QMetaObject::invokeMethod(
                this,
                [this, caller] {
                    m_timer->stop();
                    moveToThread(caller);
                },
                Qt::BlockingQueuedConnection);
        }
        m_thread->quit();
        if (caller != m_thread)
            m_thread->wait();
    }
    delete m_thread;
}

int DownloadConnectionChecker::dialogueOf(int connectionType)
{
    switch (connectionType) {
    case RS485:
        return Rs485Dialogue;
    case PeakCAN:
    case ChuangxinCAN:
    case ZlgCAN:
        return CanDialogue;
    default:
        return Rs232Dialogue;
    }
}

std::atomic<int> &DownloadConnectionChecker::stageWord(int dialogue)
{
    switch (dialogue) {
    case Rs485Dialogue:
        return m_rs485Stage;
    case CanDialogue:
        return m_canStage;
    default:
        return RS232BootloaderStage;
    }
}

bool DownloadConnectionChecker::disarm(int dialogue)
{
    int expected = dialogue;
    return dialogue != NoDialogue && m_armed.compare_exchange_strong(expected, NoDialogue);
}

bool DownloadConnectionChecker::isArmedFor(int connectionType) const
{
    return m_armed.load() == dialogueOf(connectionType);
}

void DownloadConnectionChecker::startDownloadConnectCheck()
{
    m_silentTicks = 0;
    if (!m_checking.exchange(true)) {
        ++m_startCount;
        QMetaObject::invokeMethod(this, [this] { applyTimerState(); }, Qt::QueuedConnection);
    }
}

void DownloadConnectionChecker::stopDownloadConnectCheck()
{
    m_silentTicks = 0;
    if (m_checking.exchange(false))
        QMetaObject::invokeMethod(this, [this] { applyTimerState(); }, Qt::QueuedConnection);
}

void DownloadConnectionChecker::applyTimerState()
{
    // Start and stop requests from several threads may arrive in any order: the timer
    // follows the last request, whatever order the invocations take. A stop and a new
    // start that both come before the timer heard of the stop still give the new start a
    // full first period (the timer is started afresh, not left ticking).
    const int starts = m_startCount.load();
    if (m_checking && (!m_timer->isActive() || m_startsApplied != starts)) {
        m_startsApplied = starts;
        m_timer->start(tickMs());
    } else if (!m_checking && m_timer->isActive()) {
        m_timer->stop();
    }
}

void DownloadConnectionChecker::checkDownloadConnection()
{
    if (!m_checking)
        return; // a tick that was already due when the stop came
    Global *g = Global::instance();
    if (g->m_connectionState.load() != Opened) {
        stopDownloadConnectCheck();
        return;
    }
    if (g->m_replySeen.exchange(false)) {
        m_silentTicks = 0;
        return;
    }
    const int silent = ++m_silentTicks;
    if (silent < kGiveUpTick) {
        qDebug() << "download watchdog: no reply, resend" << silent;
        emit sigResend();
        return;
    }

    const int type = g->m_connectionType.load();
    // The download is over: a link that opens later does not resume it by itself.
    disarm(dialogueOf(type));
    emit g->sigDisconnected();
    stopDownloadConnectCheck();
    std::atomic<int> *stage = nullptr;
    int endStage = 0;
    switch (type) {
    case RS232:
        stage = &RS232BootloaderStage;
        endStage = 7;
        break;
    case RS485:
        stage = &m_rs485Stage;
        endStage = RS485_232DownloadState::Failed;
        break;
    case PeakCAN:
    case ChuangxinCAN:
        stage = &m_canStage;
        endStage = CANDownloadState::Failed;
        break;
    default:
        break; // other links get no message and keep their stage
    }
    if (stage) {
        const QString message = silentStageMessage(type, stage->load());
        qDebug() << "download watchdog: gave up in stage" << stage->load();
        stage->store(endStage);
        if (!message.isEmpty())
            emit sigShowMsg(tr("Warning"), message);
    }
    m_silentTicks = 0;
}

QString DownloadConnectionChecker::silentStageMessage(int connectionType, int stage) const
{
    if (connectionType == RS232) {
        switch (stage) {
        case 1:
            return tr("Shake hands with no response! Please Check Connection!");
        case 2:
            return tr("Firmware not match!");
        case 3:
            return tr("Erase with no response! Please Check Connection!");
        case 4:
            return tr("Write command with no response! Please Check Connection!");
        case 5:
            return tr("Programming overtime! Please Check Connection!");
        default:
            return QString();
        }
    }
    switch (stage) {
    case RS485_232DownloadState::Bootloader:
        return tr("Bootloader with no response! Please Check Connection!");
    case RS485_232DownloadState::Erase:
        return tr("Erase with no response! Please Check Connection!");
    case RS485_232DownloadState::Downloading:
        return tr("Downloading with no response! Please Check Connection!");
    case RS485_232DownloadState::Finished:
        return tr("Download finished but no response! Please Check Connection!");
    default:
        return stage >= 7 ? tr("Unknown error during download! Please Check Connection!") : QString();
    }
}
