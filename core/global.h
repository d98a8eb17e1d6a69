#pragma once
#include "core/myspinlock.h"
#include "core/objectentry.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>

class EngineInterface;

// Kinds of link.
enum ConnectionType { RS232 = 0, RS485 = 1, PeakCAN = 2, ChuangxinCAN = 3, ZlgCAN = 4 };
// State of the link; any other value shows as Error.
enum ConnectionState { Offline = 0, Opened = 1, Closed = 2 };
// How the engines treat the next reply.
enum ProtocolMode { NormalMode = 0, FormulaMode = 1, PcScopeMode = 2, DriverScopeMode = 3, DownloadMode = 4 };
// Stages of the upload of the drive-recorded scope buffer.
enum DriverScopeState { Idle = 0, ControlRead = 1, UploadInit = 2, Read60 = 3, Read70 = 4, ReadWrite = 5 };
// Why the engine ended an upload of the drive's recording as failed.
enum ScopeUploadFault {
    ScopeUploadFine = 0,
    ScopeUploadOutOfPlace,        // a segment out of place (its toggle)
    ScopeUploadPastRecording,     // more bytes than the recording holds
    ScopeUploadShort,             // the drive ended short of the size it announced
    ScopeUploadAnnouncedTooLarge, // the size announced is larger than the recording
    ScopeUploadStalled            // nothing moved the upload on for the stall time
};

// The process-wide state of the program: the object dictionary, the link's type and
// state, the poll lists, the read-once list, the write queue and the flags shared by
// the windows and the protocol engines.
//
// Threads: Global lives in the GUI thread. The engines read and change the containers
// from their worker threads, so every container access (lists, indices, write queue,
// value cache, dictionary) is made under m_spinLock (a recursive mutex). Hold it only
// for the container operation, never while emitting a signal or waiting on another
// thread. Plain flags and modes are atomic.
class Global : public QObject
{
    Q_OBJECT
public:
    static Global *instance();
    ~Global() override;

    // ---- engines -------------------------------------------------------------------
    // The engine that serves a link type (0/1 serial, 2..4 CAN); nullptr when none.
    EngineInterface *engineFor(int connectionType) const;
    // An engine registers itself here once (nullptr unregisters). From then on Global
    // posts its requests to it, and MySubject relays every sigReply it emits (queued
    // into the GUI thread), whether MySubject exists yet or is created later.
    void setSerialEngine(EngineInterface *engine);
    void setCanEngine(EngineInterface *engine);
    // Empties the scope upload buffers of the engine of the current link (serial below
    // type 2, CAN otherwise).
    void resetScopeBuffers();

    // ---- object dictionary ---------------------------------------------------------
    // Loads m_datFilePath; false (the dictionary in use kept) when the file is not a
    // readable dictionary with at least one object.
    bool loadDatabase();
    // Whether path is a dictionary loadDatabase would take: an SQLite file with a table
    // "Sheet1" holding at least one object. Reads the first row only.
    static bool isDictionaryFile(const QString &path);
    static quint8 sdoDownloadCommand(const QString &dataType);

    QString getODIndex(uint od) const;
    QString getODSubIndex(uint od) const;
    QString getODText(uint od) const;
    QString getODNameCh(uint od) const;
    QString getODNameEn(uint od) const;
    QString getODName(uint od) const;
    QString getODComment(uint od) const;
    QString getODDataType(uint od) const;
    int getODBitLength(uint od) const;
    QString getODAttribute(uint od) const;
    bool isODReadOnly(uint od) const;
    QString getODSize(uint od) const;
    QString getODModbus(uint od) const;
    QString getODDefaultUnit(uint od) const;
    QStringList getODUnitList(uint od) const;
    QStringList getODFormulaKeys(uint od) const;
    QString getODUnitFormula(uint od, const QString &key) const;
    quint8 getODSdoCommand(uint od) const;
    bool hasOD(uint od) const;
    void setODValue(uint od, const QString &text);
    // The same for a value read in link session session (see linkSession): a value read on
    // a link closed since is not kept (a negative session: the session now open).
    void setODValue(uint od, const QString &text, int session);
    QString getODValue(uint od) const;
    uint getODByName(const QString &name) const;
    ObjectEntry getODEntry(uint od) const;
    // Name (Chinese and English) -> od, rebuilt by each load; serves getODByName.
    // Like every dictionary container it is read and swapped under m_spinLock.
    QHash<QString, uint> m_odNameHash;

