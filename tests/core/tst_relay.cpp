#include "core/global.h"
#include "core/mysubject.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testworkdir.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

class TstRelay : public QObject
{
    Q_OBJECT
private:
    TestWorkDir *m_dir = nullptr;
    FakeEngine m_serial; // registered before the relay exists
    FakeEngine m_can;    // registered after
    Global *g = nullptr;
    MySubject *m_subject = nullptr;

    // Waits for count relayed replies and gives them; fails on fewer or more.
    static QList<QVariantList> settle(QSignalSpy &spy, int count)
    {
        for (int i = 0; i < 500 && spy.count() < count; ++i)
            QTest::qWait(10);
        QCoreApplication::processEvents();
        return QList<QVariantList>(spy);
    }

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir(false);
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        g = Global::instance();
        QVERIFY(loadTestDictionary());
        g->setSerialEngine(&m_serial);
        m_subject = MySubject::instance();
        g->setCanEngine(&m_can);
    }
    void cleanupTestCase()
    {
        g->setSerialEngine(nullptr);
        g->setCanEngine(nullptr);
        delete m_dir;
    }
    void init()
    {
        g->m_connectionState = Opened;
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_lastReadError.clear();
    }

    void relay_data()
    {
        QTest::addColumn<bool>("can");
        QTest::addColumn<uint>("od");
        QTest::addColumn<uint>("data");
        QTest::addColumn<QByteArray>("ba");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("text");
        QTest::newRow("value") << false << 0x200400u << 0xFFFEu << QByteArray() << true << "-2";
        QTest::newRow("value over CAN") << true << 0x200000u << 0x1FFu << QByteArray() << true << "255";
        QTest::newRow("string") << false << 0x200600u << 0u << QByteArray("V3\0x", 4) << true << "V3";
        QTest::newRow("abort") << false << 0x200500u << 0x06020000u << QByteArray() << false << "Invalid_Index";
        QTest::newRow("abort over CAN") << true << 0x200500u << 0x06010002u << QByteArray() << false << "Read_Only";
        QTest::newRow("unknown abort") << false << 0x200500u << 0x12345678u << QByteArray() << false
                                       << "Unknown_Error (0x12345678)";
    }
    void relay()
    {
        QFETCH(bool, can);
        QFETCH(uint, od);
        QFETCH(uint, data);
        QFETCH(QByteArray, ba);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        QSignalSpy spy(m_subject, &MySubject::updateData);
        (can ? m_can : m_serial).reply(od, data, ba, ok);
        const QList<QVariantList> got = settle(spy, 1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0), QVariantList({od, text, ok}));
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        QCOMPARE(g->m_lastReadError, (ok ? QHash<uint, QString>() : QHash<uint, QString>{{od, text}}));
    }

    // Replies queued behind each other keep their own success flag: the abort is named
    // as such although the normal reply after it was parsed before it was delivered.
    void queuedRepliesKeepTheirFlag()
    {
        QSignalSpy spy(m_subject, &MySubject::updateData);
        m_serial.abort(0x200500, 0x06090030);
        m_serial.reply(0x200100, 7);
        m_serial.abort(0x200000, 0x06020000);
        m_serial.reply(0x200000, 9);
        const QList<QVariantList> got = settle(spy, 4);
        QCOMPARE(got.size(), 4);
        QCOMPARE(got.at(0), QVariantList({0x200500u, QString("Invalid_Value"), false}));
        QCOMPARE(got.at(1), QVariantList({0x200100u, QString("7"), true}));
        QCOMPARE(got.at(2), QVariantList({0x200000u, QString("Invalid_Index"), false}));
        QCOMPARE(got.at(3), QVariantList({0x200000u, QString("9"), true}));
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        QCOMPARE(g->m_lastReadError, (QHash<uint, QString>{{0x200000u, QStringLiteral("Invalid_Index")}}));
    }

    // A value read before the user asked for a write of its object, still on its way to
    // the windows when the write was asked for, is the old value: a polled object's is not
    // passed on. The write's own answer, what is read after, a refusal, an object read
    // once and another object are.
    void valueReadBeforeAWrite_data()
    {
        QTest::addColumn<bool>("polled");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("before");  // relayed before the write was asked for
        QTest::addColumn<bool>("sameOd");
        QTest::addColumn<bool>("shown");
        QTest::newRow("polled, read before the write") << true << true << true << true << false;
        QTest::newRow("polled, answer of the write") << true << true << false << true << true;
        QTest::newRow("read once, read before the write") << false << true << true << true << true;
        QTest::newRow("polled, refused before the write") << true << false << true << true << true;
        QTest::newRow("another polled object") << true << true << true << false << true;
    }
    void valueReadBeforeAWrite()
    {
        QFETCH(bool, polled);
        QFETCH(bool, ok);
        QFETCH(bool, before);
        QFETCH(bool, sameOd);
        QFETCH(bool, shown);
        const uint od = 0x200400;
        const uint other = 0x200100;
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListB = polled ? QList<uint>{od, other} : QList<uint>{};
        }
        const auto restore = qScopeGuard([this] {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListB.clear();
            g->m_writeQueue.clear();
        });
        QSignalSpy spy(m_subject, &MySubject::updateData);
        const uint replied = sameOd ? od : other;
        if (!before)
            g->enqueueWrite(od, 103);
        if (ok)
            m_serial.reply(replied, 102);
        else
            m_serial.abort(replied, 0x06020000);
        if (before)
            g->enqueueWrite(od, 103);
        // A reply relayed after the write, in any case: it comes after the first.
        m_serial.reply(other, 5);
        const QList<QVariantList> got = settle(spy, shown ? 2 : 1);
        QCOMPARE(got.size(), shown ? 2 : 1);
        if (shown)
            QCOMPARE(got.first().at(0).toUInt(), replied);
        QCOMPARE(got.last(), QVariantList({other, QString("5"), true}));
        // Once the write is answered the object's values show again.
        g->takeWrite(nullptr, nullptr, {});
        g->writeAnswered(od);
        m_serial.reply(od, 104);
        QCOMPARE(settle(spy, got.size() + 1).last(), QVariantList({od, QString("104"), true}));
    }

    // While the link is not Opened nothing is relayed, but a refusal is still kept.
    void notOpened_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("Offline") << int(Offline);
        QTest::newRow("Closed") << int(Closed);
    }
    void notOpened()
    {
        QFETCH(int, state);
        g->m_connectionState = state;
        QSignalSpy spy(m_subject, &MySubject::updateData);
        m_serial.reply(0x200000, 1);
        m_serial.abort(0x200100, 0x06020000);
        QTest::qWait(5);
        QCoreApplication::processEvents();
        QCOMPARE(spy.count(), 0);
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        QCOMPARE(g->m_lastReadError, (QHash<uint, QString>{{0x200100u, QStringLiteral("Invalid_Index")}}));
    }

    // Replies queued before a link closed and delivered after the next one opened (a busy
    // GUI thread): none reaches a window, a refusal among them is not kept, a write's answer
    // is not reported; the next link's replies are relayed.
    void repliesOfAClosedLink()
    {
        QSignalSpy spy(m_subject, &MySubject::updateData);
        QSignalSpy writes(m_subject, &MySubject::writeReplied);
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_lastReadError.insert(0x200500, QStringLiteral("Invalid_Value"));
        }
        m_serial.reply(0x200000, 1);
        m_serial.abort(0x200100, 0x06020000);
        m_serial.writeReply(0x200000, 5);
        // The link closes and the next one opens before they are delivered.
        g->m_connectionState = Closed;
        g->beginLinkSession();
        g->m_connectionState = Opened;
        m_can.reply(0x200000, 2);
        const QList<QVariantList> got = settle(spy, 1);
        QCOMPARE(got, (QList<QVariantList>{{0x200000u, QStringLiteral("2"), true}}));
        QCOMPARE(writes.count(), 0);
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        QCOMPARE(g->m_lastReadError, (QHash<uint, QString>{{0x200500u, QStringLiteral("Invalid_Value")}}));
    }

    // A value the engine stores for a link session that has ended (a reply of drive A parsed
    // just after the link reopened to drive B) never enters the value cache: it is not taken
    // for B's value, and a bit toggle does not start from A's word. Values stored for the
    // session open, or for no session, are kept.
    void valueOfAnEndedSession()
    {
        const uint od = 0x200000;
        g->beginLinkSession();
        const int driveA = g->linkSession();
        g->setODValue(od, QStringLiteral("5"), driveA);
        quint32 base = 0;
        QVERIFY(g->toggleBase(od, &base));
        QCOMPARE(base, 5u);
        g->beginLinkSession(); // the link reopened, to drive B
        g->setODValue(od, QStringLiteral("7"), driveA);
        QCOMPARE(g->getODValue(od), QStringLiteral("5"));
        QVERIFY(!g->toggleBase(od, &base));
        g->setODValue(od, QStringLiteral("9"), g->linkSession());
        QVERIFY(g->toggleBase(od, &base));
        QCOMPARE(base, 9u);
        g->setODValue(od, QStringLiteral("11"));
        QCOMPARE(g->getODValue(od), QStringLiteral("11"));
        QVERIFY(g->toggleBase(od, &base));
        QCOMPARE(base, 11u);
    }

    // A replaced engine is no longer heard; its successor is.
    void replacedEngine()
    {
        FakeEngine successor;
        QSignalSpy spy(m_subject, &MySubject::updateData);
        g->setSerialEngine(&successor);
        m_serial.reply(0x200000, 1);
        successor.reply(0x200000, 2);
        const QList<QVariantList> got = settle(spy, 1);
        QCOMPARE(got.size(), 1);
        QCOMPARE(got.at(0).at(1).toString(), QStringLiteral("2"));
        g->setSerialEngine(&m_serial);
    }

    // An engine on its own thread: every reply arrives in the GUI thread, in order.
    void engineOnWorkerThread()
    {
        QThread worker;
        FakeEngine engine;
        g->setCanEngine(&engine);
        engine.moveToThread(&worker);
        worker.start();
        const int n = 500;
        QList<uint> values;
        QThread *guiThread = QThread::currentThread();
        bool allInGuiThread = true;
        connect(m_subject, &MySubject::updateData, this, [&](uint, QString text, bool) {
            allInGuiThread &= QThread::currentThread() == guiThread;
            values.append(text.toUInt());
        });
        QMetaObject::invokeMethod(&engine, [&engine, n] {
            for (int i = 0; i < n; ++i)
                engine.reply(0x200100, uint(i));
        });
        QTRY_COMPARE(values.size(), n);
        QMetaObject::invokeMethod(&engine, [&engine, guiThread] { engine.moveToThread(guiThread); },
                                  Qt::BlockingQueuedConnection);
        worker.quit();
        worker.wait();
        disconnect(m_subject, &MySubject::updateData, this, nullptr);
        for (int i = 0; i < n; ++i)
            QCOMPARE(values.at(i), uint(i));
        QVERIFY(allInGuiThread);
        g->setCanEngine(&m_can);
    }
};

QTEST_MAIN(TstRelay)
#include "tst_relay.moc"
