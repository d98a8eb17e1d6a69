#pragma once
#include <QObject>
#include <QStringList>

class QTimer;

// Watches the serial ports present and emits plugSig() once for every port that
// appears or disappears. Lives in the thread that creates it (the GUI thread) and looks
// at the port list on a timer.
class ComChange : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1000;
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
    QStringList m_ports;
};