    // ---- settings texts ------------------------------------------------------------
    QString abortCodeName(uint code) const;
    void loadLanguageSetting();
    void initAbortCodeNames();
    void loadPosActualOD();
    void loadDigitIOSettings();
    // Test seam: the system locale name used by loadLanguageSetting (empty = the system's).
    static void setLocaleNameOverride(const QString &name);

    // ---- supervision ---------------------------------------------------------------
    QString connectionStateText() const;
    // Timing of the supervision tick and of the delayed read of reRead(); tests may
    // override them (0 or less restores the default).
    static constexpr int kSupervisionIntervalMs = 200;
    static constexpr int kReReadDelayMs = 200;
    // Silent ticks answered by a resend before the link is declared Offline.
    static constexpr int kMaxResends = 5;
    static void setSupervisionIntervalOverride(int ms);
    static void setReReadDelayOverride(int ms);
    static int supervisionIntervalMs();
    static int reReadDelayMs();

    // ---- state (fields in the order of the data model) -------------------------------
    QSqlDatabase m_db;
    QString m_datFilePath = QStringLiteral("./vorin.dat3");
    std::atomic<bool> m_datChosenByUser{false};
    QHash<uint, ObjectEntry> m_odHash;
    mutable MySpinLock m_spinLock;
    QList<uint> m_odList;
    QStringList m_odTextList;
    QList<uint> m_formulaODList;
    QList<uint> m_formulaReadList;
    // Position of the formula input being read; the engine of the link owns it while the
    // inputs are read (EngineInterface::postReadFormulaInputs).
    std::atomic<int> m_formulaIndex{0};
    // Counts the starts of the formula-input reading (updateFormulaODValue, reRead): a start
    // still on its way to the engine when a later one is asked for is dropped there.
    std::atomic<quint32> m_formulaStart{0};
    std::atomic<bool> m_isDevMode{false};
    QList<uint> m_pollListA;
    std::atomic<int> m_pollIndexA{0};
    QList<uint> m_pollListB;
    std::atomic<int> m_pollIndexB{0};
    QList<uint> m_readOnceList;
    QList<uint> m_scopeODList;
    std::atomic<int> m_scopeRowBytes{0};
    std::atomic<int> m_scopeChannelIndex{0};
    // Pending writes in the order they were queued; a newer value for the same object
    // replaces the older one and moves to the back.
    QList<QPair<uint, quint32>> m_writeQueue;
    std::atomic<bool> m_replyOk{true};
    QHash<uint, QString> m_lastReadError;
    QMap<uint, QString> m_abortCodeNames;
    QString m_localeName;
    std::atomic<int> m_language{0};
    std::atomic<bool> m_replySeen{false};
    QPointer<QTimer> m_connectTimer; // the main window's close handler may delete it
    std::atomic<int> m_resendCount{0};
    std::atomic<int> m_supervisionHolds{0};
    std::atomic<int> m_connectionState{Closed};
    std::atomic<int> m_connectionType{RS232};
    std::atomic<bool> m_hasError{false};
    std::atomic<uint> m_errorWord1{0x0FFFFFFF};
    std::atomic<uint> m_errorWord2{0x0FFFFFFF};
    std::atomic<uint> m_maskWord1{0x10000};
    std::atomic<uint> m_maskWord2{0x10000};
    std::atomic<uint> m_posActualOD{0x606300};
    // Set by the main window when the drive's software version is read; cleared where the
    // drive may have changed: a link opened or lost, a dictionary loaded, formula inputs read
    // again. While it is clear the parameter tables, digital I/O pages and error history take
    // no reply.
    std::atomic<bool> m_versionChecked{false};
    std::atomic<int> m_driverID{0};
    QHash<QString, int> m_digitInHash;
    QStringList m_digitInList;
    QHash<QString, int> m_digitOutHash;
    QStringList m_digitOutList;
    std::atomic<int> m_protocolMode{FormulaMode};
    std::atomic<int> m_driverScopeState{Idle};
    std::atomic<int> m_scopeWriteState{0};
    std::atomic<bool> m_isScopeSingle{true};
    std::atomic<bool> m_isScopeRunning{false};
    // The engine ended the last upload of the drive's recording as failed (a segment out
    // of place, more or fewer bytes than announced, past its time bound); set before its
    // end is signalled, taken by the scope window at that end.
    std::atomic<bool> m_scopeUploadFailed{false};
    // Why (ScopeUploadFault), set with it.
    std::atomic<int> m_scopeUploadFault{ScopeUploadFine};
    QList<uint> m_asciiHexODList;
    QList<uint> m_modbusODList;

