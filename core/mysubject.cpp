/*
 * Carries engine replies from the thread that emits them to the windows. attachEngine hooks up an
 * engine's signals; each reply is numbered in the emitting thread, then posted to this object's
 * thread, where relayReply drops what is out of date, turns the rest into text and emits
 * updateData while the link is open. Write answers take a parallel queued path through
 * updateWriteReply. What is out of date is judged by state kept in Global: the link session, the
 * order of replies and the polled objects.
 */
#include "core/mysubject.h"
#include "core/engineinterface.h"
#include "core/formula.h"
#include "core/global.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>
#include <memory>
#include <mutex>

MySubject *MySubject::instance()
{
    static std::unique_ptr<MySubject> s_instance;
    static QMutex s_mutex;
    if (!s_instance) {
        QMutexLocker locker(&s_mutex);
        if (!s_instance)
            s_instance.reset(new MySubject);
    }
    return s_instance.get();
}

MySubject::MySubject(QObject *parent) : QObject(parent)
{
    // The relay and its listeners belong to the GUI thread, whoever asks first.
    if (QCoreApplication *app = QCoreApplication::instance()) {
        // Posted calls run in the thread this object lives in, so the move decides where replies
        // are handled. Qt moves only an object without a parent, which is how instance() creates
        // it.
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
    Global *g = Global::instance();
    // Later engines come in through this signal, those already registered through the two calls
    // below. An engine that arrives both ways is still connected once.
    connect(g, &Global::sigEngineRegistered, this, &MySubject::attachEngine);
    attachEngine(g->engineFor(RS232));
    attachEngine(g->engineFor(PeakCAN));
}

MySubject::~MySubject() = default;

void MySubject::attachEngine(EngineInterface *engine, EngineInterface *previous)
{
    if (previous && previous != engine) {
        // take() also removes the entry, so the same engine can be attached again later. For an
        // engine not in the map it yields an empty connection, and disconnecting that does
        // nothing.
        disconnect(m_replyRelays.take(previous));
        disconnect(previous, &EngineInterface::sigWriteReply, this, &MySubject::updateWriteReply);
        disconnect(previous, &EngineInterface::sigDriverSampleFinished, this, &MySubject::sigDriverSampleFinished);
    }
    if (engine) {
        // Both queued into the same thread: a write's updateData comes before its writeReplied.
        // A reply is numbered in the engine's thread as it leaves, so its place against the
        // user's writes is known when it arrives.
        if (!m_replyRelays.contains(engine)) {
            // Qt::UniqueConnection does not work with lambdas, so the map lookup stands in for it:
            // without it a second attach would relay each reply twice.
            m_replyRelays.insert(
                engine, connect(
                            engine, &EngineInterface::sigReply, this,
                            [this](uint od, uint data, const QByteArray &ba, bool ok, int session) {
                                const quint64 relayed = Global::instance()->noteReplyRelayed();
                                QMetaObject::invokeMethod(
                                    this, [=] { relayReply(od, data, ba, ok, session, relayed); },
                                    Qt::QueuedConnection);
                            },
                            Qt::DirectConnection));
            // A leftover key would make a new engine created at the same address look already
            // attached, and its replies would not be relayed.
            connect(engine, &QObject::destroyed, this, [this, engine] { m_replyRelays.remove(engine); });
        }
        connect(engine, &EngineInterface::sigWriteReply, this, &MySubject::updateWriteReply,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        connect(engine, &EngineInterface::sigDriverSampleFinished, this, &MySubject::sigDriverSampleFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
}

namespace {
// A reply relayed before its link closed may be delivered after the next link opened.
bool ofAnotherSession(uint od, int session)
{
    // With session 4 open, a reply of session 3 is dropped, while one of session 4 or -1 passes.
    if (session < 0 || session == Global::instance()->linkSession())
        return false;
    qDebug().noquote() << QString::number(od, 16).toUpper() << "reply of a link closed since, dropped";
    return true;
}
} // namespace

void MySubject::updateWriteReply(uint od, uint data, bool ok, int session)
{
    if (ofAnotherSession(od, session))
        return;
    Global *g = Global::instance();
    // Global is told even when the link is not open and nothing is emitted below.
    g->writeAnswered(od);
    const QString strData = ok ? Formula::valueToString(od, data, QByteArray()) : g->abortCodeName(data);
    if (g->m_connectionState.load() == Opened)
        emit writeReplied(od, strData, ok);
}

void MySubject::updateUI(uint od, uint data, QByteArray ba, bool ok, int session)
{
    relayReply(od, data, ba, ok, session, 0);
}

void MySubject::relayReply(uint od, uint data, const QByteArray &ba, bool ok, int session, quint64 relayed)
{
    if (ofAnotherSession(od, session))
        return;
    Global *g = Global::instance();
    // Only a successful reply with a known place in the order can be held back here; a refusal
    // goes on to the windows. updateUI passes 0 and so skips this test.
    if (ok && relayed != 0 && g->readBeforeWriteAsked(od, relayed) && g->isPolled(od)) {
        qDebug().noquote() << QString::number(od, 16).toUpper() << "value read before its write was asked for, not shown";
        return;
    }
    QString strData;
    if (ok) {
        strData = Formula::valueToString(od, data, ba);
    } else {
        strData = g->abortCodeName(data);
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            // Emptied first, so that only the latest refusal is left in it.
            g->m_lastReadError.clear();
            g->m_lastReadError.insert(od, strData);
        }
        qDebug().noquote() << QString::number(od, 16).toUpper() << "read error! Error code : "
                           << QString::number(data, 16).toUpper() << strData;
    }
    if (g->m_connectionState.load() == Opened)
        emit updateData(od, strData, ok);
}
