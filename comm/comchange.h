#pragma once
#include <QObject>
#include <QStringList>

class QFileSystemWatcher;
class QTimer;

// Watches the serial ports present and emits plugSig() once for every port that
// appears or disappears. Lives in the thread that creates it (the GUI thread). Reading the
// port list is costly, so it is read when a folder that holds ports changes ("/dev" and
// the folders of the extra ports), and otherwise only now and then on a timer.
class ComChange : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 5000;
    // A folder change is followed by more while the system sets a new port up: wait for them.
    static constexpr int kSettleMs = 100;
    static int pollIntervalMs();
    // Test seam: a negative value restores the default. Takes effect for watchers created later.
    static void setPollIntervalOverride(int ms);

    // The process-wide watcher, created on first use.
    static ComChange *instance();

    explicit ComChange(QObject *parent = nullptr);

    QStringList ports() const { return m_ports; }

signals:
    void plugSig();

public slots:
    // Compares the port list with the last one and emits for each change.
    void checkPorts();

private:
    QTimer *m_timer;
    QTimer *m_settleTimer;
    QFileSystemWatcher *m_folderWatcher;
    QStringList m_ports;
};
