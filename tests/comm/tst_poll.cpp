// The poll cycle, the write queue, string uploads and the formula-input reading, on an
// engine whose transport records what it sends. Replies go straight into the receive path.
#include "core/global.h"
#include "tests/comm/commtestutil.h"

#include <QSemaphore>
#include <QtEndian>
#include <QtTest>

namespace {
const uint kA0 = 0x604100, kA1 = 0x606400, kA2 = 0x606C00, kB0 = 0x100A00 + 1, kB1 = 0x100900;
const uint U8 = 0x200000, I16 = 0x200400, U32 = 0x200200, STR = 0x100A00, NOCMD = 0x200600;

QByteArray readOf(uint od) { return payload(0x40, od, 0); }
// The drive's answer to a read of od with a 32-bit value.
QByteArray answer(uint od, quint32 v) { return payload(0x43, od, v); }
QByteArray abortOf(uint od, quint32 code) { return payload(0x80, od, code); }
QByteArray segment(quint8 c, const QByteArray &bytes)
{
    QByteArray p(8, '\0');
    p[0] = char(c);
    for (int i = 0; i < bytes.size() && i < 7; ++i)
        p[1 + i] = bytes.at(i);
    return p;
}
// The drive's answers to one read of STR that uploads text in segments.
void playText(CaptureEngine &engine, const QByteArray &text)
{
    engine.reply(payload(0x41, STR, quint32(text.size())));
    int toggle = 0;
    for (int pos = 0; pos < text.size(); pos += 7, toggle ^= 1) {
        const QByteArray part = text.mid(pos, 7);
        const bool last = pos + 7 >= text.size();
        engine.reply(segment(quint8((toggle << 4) | ((7 - part.size()) << 1) | (last ? 1 : 0)), part));
    }
}
} // namespace

class TstPoll : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void pollOrder();
    void emptyLists_data();
    void emptyLists();
    void queuedWritesBeforePolls();
    void writeWithoutCommandDropped();
    void strayReplyDropped_data();
    void strayReplyDropped();
    void shrunkenListRestarts();
    void abortKeepsValue();
    void formulaInputs();
    void formulaStrayAndAbort();
    void formulaEmptyList();
    void formulaStartMeetsAnswer_data();
    void formulaStartMeetsAnswer();
    void formulaStartBeforeReRead();
    void stringUpload_data();
    void stringUpload();
    void textReadsInARow_data();
    void textReadsInARow();
    void supervisionRepeat();
    void answerOfARepeatedRequest_data();
    void answerOfARepeatedRequest();
    void onlyAnAnswerCounts_data();
    void onlyAnAnswerCounts();
    void lostAnswerOfACopy_data();
    void lostAnswerOfACopy();
    void commandSentOnce_data();
    void commandSentOnce();
    void commandAnswerAfterUnreadableBytes();
    void readBeforeAQueuedWrite_data();
    void readBeforeAQueuedWrite();
    void scopeRecordingDone_data();
    void scopeRecordingDone();

private:
    std::unique_ptr<CaptureEngine> m_engine;
};

void TstPoll::initTestCase()
{
    ProtocolEngine::setPacingOverride(0, 0);
    for (uint od : {kA0, kA1, kA2, kB0, kB1, U32})
        addTestObject(od, QStringLiteral("Unsigned32"));
    addTestObject(U8, QStringLiteral("Unsigned8"));
    addTestObject(I16, QStringLiteral("Integer16"));
    addTestObject(STR, QStringLiteral("Visible String"));
    addTestObject(NOCMD, QStringLiteral("Visible String"));
    addTestObject(0x230007, QStringLiteral("Unsigned8"));
    addTestObject(0x2FF001, QStringLiteral("Unsigned8"));
    addTestObject(0x2FF003, QStringLiteral("Unsigned8"));
    addTestObject(0x2FFF00, QStringLiteral("Unsigned16"));
    addTestObject(0x101001, QStringLiteral("Unsigned32"));
    addTestObject(0x230010, QStringLiteral("Visible String"));
}

void TstPoll::init()
{
    m_engine.reset(new CaptureEngine);
    resetPollState({kA0, kA1, kA2}, {kB0, kB1});
}

void TstPoll::pollOrder()
{
    QList<uint> order;
    for (int i = 0; i < 7; ++i) {
        QVERIFY(m_engine->poll());
        order << ProtocolEngine::odFromPayload(m_engine->lastSent());
        QCOMPARE(quint8(m_engine->lastSent().at(0)), quint8(0x40));
    }
    QCOMPARE(order, (QList<uint>{kA1, kB1, kA2, kB0, kA0, kB1, kA1}));
}

void TstPoll::emptyLists_data()
{
    QTest::addColumn<QList<uint>>("listA");
    QTest::addColumn<QList<uint>>("listB");
    QTest::addColumn<QList<uint>>("reads");
    QTest::newRow("both empty: nothing") << QList<uint>{} << QList<uint>{} << QList<uint>{};
    QTest::newRow("A empty: B only") << QList<uint>{} << QList<uint>{kB0, kB1} << QList<uint>{kB1, kB0, kB1};
    QTest::newRow("B empty: A only") << QList<uint>{kA0, kA1} << QList<uint>{} << QList<uint>{kA1, kA0, kA1};
}

