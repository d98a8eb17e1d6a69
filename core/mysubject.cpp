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
        if (thread() != app->thread())
            moveToThread(app->thread());
    }
    Global *g = Global::instance();
    connect(g, &Global::sigEngineRegistered, this, &MySubject::attachEngine);
    attachEngine(g->engineFor(RS232));
    attachEngine(g->engineFor(PeakCAN));
}

MySubject::~MySubject() = default;

void MySubject::attachEngine(EngineInterface *engine, EngineInterface *previous)
{
    if (previous && previous != engine) {
        disconnect(previous, &EngineInterface::sigReply, this, &MySubject::updateUI);
        disconnect(previous, &EngineInterface::sigWriteReply, this, &MySubject::updateWriteReply);
        disconnect(previous, &EngineInterface::sigDriverSampleFinished, this, &MySubject::sigDriverSampleFinished);
    }
    if (engine) {
        // Both queued into the same thread: a write's updateData comes before its writeReplied.
        connect(engine, &EngineInterface::sigReply, this, &MySubject::updateUI,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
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
    g->writeAnswered(od);
    const QString strData = ok ? Formula::valueToString(od, data, QByteArray()) : g->abortCodeName(data);
    if (g->m_connectionState.load() == Opened)
        emit writeReplied(od, strData, ok);
}

void MySubject::updateUI(uint od, uint data, QByteArray ba, bool ok, int session)
{
    if (ofAnotherSession(od, session))
        return;
    Global *g = Global::instance();
    QString strData;
    if (ok) {
        strData = Formula::valueToString(od, data, ba);
    } else {
        strData = g->abortCodeName(data);
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_lastReadError.clear();
            g->m_lastReadError.insert(od, strData);
        }
        qDebug().noquote() << QString::number(od, 16).toUpper() << "read error! Error code : "
                           << QString::number(data, 16).toUpper() << strData;
    }
    if (g->m_connectionState.load() == Opened)
        emit updateData(od, strData, ok);
}
