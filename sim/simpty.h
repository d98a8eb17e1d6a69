#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class QTimer;

// The master side of a pseudo-terminal in raw mode. The slave path is what a
// serial-port user opens; an optional symbolic link gives it a fixed name.
// It behaves like a serial line: while no one has the slave open, bytes written are
// lost, and when the last user closes it, unread bytes are discarded, so the next
// user does not read replies meant for the previous one. While no one is connected
// the master is hung up; a short timer watches for the next user instead of the
// read notifier (which would fire without end on a hung-up descriptor).
class SimPty : public QObject
{
    Q_OBJECT
public:
    explicit SimPty(QObject *parent = nullptr);
    ~SimPty() override;

    bool open(QString *error);
    // Creates (or replaces) a symbolic link at linkPath pointing at the slave.
    bool makeLink(const QString &linkPath, QString *error);
    QString slavePath() const { return m_slavePath; }
    bool isOpen() const { return m_master >= 0; }
    // Whether some user has the slave open right now.
    bool hasPeer() const;

    void write(const QByteArray &bytes);
    // Reads whatever the master holds right now and emits it.
    void drain();

signals:
    void sigBytesReceived(const QByteArray &bytes);

private:
    void flushOut();
    void close();
    void onHangUp();
    void watchForPeer();
    void discardUnread(); // empties the slave's input queue

    int m_master = -1;
    QString m_slavePath;
    QString m_linkPath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QTimer *m_peerTimer = nullptr;
    QByteArray m_out;
};