void TstPoll::emptyLists()
{
    QFETCH(QList<uint>, listA);
    QFETCH(QList<uint>, listB);
    QFETCH(QList<uint>, reads);
    resetPollState(listA, listB);
    QList<uint> got;
    for (int i = 0; i < 3; ++i) {
        if (m_engine->poll())
            got << ProtocolEngine::odFromPayload(m_engine->lastSent());
    }
    QCOMPARE(got, reads);
    // A reply to the last read with both lists empty sends nothing and does not crash.
    if (reads.isEmpty()) {
        m_engine->request(kA0, 0x40, 0);
        m_engine->reply(answer(kA0, 1));
        QCOMPARE(m_engine->sentCount(), 1);
    }
}

void TstPoll::queuedWritesBeforePolls()
{
    Global *g = Global::instance();
    m_engine->request(kA0, 0x40, 0);
    g->enqueueWrite(U8, 0x1FF);
    g->enqueueWrite(I16, 0xFFFF);
    g->enqueueWrite(U32, 7);
    g->enqueueWrite(U8, 0x12); // newer value, now at the back
    m_engine->clearSent();

    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(answer(kA0, 5));
    m_engine->reply(payload(0x60, I16, 0xFFFF));
    m_engine->reply(payload(0x60, U32, 7));
    m_engine->reply(payload(0x60, U8, 0x12));
    const QList<QByteArray> sent = m_engine->sent();
    QCOMPARE(sent.size(), 4);
    QCOMPARE(sent.at(0).toHex(), payload(0x2B, I16, 0xFFFF).toHex());
    QCOMPARE(sent.at(1).toHex(), payload(0x23, U32, 7).toHex());
    QCOMPARE(sent.at(2).toHex(), payload(0x2F, U8, 0x12).toHex());
    QCOMPARE(sent.at(3).toHex(), readOf(kA1).toHex()); // polling goes on
    QCOMPARE(g->writeQueueSize(), 0);
    // Each write reply is passed on like a read, by the size of the write.
    QCOMPARE(replies.size(), 4);
    QCOMPARE(replies.at(1).at(1).toUInt(), 0xFFFFu);
    QCOMPARE(g->getODValue(I16), QStringLiteral("-1"));
    QCOMPARE(replies.at(3).at(1).toUInt(), 0x12u);
}

void TstPoll::writeWithoutCommandDropped()
{
    Global *g = Global::instance();
    m_engine->request(kA0, 0x40, 0);
    g->enqueueWrite(NOCMD, 1);
    g->enqueueWrite(U8, 3);
    m_engine->clearSent();
    m_engine->reply(answer(kA0, 1));
    QCOMPARE(m_engine->sent(), (QList<QByteArray>{payload(0x2F, U8, 3)}));
    g->enqueueWrite(NOCMD, 1);
    m_engine->reply(payload(0x60, U8, 3));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA1).toHex());
}

void TstPoll::strayReplyDropped_data()
{
    QTest::addColumn<uint>("od");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("number read") << kA1 << int(NormalMode) << answer(kA1, 2);
    QTest::newRow("string read") << STR << int(NormalMode) << payload(0x47, STR, 0x00434241);
    QTest::newRow("formula input") << U32 << int(FormulaMode) << answer(U32, 2);
}

void TstPoll::strayReplyDropped()
{
    QFETCH(uint, od);
    QFETCH(int, mode);
    QFETCH(QByteArray, reply);
    Global *g = Global::instance();
    g->m_protocolMode = mode;
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_formulaODList = {U32};
    }
    m_engine->request(od, 0x40, 0);
    m_engine->clearSent();
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(payload(0x41, kB0, 99)); // answers nothing outstanding
    QCOMPARE(m_engine->sentCount(), 0);
    QCOMPARE(replies.size(), 0);
    QCOMPARE(m_engine->onEngine<int>([this] { return int(m_engine->lastCmd()); }), 0x40);
    m_engine->reply(reply); // the awaited reply still counts
    QCOMPARE(m_engine->sentCount(), 1);
    QCOMPARE(replies.size(), mode == NormalMode ? 1 : 0);
}

void TstPoll::shrunkenListRestarts()
{
    Global *g = Global::instance();
    g->m_pollIndexB = 2; // a window removed objects from list B
    m_engine->request(kA2, 0x40, 0);
    m_engine->clearSent();
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(answer(kA2, 1));
    QCOMPARE(replies.size(), 0);
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA0).toHex());
    QCOMPARE(g->m_pollIndexA.load(), 0);
    QCOMPARE(g->m_pollIndexB.load(), 0);
}

void TstPoll::abortKeepsValue()
{
    Global *g = Global::instance();
    g->setODValue(kA0, QStringLiteral("17"));
    m_engine->request(kA0, 0x40, 0);
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(abortOf(kA0, 0x06020000));
    QCOMPARE(replies.size(), 1);
    QCOMPARE(replies.at(0).at(1).toUInt(), 0x06020000u);
    QCOMPARE(replies.at(0).at(3).toBool(), false);
    QCOMPARE(g->getODValue(kA0), QStringLiteral("17"));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA1).toHex()); // polling goes on
}