    // ---- write queue helpers (take the lock) ------------------------------------------
    // Queues raw value for od at the back (replacing a pending write of the same od).
    void enqueueWrite(uint od, quint32 value);
    // Takes the oldest pending write; false when the queue is empty. Writes of the objects
    // in held are passed over and stay queued.
    bool takeWrite(uint *od, quint32 *value, const QList<uint> &held = {});
    bool hasPendingWrite(const QList<uint> &held = {}) const;
    int writeQueueSize() const;
    // Copy of the queue in order (tests, diagnostics).
    QList<QPair<uint, quint32>> pendingWrites() const;

    // ---- bases of bit toggles (take the lock) --------------------------------------------
    // A link was opened (to another drive, maybe): values read or written before are no
    // base for a write any more, and writes still queued from the last link are dropped
    // (sigWritesDropped names them). The connection dialog calls it for every link it opens.
    void beginLinkSession();
    // The link session now open: an engine marks each request with it, and a reply of an
    // earlier session reaches no window and no value of this one. Any thread.
    int linkSession() const { return m_linkSession.load(); }
    // The value a toggle of single bits of od starts from: the value queued for od or
    // last written to it on this link, else the value read on this link. False when
    // there is neither: the other bits are unknown, so nothing is to be written.
    bool toggleBase(uint od, quint32 *value) const;
    // The drive answered a write of od (or refused it): once no write of od is queued or
    // on its way, the value it reported is the base again.
    void writeAnswered(uint od);
    // A write of od waits in the queue (the engine has not taken it yet).
    bool writeQueued(uint od) const;
    // od is in poll list A or B: it is read again before long.
    bool isPolled(uint od) const;
    // The order of replies on their way to the windows against the user's writes: each
    // reply handed to the relay takes the next number (any thread), and a write asked for
    // notes the number reached. A reply numbered at or below the note of its object's
    // latest write was read before that write was asked for.
    quint64 noteReplyRelayed() { return ++m_repliesRelayed; }
    bool readBeforeWriteAsked(uint od, quint64 relayed) const;

    // ---- poll-list runs (take the lock; list and cursor change together) ---------------
    // The poll cycle reads the element after the cursor (m_pollIndexA/B) next; the
    // read-once list has no cursor.
    //
    // A window holds the runs it shows: owner (the window) and the run's keys name a
    // hold. Several owners may hold the same run, or a run standing inside a longer one;
    // keys leave a list only when the last owner whose run placed or shares them lets go,
    // so hiding one window never stops the polling of another. In the read-once list a key
    // stays while any holder still waits for it (the engine takes keys out as it reads).
    enum PollList { ListA, ListB, ReadOnce };
    // Takes a hold of run for owner. When the list holds no run of it, run is appended
    // and the cursor set just before it, so it is read next; otherwise the hold shares the
    // run found. False (nothing changed) for an empty run or one owner already holds.
    bool appendPollRun(PollList list, const QList<uint> &run, const void *owner = nullptr);
    // Lets go of owner's hold of run: its keys that no other hold covers leave the list,
    // the cursor keeps pointing at the element it pointed at (or just before the removed
    // place). False when owner holds no such run.
    bool removePollRun(PollList list, const QList<uint> &run, const void *owner = nullptr);
    // Puts od at the front of the list with the cursor at its end, so od is read next; the
    // entry is owner's hold of od (an earlier one of the same owner goes first).
    void prependPollKey(PollList list, uint od, const void *owner = nullptr);
    // Lets go of owner's hold of od as removePollRun does.
    bool removePollKey(PollList list, uint od, const void *owner = nullptr);
    // Copies, for tests and diagnostics.
    QList<uint> pollList(PollList list) const;
    int pollCursor(PollList list) const;

