#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// The master side of a pseudo-terminal in raw mode. The slave path is what a
// serial-port user opens; an optional symbolic link gives it a fixed name.
// The object keeps the slave open itself so that the master never sees a hang-up
// while no one is connected (no spinning on a hung-up descriptor).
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

    void write(const QByteArray &bytes);
    // Reads whatever the master holds right now and emits it.
    void drain();

signals:
    void sigBytesReceived(const QByteArray &bytes);

private:
    void flushOut();
    void close();

    int m_master = -1;
    int m_slaveKeep = -1;
    QString m_slavePath;
    QString m_linkPath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
};
