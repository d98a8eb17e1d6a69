#include "sim/simpty.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int kPeerPollMs = 5; // how often a hung-up master looks for the next user

} // namespace

SimPty::SimPty(QObject *parent) : QObject(parent) {}

SimPty::~SimPty() { close(); }

void SimPty::close()
{
    delete m_peerTimer;
    m_peerTimer = nullptr;
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_out.clear();
    if (!m_linkPath.isEmpty()) {
        QFile::remove(m_linkPath);
        m_linkPath.clear();
    }
}

bool SimPty::open(QString *error)
{
    int slave = -1;
    auto fail = [&](const char *what) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(strerror(errno)));
        if (slave >= 0)
            ::close(slave);
        close();
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    if (grantpt(m_master) != 0)
        return fail("grantpt");
    if (unlockpt(m_master) != 0)
        return fail("unlockpt");
    char name[256] = {0};
    if (ptsname_r(m_master, name, sizeof name) != 0)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);
    // Raw mode stays with the terminal after the slave is closed again.
    slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0)
        return fail("open slave");
    termios tio;
    if (tcgetattr(slave, &tio) != 0)
        return fail("tcgetattr");
    cfmakeraw(&tio);
    if (tcsetattr(slave, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    ::close(slave);
    slave = -1;
    const int flags = fcntl(m_master, F_GETFL);
    if (flags < 0 || fcntl(m_master, F_SETFL, flags | O_NONBLOCK) != 0)
        return fail("fcntl");

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimPty::drain);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimPty::flushOut);
    m_peerTimer = new QTimer(this);
    m_peerTimer->setInterval(kPeerPollMs);
    connect(m_peerTimer, &QTimer::timeout, this, &SimPty::watchForPeer);
    if (!hasPeer()) {
        m_readNotifier->setEnabled(false);
        m_peerTimer->start();
    }
    return true;
}

bool SimPty::makeLink(const QString &linkPath, QString *error)
{
    if (m_master < 0) {
        if (error)
            *error = QStringLiteral("pseudo-terminal not open");
        return false;
    }
    QFile::remove(linkPath);
    if (!QFile::link(m_slavePath, linkPath)) {
        if (error)
            *error = QStringLiteral("cannot create link %1 -> %2").arg(linkPath, m_slavePath);
        return false;
    }
    m_linkPath = linkPath;
    return true;
}

bool SimPty::hasPeer() const
{
    if (m_master < 0)
        return false;
    pollfd p = {m_master, POLLIN, 0};
    while (::poll(&p, 1, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return !(p.revents & POLLHUP);
}

void SimPty::drain()
{
    if (m_master < 0)
        return;
    QByteArray got;
    char buf[4096];
    bool hungUp = false;
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        hungUp = n < 0 && errno == EIO; // the last user closed the slave
        break; // EAGAIN, or nothing more
    }
    if (!got.isEmpty())
        emit sigBytesReceived(got);
    if (hungUp)
        onHangUp();
}

void SimPty::onHangUp()
{
    if (!m_peerTimer || m_peerTimer->isActive())
        return;
    // A serial line keeps nothing for the next user: drop what was not sent yet and
    // what the previous user left unread.
    m_out.clear();
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    discardUnread();
    m_readNotifier->setEnabled(false);
    m_peerTimer->start();
}

void SimPty::discardUnread()
{
    const int slave = ::open(m_slavePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave >= 0) {
        tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
}

void SimPty::watchForPeer()
{
    if (!hasPeer()) {
        // What a user wrote just before closing still reaches the drive, as bytes on a
        // wire would; the answers are lost.
        drain();
        return;
    }
    // A new user: bytes that reached the terminal around the previous user's close
    // (the kernel may still have been passing them on at the hang-up) are not for it.
    // Nothing has been sent to the new user yet: no request of it was read.
    discardUnread();
    m_peerTimer->stop();
    m_readNotifier->setEnabled(true);
    drain();
}

void SimPty::write(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    if (!hasPeer())
        return; // no one listens: the bytes are lost, as on an unplugged line
    m_out.append(bytes);
    flushOut();
}

void SimPty::flushOut()
{
    while (!m_out.isEmpty()) {
        const ssize_t n = ::write(m_master, m_out.constData(), size_t(m_out.size()));
        if (n > 0) {
            m_out.remove(0, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}
