// Runs of keys that windows put into Global's poll lists: list and cursor together.
#include "core/global.h"

#include <QtTest>

class TestPollLists : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Global *g = Global::instance();
        g->m_pollListA = {0x260100, 0x260200};
        g->m_pollIndexA = 1;
        g->m_pollListB.clear();
        g->m_pollIndexB = 0;
        g->m_readOnceList.clear();
    }

    void appendSetsCursorBeforeRun_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QList<uint>>("before");
        QTest::addColumn<QList<uint>>("after");
        QTest::addColumn<int>("cursor");
        const QList<uint> run{0x607A00, 0x606000};
        QTest::newRow("A: appended, read next") << int(Global::ListA) << QList<uint>{0x260100, 0x260200}
                                                << QList<uint>{0x260100, 0x260200, 0x607A00, 0x606000} << 1;
        QTest::newRow("B empty: cursor -1 reads index 0 next")
            << int(Global::ListB) << QList<uint>{} << run << -1;
        QTest::newRow("A: run present, unchanged")
            << int(Global::ListA) << QList<uint>{0x607A00, 0x606000, 0x260100}
            << QList<uint>{0x607A00, 0x606000, 0x260100} << 1;
    }
    void appendSetsCursorBeforeRun()
    {
        QFETCH(int, list);
        QFETCH(QList<uint>, before);
        QFETCH(QList<uint>, after);
        QFETCH(int, cursor);
        Global *g = Global::instance();
        const auto which = Global::PollList(list);
        if (which == Global::ListA)
            g->m_pollListA = before;
        else
            g->m_pollListB = before;
        const bool appended = g->appendPollRun(which, {0x607A00, 0x606000});
        QCOMPARE(appended, before != after);
        QCOMPARE(g->pollList(which), after);
        QCOMPARE(g->pollCursor(which), cursor);
    }

    void removeKeepsCursorOnSameElement_data()
    {
        QTest::addColumn<QList<uint>>("list");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QList<uint>>("run");
        QTest::addColumn<QList<uint>>("after");
        QTest::addColumn<int>("cursorAfter");
        const QList<uint> five{1, 2, 3, 4, 5};
        QTest::newRow("cursor after run") << five << 4 << QList<uint>{2, 3} << QList<uint>{1, 4, 5} << 2;
        QTest::newRow("cursor inside run") << five << 2 << QList<uint>{2, 3} << QList<uint>{1, 4, 5} << 0;
        QTest::newRow("cursor before run") << five << 0 << QList<uint>{4, 5} << QList<uint>{1, 2, 3} << 0;
        QTest::newRow("whole list") << QList<uint>{7, 8} << 1 << QList<uint>{7, 8} << QList<uint>{} << -1;
        QTest::newRow("absent: unchanged") << five << 3 << QList<uint>{3, 2} << five << 3;
    }
    void removeKeepsCursorOnSameElement()
    {
        QFETCH(QList<uint>, list);
        QFETCH(int, cursor);
        QFETCH(QList<uint>, run);
        QFETCH(QList<uint>, after);
        QFETCH(int, cursorAfter);
        Global *g = Global::instance();
        g->m_pollListB = list;
        g->m_pollIndexB = cursor;
        QCOMPARE(g->removePollRun(Global::ListB, run), list != after);
        QCOMPARE(g->pollList(Global::ListB), after);
        QCOMPARE(g->pollCursor(Global::ListB), cursorAfter);
    }

    void prependReadsKeyNextAndRemoveKeyTakesFirstOccurrence()
    {
        Global *g = Global::instance();
        g->prependPollKey(Global::ListA, 0x100A00);
        QCOMPARE(g->pollList(Global::ListA), (QList<uint>{0x100A00, 0x260100, 0x260200}));
        QCOMPARE(g->pollCursor(Global::ListA), 2); // the next read wraps to the front
        g->m_pollListA.append(0x100A00);
        QVERIFY(g->removePollKey(Global::ListA, 0x100A00));
        QCOMPARE(g->pollList(Global::ListA), (QList<uint>{0x260100, 0x260200, 0x100A00}));
        QVERIFY(!g->removePollKey(Global::ListA, 0x123400));
    }

    void readOnceListHasNoCursor()
    {
        Global *g = Global::instance();
        QVERIFY(g->appendPollRun(Global::ReadOnce, {1, 2}));
        QVERIFY(!g->appendPollRun(Global::ReadOnce, {1, 2}));
        QCOMPARE(g->pollCursor(Global::ReadOnce), -1);
        QVERIFY(g->removePollRun(Global::ReadOnce, {1, 2}));
        QVERIFY(g->pollList(Global::ReadOnce).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPollLists)
#include "tst_polllists.moc"
