/*
 * Stores posted requests in a mutex-guarded list instead of acting on them, and sends replies only
 * when a caller asks for one. The post methods fill in a Request and hand it to record, while the
 * query methods work on copies of the list. Replies are independent of that list: none is matched
 * against a recorded request.
 */
#include "tests/support/fakeengine.h"
#include "core/global.h"

// The inner scope frees the mutex before the signal: a directly connected slot that calls
// requests() would otherwise block on it.
void FakeEngine::record(const Request &r)
{
    {
        QMutexLocker locker(&m_mutex);
        m_requests.append(r);
    }
    emit sigPosted();
}

void FakeEngine::postWrite(uint od, quint8 cmd, quint32 data)
{
    Request r;
    r.kind = Request::Write;
    r.od = od;
    r.cmd = cmd;
    r.data = data;
    record(r);
}

void FakeEngine::postResend()
{
    Request r;
    r.kind = Request::Resend;
    record(r);
}

void FakeEngine::postSelectListA()
{
    Request r;
    r.kind = Request::SelectListA;
    record(r);
}

void FakeEngine::postResetScopeBuffers()
{
    Request r;
    r.kind = Request::ResetScopeBuffers;
    record(r);
}

void FakeEngine::postReadFormulaInputs(quint32 start)
{
    Request r;
    r.kind = Request::ReadFormulaInputs;
    r.data = start;
    record(r);
}

QList<FakeEngine::Request> FakeEngine::requests() const
{
    QMutexLocker locker(&m_mutex);
    return m_requests;
}

QList<FakeEngine::Request> FakeEngine::writes() const
{
    QList<Request> out;
    for (const Request &r : requests()) {
        if (r.kind == Request::Write)
            out.append(r);
    }
    return out;
}

int FakeEngine::count(Request::Kind kind) const
{
    int n = 0;
    for (const Request &r : requests())
        n += r.kind == kind ? 1 : 0;
    return n;
}

void FakeEngine::clear()
{
    QMutexLocker locker(&m_mutex);
    m_requests.clear();
}

void FakeEngine::writeReply(uint od, uint data, bool ok)
{
    reply(od, data, QByteArray(), ok);
    emit sigWriteReply(od, data, ok, Global::instance()->linkSession());
}

void FakeEngine::reply(uint od, uint data, const QByteArray &ba, bool ok)
{
    // Set before the signal, so directly connected slots already see it.
    Global::instance()->m_replySeen = true;
    // Answers a request of the link session now open.
    emit sigReply(od, data, ba, ok, Global::instance()->linkSession());
}
