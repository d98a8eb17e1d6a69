// The engine tells which replies answer a write: sigWriteReply follows the sigReply of a
// write's answer (also of a refused write), never that of a read; MySubject relays it as
// writeReplied after the reply's updateData.
#include "core/mysubject.h"
#include "tests/comm/commtestutil.h"

#include <QtEndian>
#include <QtTest>

namespace {
// The object keys pack the index above the sub-index byte: 0x200100 is index 0x2001, sub-index 0.
// There is one object per write width, so that the 8, 16 and 32 bit write commands all get a row.
const uint U8 = 0x200000, U16 = 0x200100, U32 = 0x200200;
}

class TstWriteReply : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void engineTellsWrites_data();
    void engineTellsWrites();
    void relayOrder();

private:
    std::unique_ptr<CaptureEngine> m_engine;
};

void TstWriteReply::initTestCase()
{
    ProtocolEngine::setPacingOverride(0, 0);
    addTestObject(U8, QStringLiteral("Unsigned8"));
    addTestObject(U16, QStringLiteral("Integer16"));
    addTestObject(U32, QStringLiteral("Unsigned32"));
    addTestObject(0x604100, QStringLiteral("Unsigned32"));
    m_engine.reset(new CaptureEngine);
    Global::instance()->initAbortCodeNames();
}

void TstWriteReply::cleanupTestCase()
{
    // relayOrder gave Global this raw pointer, and Global outlives the test object, so the pointer
    // is cleared before the engine is destroyed.
    Global::instance()->setSerialEngine(nullptr);
    m_engine.reset();
}

void TstWriteReply::engineTellsWrites_data()
{
    QTest::addColumn<uint>("od");
    QTest::addColumn<quint8>("cmd");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("isWrite");
    QTest::addColumn<bool>("ok");
    QTest::newRow("read") << U16 << quint8(0x40) << payload(0x4B, U16, 5) << false << true;
    QTest::newRow("write 8") << U8 << quint8(0x2F) << payload(0x60, U8, 7) << true << true;
    QTest::newRow("write 16") << U16 << quint8(0x2B) << payload(0x60, U16, 0xFFFF) << true << true;
    QTest::newRow("write 32") << U32 << quint8(0x23) << payload(0x60, U32, 9) << true << true;
    // A refusal carries its abort code where other answers carry the value. The test body takes
    // the value to write from those same four bytes, so here 0x06010002 also goes out as the value
    // written.
    QTest::newRow("refused write") << U32 << quint8(0x23) << payload(0x80, U32, 0x06010002) << true << false;
    QTest::newRow("refused read") << U32 << quint8(0x40) << payload(0x80, U32, 0x06020000) << false << false;
}

void TstWriteReply::engineTellsWrites()
{
    QFETCH(uint, od);
    QFETCH(quint8, cmd);
    QFETCH(QByteArray, answer);
    QFETCH(bool, isWrite);
    QFETCH(bool, ok);
    resetPollState({0x604100}, {0x100900});
    // A write's answer echoes the value written.
    m_engine->request(od, cmd, isWrite ? qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(answer.constData() + 4)) : 0);
    // The spies are set up after the request, so they count just what the answer sets off.
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    QSignalSpy writes(m_engine.get(), &EngineInterface::sigWriteReply);
    m_engine->reply(answer);
    QCOMPARE(replies.size(), 1);
    // The counts are compared straight after reply() with no event loop in between, so both
    // signals must be emitted within that call.
    QCOMPARE(writes.size(), isWrite ? 1 : 0);
    if (isWrite) {
        QCOMPARE(writes.first().at(0).toUInt(), od);
        // Both signals must carry the same value; for a refused write that is the abort code.
        QCOMPARE(writes.first().at(1).toUInt(), replies.first().at(1).toUInt());
        QCOMPARE(writes.first().at(2).toBool(), ok);
    }
    // The poll read that follows the write's answer is a read again.
    writes.clear();
    m_engine->reply(payload(0x43, 0x604100, 1));
    QCOMPARE(writes.size(), 0);
}

void TstWriteReply::relayOrder()
{
    Global *g = Global::instance();
    g->setSerialEngine(m_engine.get());
    MySubject *subject = MySubject::instance();
    // No link is opened here, so the state is set by hand, and it is put back to Closed at the
    // end.
    g->m_connectionState = Opened;
    QStringList order;
    connect(subject, &MySubject::updateData, this,
            [&](uint od, QString text, bool) { order << QStringLiteral("data %1 %2").arg(od, 0, 16).arg(text); });
    connect(subject, &MySubject::writeReplied, this, [&](uint od, QString text, bool ok) {
        order << QStringLiteral("write %1 %2 %3").arg(od, 0, 16).arg(text).arg(ok);
    });
    resetPollState({0x604100}, {0x100900});
    m_engine->request(U16, 0x2B, 0xFFFF);
    m_engine->reply(payload(0x60, U16, 0xFFFF));
    // This answers the poll read that comes after the write. It adds a data line but no write line
    // to the order.
    m_engine->reply(payload(0x43, 0x604100, 1));
    m_engine->request(U32, 0x23, 1);
    m_engine->reply(payload(0x80, U32, 0x06010002));
    // The relay may need the event loop, hence the wait. Five lines are due: two for the accepted
    // write, one for the poll read, two for the refused write.
    QTRY_COMPARE(order.size(), 5);
    // U16 was added as Integer16, so 0xFFFF is relayed as -1. The refused write shows the name of
    // its abort code in place of a value, and its flag prints as 0.
    QCOMPARE(order, (QStringList{"data 200100 -1", "write 200100 -1 1", "data 604100 1", "data 200200 Read_Only",
                                 "write 200200 Read_Only 0"}));
    g->m_connectionState = Closed;
}

QTEST_MAIN(TstWriteReply)
#include "tst_writereply.moc"