    // ---- values typed for a write --------------------------------------------------------
    // The range of values a data type holds and its width; false for a type without one
    // (strings). Any pointer may be null.
    static bool dataTypeRange(const QString &dataType, qint64 *min, qint64 *max, int *bits = nullptr);
    // Why the value text typed in strUnit (a unit of the object or "DEC", "HEX", "ASCII")
    // cannot be written to od, in words for the user: the object, the value and the
    // object's range in that unit. Empty when it converts and fits the object's data type.
    QString writeRefusal(uint od, const QString &strData, const QString &strUnit) const;
    // The raw value a write of the value text typed in strUnit sends to od; false when
    // the text does not convert or does not fit the object's data type.
    bool writeValue(uint od, const QString &strData, const QString &strUnit, quint32 *value) const;

public slots:
    // Queues the value text typed in a unit or format word for od; false when nothing was
    // queued. A value that does not convert or does not fit the object's data type is
    // refused, and refusal (when given) receives the reason in words for the user; without
    // an open link nothing is queued and refusal says so.
    bool insertWriteOD(uint od, QString strData, QString strUnit, QString *refusal = nullptr);
    // The reason given for a value typed while no link is open.
    static QString noLinkRefusal();
    // The same for a value typed in a unit of another object (unitOd): the text is
    // converted with that object's unit formulas and must fit od's data type; a refusal
    // gives od's range in the unit typed.
    bool insertWriteODInUnitsOf(uint od, uint unitOd, const QString &strData, const QString &strUnit,
                                QString *refusal = nullptr);
    void checkConnection();
    void resend();
    // Response supervision; it starts only with the link open, no firmware download
    // running and no page holding it (a pause after a reboot, a file dialog).
    void startConnectCheck();
    void stopConnectCheck();
    // A page's pause (a reboot's silence) or a file dialog holds supervision stopped:
    // holds nest, and nothing starts it until the last holder lets go. The release that
    // ends the last hold starts it again and answers true.
    void holdSupervision();
    bool releaseSupervision();
    void updateFormulaODValue();
    void reRead();

signals:
    void sigDisconnected();
    // An engine was registered for a kind of link (previous: the engine it replaces,
    // nullptr when none). MySubject listens to relay the new engine's replies.
    void sigEngineRegistered(EngineInterface *engine, EngineInterface *previous);
    // Queued writes of these objects never left: a new link session dropped them. Windows
    // that showed them as written show them as not written.
    void sigWritesDropped(QList<uint> ods);
    // Unit formulas of the dictionary just loaded were refused (od and unit: the first of
    // them); text tells the user which and why. Once per load, from the event loop.
    void sigFormulaRefused(uint od, QString unit, QString text);

private:
    explicit Global(QObject *parent = nullptr);
    // Converts a value text in a unit or format word (a unit of unitOd) into the raw value
    // to write to od; false (with the reason) when it does not convert or fit.
    bool convertWriteText(uint od, uint unitOd, const QString &strData, const QString &strUnit, quint32 *value,
                          QString *reason) const;
    void readFirstOfListA();
    QList<uint> &pollListRef(PollList list);
    std::atomic<int> *pollCursorRef(PollList list);
    void removePollRange(PollList list, int pos, int count);
    // One owner's hold of a run; start: where the run it holds stands in the list.
    struct PollHold
    {
        const void *owner;
        QList<uint> run;
        int start;
    };
    QList<PollHold> &pollHoldsRef(PollList list);
    int findPollHold(PollList list, const void *owner, const QList<uint> &run);
    bool coveredByPollHold(PollList list, int pos);
    void releasePollHold(PollList list, int hold);
    static void stopTimersAtExit();

    // Link session of the values in the cache (ObjectEntry::valueSession), and the
    // writes of this session: the last value queued per object and how many of its
    // writes the engine has sent and the drive not yet answered.
    // Changed only under m_spinLock; read by the engines' threads without it.
    std::atomic<int> m_linkSession{0};
    QHash<uint, quint32> m_lastWritten;
    QHash<uint, int> m_writesOnTheWay;
    // Per object with a write not yet answered: the replies relayed when it was asked for.
    QHash<uint, quint64> m_writeAskedAt;
    std::atomic<quint64> m_repliesRelayed{0};
    QList<PollHold> m_pollHoldsA;
    QList<PollHold> m_pollHoldsB;
    QList<PollHold> m_readOnceHolds;
    QPointer<EngineInterface> m_serialEngine;
    QPointer<EngineInterface> m_canEngine;
    QTimer *m_reReadTimer = nullptr;
};
