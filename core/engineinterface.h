#pragma once
#include <QByteArray>
#include <QObject>

// What Global and MySubject need of a protocol engine. The serial and the CAN engine
// implement it; tests use a fake. Every call may come from any thread: an engine posts
// it to its own thread, so frame order and pacing stay with the engine's event queue.
class EngineInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~EngineInterface() override = default;

    // Send a request: command byte and 32-bit data for the object od.
    virtual void postWrite(uint od, quint8 cmd, quint32 data) = 0;
    // Empty the receive buffer and send the last request again.
    virtual void postResend() = 0;
    // Make poll list A the next list the poll cycle reads.
    virtual void postSelectListA() = 0;
    // Empty the buffers of a drive-recorded scope upload (after its end), before any
    // request asked for after this call.
    virtual void postResetScopeBuffers() = 0;
    // Read the unit formulas' inputs from the first on (protocol mode 1). The position in
    // the input list and the read of that input move together on the engine's thread, so
    // an answer taken meanwhile can never leave them apart. start is the value of
    // Global::m_formulaStart when reading was asked for: a start asked for before a later
    // one does nothing.
    virtual void postReadFormulaInputs(quint32 start) = 0;

signals:
    // One parsed reply: the object, the raw value (the abort code when ok is false), the
    // bytes of a completed segmented upload (empty otherwise) and the link session of the
    // request it answers (Global::linkSession when the request was sent).
    void sigReply(uint od, uint data, QByteArray ba, bool ok, int session);
    // The reply just emitted through sigReply answers a write (an SDO download) of od:
    // emitted right after that sigReply, so a listener can tell the answer to a write
    // from a poll of the same object.
    void sigWriteReply(uint od, uint data, bool ok, int session);
    // The upload of the drive's scope recording is complete (every sample row has left
    // through sigReply before it).
    void sigDriverSampleFinished();
};
