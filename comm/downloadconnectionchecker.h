#pragma once
#include <QObject>
#include <atomic>

class QThread;
class QTimer;

// Stages of the object-based firmware download (RS485 and CAN); the stage words below
// hold these values.
namespace RS485_232DownloadState {
enum Value : int { Firmware = 0, Bootloader = 1, Erase = 2, Downloading = 3, Finished = 4, Success = 5, Failed = 6 };
}
namespace CANDownloadState = RS485_232DownloadState;

// Watches the link while a firmware download runs (the response supervision is off then):
// a timer on a thread of its own ticks every tickMs(); a tick that finds no frame received
// since the previous one asks for the last request again (sigResend), and the third such
// tick in a row ends the download: the link is closed through Global::sigDisconnected()
// and the download page hears which stage went silent.
//
// It also holds the stage words of the three download dialogues, so that its message can
// name the stage. They are written by the download pages, the connection dialog, the
// engines' dialogues and the checker, from their own threads.
//
// Start and stop may be called from any thread; the timer is started and stopped only on
// the checker's thread, and it exists from construction on.
class DownloadConnectionChecker : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTickMs = 1500;
    // Silent ticks: the first ones resend, this one gives up.
    static constexpr int kGiveUpTick = 3;
    // Tests may shorten the tick (0 or less restores the default).
    static void setTickOverride(int ms);
    static int tickMs();

    static DownloadConnectionChecker *instance();
    ~DownloadConnectionChecker() override;

    // Stage of the RS232 text bootloader dialogue, 0 to 7.
    std::atomic<int> RS232BootloaderStage{0};
    // Stage of the object-based download on RS485 (RS485_232DownloadState).
    std::atomic<int> m_rs485Stage{0};
    // Stage of the object-based download on CAN (CANDownloadState).
    std::atomic<int> m_canStage{0};

    // The three download dialogues, one per stage word: RS485 runs the object download in
    // the serial frame, every CAN type runs it in CAN frames, RS232 (and any other type)
    // talks to the text bootloader.
    enum Dialogue : int { NoDialogue = 0, Rs232Dialogue = 1, Rs485Dialogue = 2, CanDialogue = 3 };
    static int dialogueOf(int connectionType);
    // The stage word of a dialogue (RS232's for NoDialogue).
    std::atomic<int> &stageWord(int dialogue);

    // A download runs only when the user's Download press armed it, and only in the
    // dialogue of the page that was pressed: a link that opens resumes it only when it is
    // of that dialogue, and an engine acts on download replies only while its dialogue is
    // armed. Armed from the press (GUI thread) until the download ends in success, in
    // failure or by a stop (any thread).
    void arm(int dialogue) { m_armed = dialogue; }
    // Disarms dialogue if it is the one armed (any thread); true when it was.
    bool disarm(int dialogue);
    int armedDialogue() const { return m_armed.load(); }
    // True when the dialogue of the link type is armed.
    bool isArmedFor(int connectionType) const;

    // True between a start and a stop.
    bool isChecking() const { return m_checking; }
    int silentTicks() const { return m_silentTicks; }

signals:
    void sigShowMsg(QString title, QString message);
    void sigResend();

public slots:
    // One tick (the checker's thread).
    void checkDownloadConnection();
    // Any thread. A start while the watchdog runs keeps its period.
    void startDownloadConnectCheck();
    void stopDownloadConnectCheck();

private:
    explicit DownloadConnectionChecker(QObject *parent = nullptr);
    // On the checker's thread: brings the timer in line with m_checking.
    void applyTimerState();
    // The message for a silent stage of the link type, empty where there is none.
    QString silentStageMessage(int connectionType, int stage) const;

    QThread *m_thread = nullptr;
    QTimer *m_timer = nullptr;
    std::atomic<bool> m_checking{false};
    std::atomic<int> m_armed{NoDialogue};
    std::atomic<int> m_silentTicks{0};
    // Starts after a stop (any thread), and the last of them the timer was started for
    // (the checker's thread).
    std::atomic<int> m_startCount{0};
    int m_startsApplied = 0;
};
