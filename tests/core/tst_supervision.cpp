#include "core/global.h"
#include "tests/support/fakeengine.h"
#include "tests/support/testworkdir.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <thread>

// Ticks are driven by hand (the timer's interval is set far beyond the test's life),
// except in realTimer(), which lets a short interval run by itself.
class TstSupervision : public QObject
{
    Q_OBJECT
private:
    TestWorkDir *m_dir = nullptr;
    FakeEngine m_engine;
    Global *g = nullptr;

    // One tick as the running timer delivers it.
    void tick() { QVERIFY(QMetaObject::invokeMethod(g->m_connectTimer.data(), "timeout")); }
    int resends() const { return m_engine.count(FakeEngine::Request::Resend); }

private slots:
    void initTestCase()
    {
        m_dir = new TestWorkDir(false);
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        Global::setSupervisionIntervalOverride(3600 * 1000);
        g = Global::instance();
        g->setSerialEngine(&m_engine);
        g->m_connectionType = RS232;
    }
    void cleanupTestCase()
    {
        g->stopConnectCheck();
        g->setSerialEngine(nullptr);
        delete m_dir;
    }
    void init()
    {
        g->m_supervisionHolds = 0;
        g->stopConnectCheck();
        g->m_connectionState = Opened;
        g->m_protocolMode = NormalMode;
        g->m_replySeen = false;
        m_engine.clear();
    }