void TstPoll::formulaInputs()
{
    Global *g = Global::instance();
    resetPollState({kA0, kA1}, {kB0}, FormulaMode);
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_formulaODList = {I16, U8};
    }
    m_engine->request(I16, 0x40, 0);
    m_engine->reply(payload(0x4B, I16, 0xFFFE));
    QCOMPARE(g->getODValue(I16), QStringLiteral("-2")); // sign-correct
    QCOMPARE(m_engine->lastSent().toHex(), readOf(U8).toHex());
    QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));
    m_engine->reply(payload(0x4F, U8, 200));
    QCOMPARE(g->getODValue(U8), QStringLiteral("200"));
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA0).toHex());
    // Normal polling from there on.
    m_engine->reply(answer(kA0, 1));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA1).toHex());
    m_engine->reply(answer(kA1, 1));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kB0).toHex());
}

void TstPoll::formulaStrayAndAbort()
{
    Global *g = Global::instance();
    resetPollState({kA0}, {kB0}, FormulaMode);
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_formulaODList = {U32, U8};
    }
    g->setODValue(U32, QStringLiteral("41"));
    m_engine->request(U32, 0x40, 0);
    m_engine->clearSent();
    m_engine->reply(answer(kA0, 5)); // not the current input: ignored
    QCOMPARE(g->m_formulaIndex.load(), 0);
    QCOMPARE(m_engine->sentCount(), 0);
    m_engine->reply(abortOf(U32, 0x06020000)); // refused: previous text stays, reading goes on
    QCOMPARE(g->getODValue(U32), QStringLiteral("41"));
    QCOMPARE(g->m_formulaIndex.load(), 1);
    QCOMPARE(m_engine->lastSent().toHex(), readOf(U8).toHex());
}

void TstPoll::formulaEmptyList()
{
    Global *g = Global::instance();
    resetPollState({kA0, kA1}, {}, FormulaMode);
    m_engine->request(kA1, 0x40, 0);
    m_engine->reply(answer(kA1, 1));
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA0).toHex());
}

// Reading of the formula inputs starts (a link opened, a download ended) while the answer to
// the first input's read of an earlier start arrives: the engine takes that answer before the
// start reaches it. The engine thread is held while the GUI thread starts the reading, then
// handed the answer, then the start. The drive answers each request in turn; when it has
// nothing left to answer and the engine sends nothing more, supervision repeats the request
// in flight. The inputs are read and polling begins; the first input is read once for the
// earlier start and once for the latest, however many starts were asked for meanwhile.
void TstPoll::formulaStartMeetsAnswer_data()
{
    QTest::addColumn<QList<uint>>("inputs");
    QTest::addColumn<int>("starts"); // starts asked for while the engine is held
    QTest::newRow("two inputs") << QList<uint>{I16, U8} << 1;
    QTest::newRow("two inputs, started twice") << QList<uint>{I16, U8} << 2;
    QTest::newRow("one input") << QList<uint>{I16} << 1;
}

void TstPoll::formulaStartMeetsAnswer()
{
    QFETCH(QList<uint>, inputs);
    QFETCH(int, starts);
    Global *g = Global::instance();
    resetPollState({kA0, kA1}, {kB0}, FormulaMode);
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_formulaODList = inputs;
    }
    g->m_connectionType = RS232;
    g->setSerialEngine(m_engine.get());
    const auto unregister = qScopeGuard([g] { g->setSerialEngine(nullptr); });
    g->setODValue(I16, QStringLiteral("old"));
    g->setODValue(U8, QStringLiteral("old"));
    // The drive's answer to a read of od.
    auto answerOf = [](uint od) {
        if (od == I16)
            return payload(0x4B, I16, 0xFFFE);
        if (od == U8)
            return payload(0x4F, U8, 200);
        return answer(od, 1);
    };
    // An earlier start's read of the first input is in flight.
    m_engine->request(I16, 0x40, 0);

    QSemaphore inside, go;
    QMetaObject::invokeMethod(m_engine.get(), [&] {
        inside.release();
        go.acquire();
        m_engine->reply(answerOf(I16));
    });
    inside.acquire();
    for (int i = 0; i < starts; ++i)
        g->updateFormulaODValue();
    go.release();
    m_engine->runOnEngineThread([] {});

    int answered = 0;
    int repeats = 0;
    auto polling = [&] {
        return g->m_protocolMode.load() == NormalMode && m_engine->lastSent() == readOf(kA0)
               && m_engine->sentCount() > answered;
    };
    while (!polling() && repeats < 5) {
        QElapsedTimer quiet;
        quiet.start();
        while (m_engine->sentCount() <= answered && quiet.elapsed() < 2000)
            QTest::qWait(5);
        const QList<QByteArray> sent = m_engine->sent();
        if (answered < sent.size()) {
            m_engine->reply(answerOf(ProtocolEngine::odFromPayload(sent.at(answered++))));
        } else {
            ++repeats;
            m_engine->supervisionRepeat();
        }
    }
    QVERIFY2(polling(), qPrintable(QStringLiteral("still reading the inputs after %1 repeats: index %2, mode %3")
                                       .arg(repeats)
                                       .arg(g->m_formulaIndex.load())
                                       .arg(g->m_protocolMode.load())));
    QCOMPARE(g->getODValue(I16), QStringLiteral("-2"));
    if (inputs.contains(U8))
        QCOMPARE(g->getODValue(U8), QStringLiteral("200"));
    QCOMPARE(g->m_formulaIndex.load(), 0);
    QCOMPARE(m_engine->sent().count(readOf(I16)), 2);
}

