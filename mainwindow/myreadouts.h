#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QWidget>

class QTimer;

// Widgets that show values read from the drive. Without an open link nothing they show is
// current: they keep their last values in a disabled (greyed) look, and each becomes
// current again with the next reply of its own object. A lost link greys them by itself;
// an owner that learns of an opened or closed link calls linkChanged.
//
// A value the drive has not answered for staleMs() looks stale (greyed text, or a faded
// widget) while the field stays in service: the user can still type, choose and write,
// and the next reply makes it current again. A refused read is an answer too: a value
// field shows the abort's name in the refused look (red), the same in every window.
// An owner that ignores some replies (TakenByOwner) tells which it took: a reply it did
// not take leaves what it shows as old as it is. Widgets leave with their destruction.
class MyReadOuts : public QObject
{
    Q_OBJECT
public:
    // The age at which a value is no longer taken for current, whatever the interval its
    // object is polled at. A healthy link reads every object of every window open (all the
    // parameter tables, both PDO pages, the dictionary window, the scope, both digital I/O
    // pages and the error windows: 54 + 260 polled objects) at least every 8.7 s on a
    // serial link at 115200 baud (measured against the simulated drive); a slow drive, or
    // a scope capture that stops the polling, leaves values older than this.
    static constexpr int kStaleMs = 12000;
    // Tests may shorten the age of a value taken for no longer read (0 or less: default).
    static void setStaleOverride(int ms);
    static int staleMs();
    // Whether widget shows its value in the stale look.
    static bool looksStale(const QWidget *widget);

    // Which replies make a value current: every reply of its object, or only those the
    // owner took (a window that ignores some replies tells which it took through taken).
    enum Freshness { EveryReply, TakenByOwner };
    explicit MyReadOuts(QObject *parent = nullptr, Freshness freshness = EveryReply);

    // How a widget added looks: as it is until setCurrent or od's next reply, or as the
    // widgets of od looked had it been added with them (a field made only when its row
    // comes into view: out of service without a link, and current, stale or refused as
    // od's last reply taken here left it).
    enum Joining { KeepsItsLook, TakesObjectsLook };
    // widget shows object od. A widget added again moves to the new object.
    void add(uint od, QWidget *widget, Joining joining = KeepsItsLook);
    void setCurrent(bool current);
    // After the link opened or closed: without an open link nothing shown is current.
    void linkChanged();
    int size() const { return m_entries.size(); }
    // The owner took a reply of od (readOk false: a refused read): its widgets are current.
    void taken(uint od, bool readOk) { freshValue(od, readOk); }

private:
    struct ReadOut
    {
        uint od = 0;
        QWidget *widget = nullptr;
        QElapsedTimer lastRead; // since the last reply
        bool stale = false;
    };

    void remove(QObject *widget);
    void freshValue(uint od, bool ok);
    void markValuesNoLongerRead();
    // A value is current: the age check runs until none is.
    void keepAgeing();
    static void setStaleLook(QWidget *widget, bool stale);

    // The last reply of each object since the last setCurrent, with or without widgets:
    // a widget that joins later takes its look from it.
    struct Reply
    {
        QElapsedTimer at;   // the last reply, value or refusal
        QElapsedTimer okAt; // the last value
        bool ok = true;     // whether the last reply was a value
    };
    QHash<uint, Reply> m_lastReply;
    // What the last setCurrent made of every widget (none yet: each keeps its own).
    enum class Service { Unset, Current, NotCurrent };
    Service m_service = Service::Unset;

    QHash<QObject *, ReadOut> m_entries;
    QMultiHash<uint, QObject *> m_byOD;
    QTimer *m_ageCheck = nullptr;
};
