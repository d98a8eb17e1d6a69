#pragma once
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class QTimer;

// A command that may leave the drive silent for a while (save to EEPROM, restore
// defaults, reboot) pauses the response supervision, so the silence is not taken for a
// lost link: supervision stops and the page's command buttons are disabled; when the
// pause ends the buttons are enabled, supervision starts again (only while the link is
// open) and, after a reboot, the unit-formula inputs are read again.
//
// Supervision is one for the whole program: pauses of several pages (and the holds of
// file dialogs) that overlap keep it stopped until the last of them ends, and only then
// does it start again (with the formula inputs read then, when a reboot asked for it).
class SupervisionPause : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPauseMs = 2000;
    // Tests may shorten the pause; 0 or less restores the default.
    static void setPauseOverride(int ms);
    static int pauseMs();

    explicit SupervisionPause(QObject *parent = nullptr);
    // A page that goes while its pause runs ends its share of the pause.
    ~SupervisionPause() override;

    // The buttons disabled while a pause runs.
    void setButtons(const QList<QWidget *> &buttons);
    // Starts a pause. rereadFormulas (after a reboot): the unit-formula inputs are read
    // again when it ends, not at once: that reading sends no queued write, so started at
    // once it would hold back the reboot write and then repeat its own request to a
    // drive gone silent. A start while this pause runs makes it last the full time again.
    void start(bool rereadFormulas = false);
    bool isRunning() const { return m_running; }

    // The shared share-count under every pause: hold stops supervision; release starts it
    // again when no pause or hold is left (rereadFormulas: read the unit-formula inputs
    // then, once the link is open).
    static void holdSupervision();
    static void releaseSupervision(bool rereadFormulas = false);

    // A hold for as long as the object lives: a file dialog (and the work after it) keeps
    // supervision stopped, and its end starts supervision only when no other pause or
    // hold is left.
    class Hold
    {
    public:
        Hold() { holdSupervision(); }
        ~Hold() { releaseSupervision(); }
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
    };

signals:
    void sigFinished();

private:
    void finish();

    QList<QPointer<QWidget>> m_buttons;
    QTimer *m_timer = nullptr;
    bool m_rereadFormulas = false;
    bool m_running = false;
};