    void startNeedsOpenedLink_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("Offline") << int(Offline);
        QTest::newRow("Closed") << int(Closed);
        QTest::newRow("Error") << 3;
    }
    void startNeedsOpenedLink()
    {
        QFETCH(int, state);
        g->m_connectionState = state;
        g->startConnectCheck();
        QVERIFY(!g->m_connectTimer->isActive());
    }

    // A second start neither restarts the timer nor adds a second connection.
    void noStartDuringDownload()
    {
        // A hold released while a firmware download runs (a file dialog closed meanwhile)
        // starts nothing; the download's end does.
        g->m_protocolMode = DownloadMode;
        g->startConnectCheck();
        QVERIFY(!g->m_connectTimer->isActive());
        g->updateFormulaODValue();
        QVERIFY(g->m_connectTimer->isActive());
    }

    void startIsIdempotent()
    {
        // An interval the timer counts in milliseconds (a very long one counts in seconds).
        Global::setSupervisionIntervalOverride(2000);
        const auto restore = qScopeGuard([] { Global::setSupervisionIntervalOverride(3600 * 1000); });
        g->startConnectCheck();
        QVERIFY(g->m_connectTimer->isActive());
        // Time runs off the timer first, so that a restart would show as a full interval.
        const int full = g->m_connectTimer->interval();
        QTRY_VERIFY(g->m_connectTimer->remainingTime() < full - 50);
        const int remaining = g->m_connectTimer->remainingTime();
        g->startConnectCheck();
        QVERIFY2(g->m_connectTimer->remainingTime() <= remaining,
                 qPrintable(QStringLiteral("%1 ms left, %2 before").arg(g->m_connectTimer->remainingTime()).arg(remaining)));
        tick();
        QCOMPARE(resends(), 1);
        QCOMPARE(g->m_resendCount.load(), 1);
    }

    // Five silent ticks resend, the version read before staying checked (a slow drive is
    // still the same drive); the sixth declares Offline, once, and clears it.
    void fiveResendsThenOffline_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expectedResends");
        QTest::newRow("polling") << int(NormalMode) << 5;
        QTest::newRow("download: resends send nothing") << int(DownloadMode) << 0;
    }
    void fiveResendsThenOffline()
    {
        QFETCH(int, mode);
        QFETCH(int, expectedResends);
        QSignalSpy spy(g, &Global::sigDisconnected);
        g->startConnectCheck();
        // A download that begins while supervision runs (no supervision starts during one).
        g->m_protocolMode = mode;
        g->m_versionChecked = true;
        for (int i = 1; i <= Global::kMaxResends; ++i) {
            tick();
            QCOMPARE(g->m_resendCount.load(), i);
            QVERIFY(g->m_versionChecked);
            QCOMPARE(g->m_connectionState.load(), int(Opened));
        }
        QCOMPARE(spy.count(), 0);
        tick();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(g->m_connectionState.load(), int(Offline));
        QVERIFY(!g->m_versionChecked);
        QVERIFY(!g->m_connectTimer->isActive());
        QCOMPARE(g->m_resendCount.load(), 0);
        QCOMPARE(resends(), expectedResends);
        // A tick delivered after the stop changes nothing more.
        tick();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(resends(), expectedResends);
        QCOMPARE(g->m_connectionState.load(), int(Offline));
    }

    // A frame received between silent ticks resets the count.
    void replyResetsCount()
    {
        QSignalSpy spy(g, &Global::sigDisconnected);
        g->startConnectCheck();
        for (int i = 0; i < 3; ++i)
            tick();
        QCOMPARE(g->m_resendCount.load(), 3);
        m_engine.reply(0x200000, 1);
        tick();
        QCOMPARE(g->m_resendCount.load(), 0);
        QVERIFY(!g->m_replySeen);
        QCOMPARE(g->m_connectionState.load(), int(Opened));
        for (int i = 0; i < Global::kMaxResends; ++i)
            tick();
        QCOMPARE(spy.count(), 0);
        QCOMPARE(resends(), 3 + Global::kMaxResends);
        tick();
        QCOMPARE(spy.count(), 1);
    }

    // A file dialog closed inside a reboot's silence, then a capture ends before the silence
    // is over: the capture's start of supervision waits, and nothing is resent to the
    // rebooting drive until the last holder lets go.
    void holdEndsWithTheLastRelease()
    {
        g->startConnectCheck();
        g->holdSupervision(); // the reboot's silence
        QVERIFY(!g->m_connectTimer->isActive());
        g->holdSupervision(); // a file dialog
        QVERIFY(!g->releaseSupervision()); // the dialog closes
        g->startConnectCheck(); // the capture ends
        QVERIFY2(!g->m_connectTimer->isActive(), "supervision started while the reboot's silence held it");
        tick();
        tick();
        QCOMPARE(resends(), 0);
        QVERIFY(g->releaseSupervision()); // the silence is over
        QVERIFY(g->m_connectTimer->isActive());
        tick();
        QCOMPARE(resends(), 1);
        // A release without a hold starts it as well.
        g->stopConnectCheck();
        QVERIFY(g->releaseSupervision());
        QVERIFY(g->m_connectTimer->isActive());
    }

    void stopWhileStoppedResetsCount()
    {
        g->m_resendCount = 4;
        g->stopConnectCheck();
        QCOMPARE(g->m_resendCount.load(), 0);
        QVERIFY(!g->m_connectTimer->isActive());
    }

    // Listeners of sigDisconnected run with nothing held: another thread can take the lock.
    void disconnectedEmittedWithoutLock()
    {
        bool otherThreadGotLock = false;
        connect(g, &Global::sigDisconnected, this, [&] {
            std::thread t([&] {
                otherThreadGotLock = g->m_spinLock.tryLock(2000);
                if (otherThreadGotLock)
                    g->m_spinLock.unlock();
            });
            t.join();
        });
        g->startConnectCheck();
        for (int i = 0; i <= Global::kMaxResends; ++i)
            tick();
        QVERIFY(otherThreadGotLock);
        disconnect(g, &Global::sigDisconnected, this, nullptr);
    }

    // The timer runs by itself: silence ends in Offline after the resends.
    void realTimer()
    {
        Global::setSupervisionIntervalOverride(5);
        QSignalSpy spy(g, &Global::sigDisconnected);
        g->startConnectCheck();
        QVERIFY(spy.wait(5000));
        QCOMPARE(resends(), Global::kMaxResends);
        QCOMPARE(g->m_connectionState.load(), int(Offline));
        Global::setSupervisionIntervalOverride(3600 * 1000);
    }

    void stateText_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("Opened") << int(Opened) << "<font color='green'> Opened </font>";
        QTest::newRow("Closed") << int(Closed) << "<font color='gray'> Closed </font>";
        QTest::newRow("Offline") << int(Offline) << "<font color='red'> Offline </font>";
        QTest::newRow("3 is Error") << 3 << "<font color='red'> Error </font>";
        QTest::newRow("-1 is Error") << -1 << "<font color='red'> Error </font>";
    }
    void stateText()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        g->m_connectionState = state;
        QCOMPARE(g->connectionStateText(), text);
    }
};

QTEST_MAIN(TstSupervision)
#include "tst_supervision.moc"
