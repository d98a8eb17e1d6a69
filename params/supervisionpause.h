#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

// A command that may leave the drive silent for a while (save to EEPROM, restore
// defaults, reboot) pauses the response supervision, so the silence is not taken for a
// lost link: supervision stops and the page's command buttons are disabled; when the
// pause ends the buttons are enabled, supervision starts again (only while the link is
// open) and, after a reboot, the unit-formula inputs are read again.
class SupervisionPause : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 2000;
    // Tests may shorten the pause; 0 or less restores the default.
    static void setPauseOverride(int ms);
    static int pauseMs();

    explicit SupervisionPause(QObject *parent = nullptr);

    // The buttons disabled while a pause runs.
    void setButtons(const QList<QWidget *> &buttons);
    // Starts a pause. rereadFormulas (after a reboot): the unit-formula inputs are read
    // again when it ends, not at once: that reading sends no queued write, so started at
    // once it would hold back the reboot write and then repeat its own request to a
    // drive gone silent.
    void start(bool rereadFormulas = false);
    bool isRunning() const { return m_running; }

signals:
    void sigFinished();

private:
    void finish();

    QList<QPointer<QWidget>> m_buttons;
    bool m_rereadFormulas = false;
    bool m_running = false;
};