// Reading starts over from list A (reRead) while a start of the formula inputs is still on its
// way to the engine: that start reads nothing, and polling begins from list A's head.
void TstPoll::formulaStartBeforeReRead()
{
    Global *g = Global::instance();
    resetPollState({kA0, kA1}, {kB0});
    {
        std::lock_guard<MySpinLock> lock(g->m_spinLock);
        g->m_formulaODList = {I16};
    }
    g->m_connectionType = RS232;
    g->setSerialEngine(m_engine.get());
    Global::setReReadDelayOverride(20);
    const auto restore = qScopeGuard([g] {
        g->setSerialEngine(nullptr);
        Global::setReReadDelayOverride(-1);
    });
    QSemaphore inside, go;
    QMetaObject::invokeMethod(m_engine.get(), [&] {
        inside.release();
        go.acquire();
    });
    inside.acquire();
    g->updateFormulaODValue();
    g->reRead();
    go.release();
    QTRY_VERIFY(m_engine->sent().contains(readOf(kA0)));
    QCOMPARE(m_engine->sent(), QList<QByteArray>{readOf(kA0)});
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    m_engine->reply(answer(kA0, 1));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA1).toHex());
}

void TstPoll::stringUpload_data()
{
    QTest::addColumn<QList<QByteArray>>("replies");
    QTest::addColumn<QList<int>>("requests"); // command bytes sent after each reply
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("ok");
    // How often the replies are played: a text the engine has not read before on the link is
    // taken when a second read gives it again (the first read ends with the read of it).
    QTest::addColumn<int>("reads");
    const QByteArray initiate = payload(0x41, STR, 12);
    QTest::newRow("two segments") << QList<QByteArray>{initiate, segment(0x00, "VT3-DRV"), segment(0x15, "-V2\0\0")}
                                  << QList<int>{0x60, 0x70, 0x40} << QByteArray("VT3-DRV-V2") << true << 2;
    QTest::newRow("last segment of 7 bytes, end bit set")
        << QList<QByteArray>{payload(0x41, STR, 14), segment(0x00, "ABCDEFG"), segment(0x11, "HIJKLMN")}
        << QList<int>{0x60, 0x70, 0x40} << QByteArray("ABCDEFGHIJKLMN") << true << 2;
    QTest::newRow("expedited reply") << QList<QByteArray>{payload(0x47, STR, 0x00434241)} << QList<int>{0x40}
                                     << QByteArray("ABC") << true << 1;
    QTest::newRow("abort to the read") << QList<QByteArray>{abortOf(STR, 0x06010000)} << QList<int>{0x40}
                                       << QByteArray() << false << 1;
    // A late reply of another request is no segment: dropped, nothing sent, the upload goes on.
    QTest::newRow("stray reply mid-upload") << QList<QByteArray>{payload(0x41, STR, 10), segment(0x00, "ABCDEFG"), answer(kA0, 5),
                                                                 abortOf(kA1, 0x06020000), segment(0x19, "HIJ")}
                                            << QList<int>{0x60, 0x70, 0x70, 0x70, 0x40} << QByteArray("ABCDEFGHIJ") << true << 2;
    // More bytes than the drive announced: the upload ends as a failed read.
    QTest::newRow("more than announced") << QList<QByteArray>{initiate, segment(0x00, "ABCDEFG"), segment(0x10, "HIJKLMN")}
                                         << QList<int>{0x60, 0x70, 0x40} << QByteArray() << false << 1;
    // Fewer bytes than announced: the upload ends as a failed read too.
    QTest::newRow("less than announced") << QList<QByteArray>{initiate, segment(0x00, "ABCDEFG"), segment(0x19, "HIJ")}
                                         << QList<int>{0x60, 0x70, 0x40} << QByteArray() << false << 1;
    QTest::newRow("abort mid-upload") << QList<QByteArray>{initiate, segment(0x00, "ABCDEFG"), abortOf(STR, 0x05040001)}
                                      << QList<int>{0x60, 0x70, 0x40} << QByteArray() << false << 1;
}

