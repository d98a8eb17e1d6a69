#pragma once
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class EngineInterface;

// The one relay of drive replies to the windows: every reply an engine parses arrives
// in updateUI (queued, in the GUI thread), is turned into text (the value, or the
// abort-code name of a refused request) and leaves through updateData, to which every
// window that shows drive values listens and filters by od.
//
// A value of a polled object read before the user asked for a write of it, and reaching
// the GUI thread only after (it was on its way when Return was pressed), is not passed
// on: it is the old value, and the write's answer or the next read tells the new one.
class MySubject : public QObject
{
    Q_OBJECT
public:
    static MySubject *instance();
    ~MySubject() override;

public slots:
    // One reply: the object, the raw value (the abort code when ok is false) and the
    // bytes of a completed string upload. ok travels with the reply it belongs to, and so
    // does the link session of its request: a reply of a link closed since (delivered
    // after the next link opened) reaches no window. A negative session is the one open.
    void updateUI(uint od, uint data, QByteArray ba, bool ok = true, int session = -1);
    // Relays the replies of engine from now on (queued into this object's thread);
    // stops relaying those of previous, if given.
    void attachEngine(EngineInterface *engine, EngineInterface *previous = nullptr);
    // The reply relayed last through updateUI answered a write of od: relayed as
    // writeReplied with the same text.
    void updateWriteReply(uint od, uint data, bool ok = true, int session = -1);

signals:
    void updateData(uint od, QString strData, bool isReadSuccess);
    // Follows the updateData of a reply that answers a write of od (pages that judge
    // their own writes listen to it instead of to every reply of the object).
    void writeReplied(uint od, QString strData, bool isWriteSuccess);
    // An engine finished uploading the drive's scope recording. Relayed on the same
    // queued path as the replies, so it follows the last sample's updateData.
    void sigDriverSampleFinished();

private:
    explicit MySubject(QObject *parent = nullptr);
    // relayed: the reply's place in the order of replies (0: unknown, passed on).
    void relayReply(uint od, uint data, const QByteArray &ba, bool ok, int session, quint64 relayed);

    QHash<EngineInterface *, QMetaObject::Connection> m_replyRelays;
};
