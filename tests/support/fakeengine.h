#pragma once
#include "core/engineinterface.h"

#include <QList>
#include <QMutex>

// A protocol engine stand-in for tests: records every request posted to it and emits
// replies on demand, as a real engine does after parsing a frame.
class FakeEngine : public EngineInterface
{
    Q_OBJECT
public:
    struct Request
    {
        enum Kind { Write, Resend, SelectListA, ResetScopeBuffers, ReadFormulaInputs };
        Kind kind = Write;
        uint od = 0;
        quint8 cmd = 0;
        quint32 data = 0; // ReadFormulaInputs: the start it belongs to
        bool operator==(const Request &o) const
        {
            return kind == o.kind && od == o.od && cmd == o.cmd && data == o.data;
        }
    };

    using EngineInterface::EngineInterface;

    void postWrite(uint od, quint8 cmd, quint32 data) override;
    void postResend() override;
    void postSelectListA() override;
    void postResetScopeBuffers() override;
    void postReadFormulaInputs(quint32 start) override;

    // Everything posted so far, in order.
    QList<Request> requests() const;
    // Only the postWrite requests, in order.
    QList<Request> writes() const;
    int count(Request::Kind kind) const;
    void clear();

    // Emits a reply as an engine does after a frame arrived (also marks a received
    // frame for the supervision), for a request of the link session now open. An abort carries the abort code as data, ok false.
    void reply(uint od, uint data, const QByteArray &ba = QByteArray(), bool ok = true);
    void abort(uint od, uint code) { reply(od, code, QByteArray(), false); }
    // A reply that answers a write of od (sigReply, then sigWriteReply), as a real engine
    // emits it; ok false: the write was refused with the abort code data.
    void writeReply(uint od, uint data, bool ok = true);
    // The end of a drive-recorded scope upload, as an engine reports it.
    void driverSampleFinished() { emit sigDriverSampleFinished(); }

signals:
    // Emitted after every posted request.
    void sigPosted();

private:
    void record(const Request &r);

    mutable QMutex m_mutex;
    QList<Request> m_requests;
};