void TstPoll::stringUpload()
{
    QFETCH(QList<QByteArray>, replies);
    QFETCH(QList<int>, requests);
    QFETCH(QByteArray, value);
    QFETCH(bool, ok);
    QFETCH(int, reads);
    Global *g = Global::instance();
    g->setODValue(STR, QStringLiteral("old"));
    m_engine->request(STR, 0x40, 0);
    m_engine->clearSent();
    QSignalSpy spy(m_engine.get(), &EngineInterface::sigReply);
    for (int read = 1; read <= reads; ++read) {
        for (int i = 0; i < replies.size(); ++i) {
            m_engine->reply(replies.at(i));
            QCOMPARE(int(quint8(m_engine->lastSent().at(0))), requests.at(i));
            if (requests.at(i) == 0x60 || requests.at(i) == 0x70)
                QCOMPARE(ProtocolEngine::odFromPayload(m_engine->lastSent()), STR);
        }
        if (read < reads) {
            QCOMPARE(m_engine->lastSent().toHex(), readOf(STR).toHex());
            QCOMPARE(spy.size(), 0);
            QCOMPARE(g->getODValue(STR), QStringLiteral("old"));
        }
    }
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), STR);
    QCOMPARE(spy.at(0).at(3).toBool(), ok);
    if (ok) {
        QCOMPARE(spy.at(0).at(2).toByteArray().left(value.size()), value);
        QCOMPARE(g->getODValue(STR), QString::fromLatin1(value));
    } else {
        QCOMPARE(g->getODValue(STR), QStringLiteral("old"));
    }
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA1).toHex()); // the poll goes on
}

// A segment reply names neither object nor place: a late one of another upload reads as a
// part of whatever text is being read. A text is taken only when two reads of its object in a
// row on the link give it: what each read gave (A the drive's text, X the same text with a
// late segment of another upload in it) and the text then shown, empty for a failed read. A
// polled text waits for the cycle to read it again; a text read once is read again at once.
void TstPoll::textReadsInARow_data()
{
    QTest::addColumn<bool>("polled");      // the text stands in a poll list
    QTest::addColumn<bool>("takenBefore"); // A was read and taken before on this link
    QTest::addColumn<bool>("newLink");     // then a link opened (another drive, maybe)
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QByteArray>("shown");
    const QByteArray a("VT3-DRV-V2.01"), b("VT3-DRV-V2.02"), x("GPITMGX-V2.01");
    for (bool polled : {false, true}) {
        const char *p = polled ? "polled" : "read once";
        QTest::addRow("%s, first read on the link", p) << polled << false << false << QList<QByteArray>{a, a} << a;
        QTest::addRow("%s, late segment in the first read", p)
            << polled << false << false << QList<QByteArray>{x, a, a} << a;
        QTest::addRow("%s, late segment in the second read", p)
            << polled << false << false << QList<QByteArray>{a, x, a, a} << a;
        // Only reads in a row count: the third read giving the first's text takes nothing.
        QTest::addRow("%s, differs from the read before at every read", p)
            << polled << false << false << QList<QByteArray>{a, b, a, b} << QByteArray();
        QTest::addRow("%s, as the read before", p) << polled << true << false << QList<QByteArray>{a} << a;
        QTest::addRow("%s, late segment after a good read", p)
            << polled << true << false << QList<QByteArray>{x, a, a} << a;
        QTest::addRow("%s, changed by the drive", p) << polled << true << false << QList<QByteArray>{b, b} << b;
        QTest::addRow("%s, read before on another link", p) << polled << true << true << QList<QByteArray>{a, a} << a;
    }
}

void TstPoll::textReadsInARow()
{
    QFETCH(bool, polled);
    QFETCH(bool, takenBefore);
    QFETCH(bool, newLink);
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QByteArray, shown);
    Global *g = Global::instance();
    if (polled)
        resetPollState({kA0, kA1, kA2}, {kB0, STR, kB1});
    const QByteArray a("VT3-DRV-V2.01");
    auto readingSomethingElse = [this] {
        return quint8(m_engine->lastSent().at(0)) == 0x40 && ProtocolEngine::odFromPayload(m_engine->lastSent()) != STR;
    };
    // The poll cycle comes to the text (its cursor on it).
    auto readText = [this, g] {
        g->m_pollIndexB = 1;
        m_engine->request(STR, 0x40, 0);
    };
    QSignalSpy spy(m_engine.get(), &EngineInterface::sigReply);
    if (takenBefore) {
        readText();
        playText(*m_engine, a);
        if (polled)
            readText();
        playText(*m_engine, a);
        QCOMPARE(spy.size(), 1);
        spy.clear();
    }
    if (newLink)
        g->beginLinkSession();
    g->setODValue(STR, QStringLiteral("old"));
    for (int i = 0; i < reads.size(); ++i) {
        // A text read once is read again by the engine.
        if (i == 0 || polled)
            readText();
        else
            QCOMPARE(m_engine->lastSent().toHex(), readOf(STR).toHex());
        playText(*m_engine, reads.at(i));
        if (i + 1 < reads.size()) {
            QCOMPARE(spy.size(), 0);
            QCOMPARE(g->getODValue(STR), QStringLiteral("old"));
            // A polled text costs no request more: the cycle goes on.
            if (polled)
                QVERIFY2(readingSomethingElse(), m_engine->lastSent().toHex().constData());
        }
    }
    // Read as often as the row says, no more: then the poll goes on.
    QVERIFY2(readingSomethingElse(), m_engine->lastSent().toHex().constData());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toUInt(), STR);
    QCOMPARE(spy.at(0).at(3).toBool(), !shown.isEmpty());
    if (shown.isEmpty()) {
        QCOMPARE(g->getODValue(STR), QStringLiteral("old"));
    } else {
        QCOMPARE(spy.at(0).at(2).toByteArray(), shown);
        QCOMPARE(g->getODValue(STR), QString::fromLatin1(shown));
    }
}

