#pragma once
// Shared pieces of the link engine tests: dictionary entries put straight into Global,
// an engine whose transport records the payloads it sends, and the master side of a
// pseudo-terminal that plays the drive byte by byte.
#include "comm/protocolengine.h"
#include "core/global.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

inline void addTestObject(uint od, const QString &dataType)
{
    Global *g = Global::instance();
    ObjectEntry e;
    e.Index = QStringLiteral("%1").arg(od >> 8, 4, 16, QLatin1Char('0')).toUpper();
    e.SubIndex = QStringLiteral("%1").arg(od & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    e.DataType = dataType;
    e.sdoCommand = Global::sdoDownloadCommand(dataType);
    std::lock_guard<MySpinLock> lock(g->m_spinLock);
    g->m_odHash.insert(od, e);
}

// Resets what the poll cycle reads and changes in Global.
inline void resetPollState(const QList<uint> &listA, const QList<uint> &listB, int mode = NormalMode)
{
    Global *g = Global::instance();
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_pollListA = listA;
        g->m_pollListB = listB;
        g->m_readOnceList.clear();
        g->m_writeQueue.clear();
        g->m_formulaODList.clear();
    }
    g->m_pollIndexA = 0;
    g->m_pollIndexB = 0;
    g->m_formulaIndex = 0;
    g->m_protocolMode = mode;
    g->m_driverScopeState = Idle;
}

// The texts relayed for od by a spy on MySubject::updateData, with their success flags.
inline QList<QPair<QString, bool>> relayedFor(const QSignalSpy &relayed, uint od)
{
    QList<QPair<QString, bool>> out;
    for (const QList<QVariant> &args : relayed) {
        if (args.at(0).toUInt() == od)
            out.append({args.at(1).toString(), args.at(2).toBool()});
    }
    return out;
}

inline QByteArray payload(quint8 cmd, uint od, quint32 data) { return ProtocolEngine::buildPayload(od, cmd, data); }

// An engine whose transport keeps every payload it sends.
class CaptureEngine : public ProtocolEngine
{
public:
    CaptureEngine() : ProtocolEngine(QStringLiteral("capture engine"))
    {
        qRegisterMetaType<QByteArray>();
        startThread();
    }
    ~CaptureEngine() override { stopThread(); }

    QList<QByteArray> sent() const
    {
        QMutexLocker l(&m_mutex);
        return m_sent;
    }
    QByteArray lastSent() const
    {
        QMutexLocker l(&m_mutex);
        return m_sent.isEmpty() ? QByteArray() : m_sent.last();
    }
    int sentCount() const
    {
        QMutexLocker l(&m_mutex);
        return m_sent.size();
    }
    void clearSent()
    {
        QMutexLocker l(&m_mutex);
        m_sent.clear();
    }

    // One reply payload through the receive path, on the engine thread.
    void reply(const QByteArray &p)
    {
        runOnEngineThread([&] { handleReply(p, p); });
    }
    bool poll()
    {
        bool r = false;
        runOnEngineThread([&] { r = pollNextOD(); });
        return r;
    }
    // A request as Global posts it, waited for.
    void request(uint od, quint8 cmd, quint32 data)
    {
        postWrite(od, cmd, data);
        runOnEngineThread([] {});
    }
    // Bytes that could not be read as a reply came in.
    void badInput()
    {
        runOnEngineThread([this] { repeatAfterBadInput(); });
    }
    void supervisionRepeat()
    {
        postResend();
        runOnEngineThread([] {});
    }
    template<typename T> T onEngine(const std::function<T()> &f)
    {
        T r{};
        runOnEngineThread([&] { r = f(); });
        return r;
    }

protected:
    QByteArray encodeRequest(uint od, quint8 cmd, quint32 data) const override { return buildPayload(od, cmd, data); }
    bool transmit(const QByteArray &bytes) override
    {
        QMutexLocker l(&m_mutex);
        m_sent.append(bytes);
        return true;
    }

private:
    mutable QMutex m_mutex;
    QList<QByteArray> m_sent;
};

// The master side of a pseudo-terminal in raw mode; the engine opens slavePath().
class PtyPeer
{
public:
    PtyPeer()
    {
        m_fd = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_fd < 0 || grantpt(m_fd) != 0 || unlockpt(m_fd) != 0)
            return;
        m_slave = QString::fromLocal8Bit(ptsname(m_fd));
        termios t;
        tcgetattr(m_fd, &t);
        cfmakeraw(&t);
        tcsetattr(m_fd, TCSANOW, &t);
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        // Keep a slave descriptor so the master never sees a hang-up between opens.
        m_keep = ::open(m_slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    }
    ~PtyPeer()
    {
        if (m_keep >= 0)
            ::close(m_keep);
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isValid() const { return m_fd >= 0 && !m_slave.isEmpty(); }
    QString slavePath() const { return m_slave; }

    void send(const QByteArray &bytes)
    {
        const char *p = bytes.constData();
        qint64 left = bytes.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, size_t(left));
            if (n <= 0)
                return;
            p += n;
            left -= n;
        }
    }
    // Reads exactly n bytes within timeoutMs (fewer on time-out); the event loop runs meanwhile.
    QByteArray read(int n, int timeoutMs = 2000)
    {
        QElapsedTimer clock;
        clock.start();
        while (m_buffer.size() < n && clock.elapsed() < timeoutMs) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t got = ::read(m_fd, buf, sizeof buf);
                if (got > 0)
                    m_buffer.append(buf, int(got));
            }
            QCoreApplication::processEvents();
        }
        const QByteArray out = m_buffer.left(n);
        m_buffer.remove(0, out.size());
        return out;
    }
    // Everything that arrives within ms.
    QByteArray readFor(int ms)
    {
        QByteArray all = read(1 << 20, ms);
        return all;
    }

private:
    int m_fd = -1;
    int m_keep = -1;
    QString m_slave;
    QByteArray m_buffer;
};