void TstPoll::supervisionRepeat()
{
    m_engine->request(U32, 0x23, 9);
    m_engine->supervisionRepeat();
    QCOMPARE(m_engine->sent(), (QList<QByteArray>{payload(0x23, U32, 9), payload(0x23, U32, 9)}));
    // The drive answers both: the first answer is the write's, the poll goes on with another
    // object at once, and the other answer is dropped.
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(payload(0x60, U32, 9));
    QCOMPARE(m_engine->lastSent().toHex(), readOf(kA1).toHex());
    m_engine->reply(payload(0x60, U32, 9));
    QCOMPARE(m_engine->sentCount(), 3);
    QCOMPARE(replies.size(), 1);
    // During a string upload the repeat starts the upload over.
    m_engine->request(STR, 0x40, 0);
    m_engine->reply(payload(0x41, STR, 20));
    m_engine->reply(segment(0x00, "ABCDEFG"));
    QCOMPARE(int(quint8(m_engine->lastSent().at(0))), 0x70);
    // The drive may still be answering the upload: the first two silent ticks wait for its
    // segment, the third starts the upload over.
    const int sent = m_engine->sentCount();
    m_engine->supervisionRepeat();
    m_engine->supervisionRepeat();
    QCOMPARE(m_engine->sentCount(), sent);
    m_engine->supervisionRepeat();
    // (The segment given up is owed: the read leaves once the line has been quiet.)
    QTRY_COMPARE(m_engine->sentCount(), sent + 1);
    QCOMPARE(m_engine->lastSent().toHex(), readOf(STR).toHex());
    QVERIFY(m_engine->onEngine<bool>([this] { return m_engine->uploadBuffer().isEmpty(); }));
}

// A request sent again by supervision is answered twice. The next request leaves once the
// other answer came, which is dropped, however much it resembles that request's own answer;
// the next request takes only its own. Each row: a request sent twice and answered once, the
// request that follows, then the other answer and the follower's own.
void TstPoll::answerOfARepeatedRequest_data()
{
    QTest::addColumn<QByteArray>("repeated"); // the request supervision sent again
    QTest::addColumn<QByteArray>("follower");
    QTest::addColumn<QByteArray>("otherAnswer");
    QTest::addColumn<QByteArray>("ownAnswer");
    QTest::addColumn<QString>("told"); // what the follower's answer is told as

    const QByteArray ack9 = payload(0x60, U32, 9);
    QTest::newRow("write acknowledged, then a read of the object")
        << payload(0x23, U32, 9) << readOf(U32) << ack9 << answer(U32, 10) << "10 ok";
    QTest::newRow("write acknowledged without data, then a read")
        << payload(0x23, U32, 9) << readOf(U32) << payload(0x60, U32, 0) << answer(U32, 10) << "10 ok";
    QTest::newRow("read, then a write of the object")
        << readOf(U32) << payload(0x23, U32, 11) << answer(U32, 10) << payload(0x60, U32, 11) << "11 ok write";
    QTest::newRow("write, then the next value: echo of the first")
        << payload(0x23, U32, 101) << payload(0x23, U32, 102) << payload(0x60, U32, 101) << payload(0x60, U32, 102)
        << "102 ok write";
    QTest::newRow("write, then the next value: both acknowledged without data")
        << payload(0x23, U32, 101) << payload(0x23, U32, 102) << payload(0x60, U32, 0) << payload(0x60, U32, 0)
        << "102 ok write";
    // A drive that holds another value than the one written echoes it for both copies.
    QTest::newRow("write clamped, then the next value")
        << payload(0x23, U32, 400) << payload(0x23, U32, 401) << payload(0x60, U32, 330) << payload(0x60, U32, 330)
        << "330 ok write";
    QTest::newRow("write refused, then a read: the refusal is the write's")
        << payload(0x23, U32, 9) << readOf(U32) << ProtocolEngine::buildPayload(U32, 0x80, 0x06010002)
        << answer(U32, 10) << "10 ok";
}

void TstPoll::answerOfARepeatedRequest()
{
    QFETCH(QByteArray, repeated);
    QFETCH(QByteArray, follower);
    QFETCH(QByteArray, otherAnswer);
    QFETCH(QByteArray, ownAnswer);
    QFETCH(QString, told);
    const uint od = ProtocolEngine::odFromPayload(follower);
    const quint8 cmd = quint8(repeated.at(0));
    m_engine->request(od, cmd, qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(repeated.constData() + 4)));
    m_engine->supervisionRepeat();
    QCOMPARE(m_engine->sentCount(), 2);
    // The first answer is the repeated request's; the follower is asked for at once.
    const bool followerWrites = quint8(follower.at(0)) != 0x40;
    if (followerWrites)
        Global::instance()->enqueueWrite(od, qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(follower.constData() + 4)));
    else
        resetPollState({od}, {});
    m_engine->reply(otherAnswer);
    // The follower waits for the other copy's answer.
    QCOMPARE(m_engine->sentCount(), 2);
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    QSignalSpy writes(m_engine.get(), &EngineInterface::sigWriteReply);
    m_engine->reply(otherAnswer);
    QCOMPARE(replies.size(), 0);
    QCOMPARE(writes.size(), 0);
    QCOMPARE(m_engine->sentCount(), 3);
    QCOMPARE(m_engine->lastSent().toHex(), follower.toHex());
    m_engine->reply(ownAnswer);
    QCOMPARE(replies.size(), 1);
    const QString got = replies.at(0).at(1).toString() + (replies.at(0).at(3).toBool() ? " ok" : " failed")
                        + (writes.isEmpty() ? QString() : QStringLiteral(" write"));
    QCOMPARE(got, told);
}

// Supervision hears from the drive only through answers to what was asked: another client's
// replies or a drive's own messages neither keep a silent link alive nor hold up a repeat.
void TstPoll::onlyAnAnswerCounts_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("counts");
    QTest::newRow("the answer of the read") << answer(kA0, 5) << true;
    QTest::newRow("the drive's refusal of the read") << abortOf(kA0, 0x06020000) << true;
    QTest::newRow("a reply of another object") << answer(kA2, 5) << false;
    QTest::newRow("a refusal of another object") << abortOf(kA2, 0x06020000) << false;
    QTest::newRow("an upload segment") << segment(0x00, "ABCDEFG") << false;
}

void TstPoll::onlyAnAnswerCounts()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, counts);
    Global *g = Global::instance();
    m_engine->request(kA0, 0x40, 0);
    g->m_replySeen = false;
    m_engine->reply(input);
    QCOMPARE(g->m_replySeen.load(), counts);
    // What did not count leaves the read awaited: supervision's repeat asks it again.
    if (!counts) {
        m_engine->supervisionRepeat();
        QCOMPARE(m_engine->lastSent().toHex(), readOf(kA0).toHex());
        QCOMPARE(m_engine->sentCount(), 2);
    }
}

// A request sent twice whose other answer never comes holds the next request until the
// line has been quiet, no longer; what comes meanwhile and answers neither is dropped and
// does not let it go early. Then nothing is owed: the next request takes its own answer.
void TstPoll::lostAnswerOfACopy_data()
{
    QTest::addColumn<QByteArray>("meanwhile");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("another object's reply") << answer(kA0, 5);
    QTest::newRow("a write acknowledgement of the object") << payload(0x60, U32, 0);
}

void TstPoll::lostAnswerOfACopy()
{
    QFETCH(QByteArray, meanwhile);
    Global::setSupervisionIntervalOverride(40);
    resetPollState({U32}, {});
    m_engine->request(U32, 0x40, 0);
    m_engine->supervisionRepeat();
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(answer(U32, 7));
    QCOMPARE(replies.size(), 1);
    QCOMPARE(m_engine->sentCount(), 2);
    if (!meanwhile.isEmpty()) {
        m_engine->reply(meanwhile);
        QCOMPARE(m_engine->sentCount(), 2);
    }
    QTRY_COMPARE(m_engine->sentCount(), 3);
    QCOMPARE(m_engine->lastSent().toHex(), readOf(U32).toHex());
    QCOMPARE(replies.size(), 1);
    m_engine->reply(answer(U32, 8));
    QCOMPARE(replies.size(), 2);
    QCOMPARE(replies.at(1).at(1).toUInt(), 8u);
    QVERIFY(replies.at(1).at(3).toBool());
    Global::setSupervisionIntervalOverride(0);
}

// A write that makes the drive act is sent once, every one of them: supervision awaits its
// answer, and bytes that could not be read in place of its answer send it no second time. A
// write of a value is sent again either way.
void TstPoll::commandSentOnce_data()
{
    QTest::addColumn<uint>("od");
    QTest::addColumn<int>("cmd");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("command");
    QTest::addColumn<bool>("unreadable"); // the answers are bytes that cannot be read
    const struct
    {
        const char *name;
        uint od;
        int cmd;
        quint32 value;
        bool command;
    } writes[] = {
        {"recorder's start", 0x230007, 0x2F, 1, true},
        {"save control parameters", 0x2FF001, 0x2F, 1, true},
        {"save motor parameters", 0x2FF003, 0x2F, 1, true},
        {"reboot", 0x2FFF00, 0x2B, 0xAA55, true},
        {"store parameters", 0x101001, 0x23, 0x65766173, true},
        {"a value", U8, 0x2F, 1, false},
    };
    for (const auto &w : writes) {
        for (bool unreadable : {false, true}) {
            QTest::addRow("%s, %s", w.name, unreadable ? "unreadable answers" : "silent drive")
                << w.od << w.cmd << w.value << w.command << unreadable;
        }
    }
}

void TstPoll::commandSentOnce()
{
    QFETCH(uint, od);
    QFETCH(int, cmd);
    QFETCH(quint32, value);
    QFETCH(bool, command);
    QFETCH(bool, unreadable);
    m_engine->request(od, quint8(cmd), value);
    for (int i = 0; i < 2; ++i) {
        if (unreadable)
            m_engine->badInput();
        else
            m_engine->supervisionRepeat();
    }
    const QList<QByteArray> sent = m_engine->sent();
    QCOMPARE(sent.size(), command ? 1 : 3);
    for (const QByteArray &p : sent)
        QCOMPARE(p.toHex(), payload(quint8(cmd), od, value).toHex());
    if (unreadable)
        return;
    // Its answer is taken when it comes.
    QSignalSpy writes(m_engine.get(), &EngineInterface::sigWriteReply);
    m_engine->reply(payload(0x60, od, value));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.at(0).at(2).toBool(), true);
}

// Bytes that cannot be read while a command awaits its answer (a late reply run together
// with it): the command is not sent again, and its answer, when it comes, is taken.
void TstPoll::commandAnswerAfterUnreadableBytes()
{
    m_engine->request(0x230007, 0x2F, 1);
    m_engine->badInput();
    QCOMPARE(m_engine->sentCount(), 1);
    QSignalSpy writes(m_engine.get(), &EngineInterface::sigWriteReply);
    m_engine->reply(payload(0x60, 0x230007, 1));
    QCOMPARE(writes.size(), 1);
    QVERIFY(writes.at(0).at(2).toBool());
}

// A value read while the user's write of the object waits in the queue is the old one: it is
// not passed on, so what was typed stays shown until the write's answer tells the new value.
// A read of another object, one after the write has left, or one asked for once (not polled,
// so not read again) is passed on as ever.
void TstPoll::readBeforeAQueuedWrite_data()
{
    QTest::addColumn<QList<uint>>("polled");
    QTest::addColumn<uint>("written");
    QTest::addColumn<bool>("passedOn");
    QTest::newRow("write of the object read queued") << QList<uint>{kA0, kA1} << kA0 << false;
    QTest::newRow("write of another object queued") << QList<uint>{kA0, kA1} << kA1 << true;
    QTest::newRow("write of an object read once queued") << QList<uint>{kA1} << kA0 << true;
}

void TstPoll::readBeforeAQueuedWrite()
{
    QFETCH(QList<uint>, polled);
    QFETCH(uint, written);
    QFETCH(bool, passedOn);
    resetPollState(polled, {});
    m_engine->request(kA0, 0x40, 0);
    Global::instance()->enqueueWrite(written, 111);
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    QSignalSpy writes(m_engine.get(), &EngineInterface::sigWriteReply);
    m_engine->reply(answer(kA0, 110));
    QCOMPARE(replies.size(), passedOn ? 1 : 0);
    QCOMPARE(m_engine->lastSent().toHex(), payload(0x23, written, 111).toHex());
    m_engine->reply(payload(0x60, written, 111));
    QCOMPARE(writes.size(), 1);
    QCOMPARE(writes.at(0).at(1).toUInt(), 111u);
    // The reads after it are passed on.
    const int before = replies.size();
    const uint next = ProtocolEngine::odFromPayload(m_engine->lastSent());
    m_engine->reply(answer(next, 111));
    QCOMPARE(replies.size(), before + 1);
}

void TstPoll::scopeRecordingDone_data()
{
    QTest::addColumn<int>("requestCmd");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("starts");
    QTest::newRow("read answers 0") << 0x40 << payload(0x4F, 0x230007, 0) << true;
    QTest::newRow("read answers 1") << 0x40 << payload(0x4F, 0x230007, 1) << false;
    QTest::newRow("read refused") << 0x40 << abortOf(0x230007, 0) << false;
    QTest::newRow("write of 0 answered") << 0x2F << payload(0x60, 0x230007, 0) << false;
}

void TstPoll::scopeRecordingDone()
{
    QFETCH(int, requestCmd);
    QFETCH(QByteArray, reply);
    QFETCH(bool, starts);
    Global *g = Global::instance();
    g->m_driverScopeState = ControlRead;
    m_engine->request(0x230007, quint8(requestCmd), 0);
    QSignalSpy replies(m_engine.get(), &EngineInterface::sigReply);
    m_engine->reply(reply);
    QCOMPARE(g->m_protocolMode.load(), int(starts ? DriverScopeMode : NormalMode));
    QCOMPARE(g->m_driverScopeState.load(), int(starts ? UploadInit : ControlRead));
    if (starts) {
        QCOMPARE(m_engine->lastSent().toHex(), readOf(0x230010).toHex());
        QCOMPARE(replies.size(), 0); // the reply itself is not passed on
    } else {
        QCOMPARE(replies.size(), 1);
    }
    g->m_driverScopeState = Idle;
}

QTEST_GUILESS_MAIN(TstPoll)
#include "tst_poll.moc"
