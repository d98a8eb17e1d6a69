// Runs of keys that windows put into Global's poll lists: list and cursor together.
#include "core/global.h"

#include <QtTest>

class TestPollLists : public QObject
{
    Q_OBJECT
private slots:
    // Before each test list A has two keys with the cursor on the second, and the other lists are
    // empty. Lists and cursors are all that is reset here, so a test has to let go of the runs it
    // added.
    void init()
    {
        Global *g = Global::instance();
        g->m_pollListA = {0x260100, 0x260200};
        g->m_pollIndexA = 1;
        g->m_pollListB.clear();
        g->m_pollIndexB = 0;
        g->m_readOnceList.clear();
    }

    // The cursor is the index read last, and the next read takes the one after it. With two keys
    // in A and the cursor at 1, the run starts at index 2 and is read next; in an empty B the run
    // starts at 0, so the cursor becomes -1.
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
        // True also in the row where the keys are in the list already: the caller gains a hold,
        // though the list does not change.
        QVERIFY(g->appendPollRun(which, {0x607A00, 0x606000}));
        QCOMPARE(g->pollList(which), after);
        QCOMPARE(g->pollCursor(which), cursor);
        // One owner holds a run once.
        QVERIFY(!g->appendPollRun(which, {0x607A00, 0x606000}));
        QCOMPARE(g->pollList(which), after);
        // Gives the hold back, since Global lives on into the next row.
        QVERIFY(g->removePollRun(which, {0x607A00, 0x606000}));
    }

    void removeKeepsCursorOnSameElement_data()
    {
        QTest::addColumn<QList<uint>>("list");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QList<uint>>("run");
        QTest::addColumn<QList<uint>>("after");
        QTest::addColumn<int>("cursorAfter");
        const QList<uint> five{1, 2, 3, 4, 5};
        // The cursor at 4 stands on key 5; with two keys gone before it, key 5 is at index 2.
        QTest::newRow("cursor after run") << five << 4 << QList<uint>{2, 3} << QList<uint>{1, 4, 5} << 2;
        // The cursor stands on key 3, which goes. It steps back to key 1, just before the run, so
        // key 4 is read next and not skipped.
        QTest::newRow("cursor inside run") << five << 2 << QList<uint>{2, 3} << QList<uint>{1, 4, 5} << 0;
        QTest::newRow("cursor before run") << five << 0 << QList<uint>{4, 5} << QList<uint>{1, 2, 3} << 0;
        // Nothing is left to stand on, so the cursor becomes -1 and a key added later is read from
        // index 0.
        QTest::newRow("whole list") << QList<uint>{7, 8} << 1 << QList<uint>{7, 8} << QList<uint>{} << -1;
        // Both keys are in the list but in the other order, and a run matches in its own order.
        QTest::newRow("not held: unchanged") << five << 3 << QList<uint>{3, 2} << five << 3;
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
        // The lists differ in the rows where the run is to be removed; in the last row no hold is
        // taken and removePollRun has to return false.
        g->m_pollIndexB = cursor;
        // A run found in the list is held where it stands, the cursor left alone.
        if (list != after) {
            QVERIFY(g->appendPollRun(Global::ListB, run));
            QCOMPARE(g->pollList(Global::ListB), list);
            QCOMPARE(g->pollCursor(Global::ListB), cursor);
        }
        QCOMPARE(g->removePollRun(Global::ListB, run), list != after);
        QCOMPARE(g->pollList(Global::ListB), after);
        QCOMPARE(g->pollCursor(Global::ListB), cursorAfter);
    }

    void prependReadsKeyNextAndRemoveKeyTakesFirstOccurrence()
    {
        Global *g = Global::instance();
        g->prependPollKey(Global::ListA, 0x100A00);
        QCOMPARE(g->pollList(Global::ListA), (QList<uint>{0x100A00, 0x260100, 0x260200}));
        // The cursor moved from 1 to 2 with its key 0x260200, now the last of three.
        QCOMPARE(g->pollCursor(Global::ListA), 2); // the next read wraps to the front
        // Makes a second occurrence at the end; the removal below has to take the one at index 0
        // and leave this one.
        g->m_pollListA.append(0x100A00);
        QVERIFY(g->removePollKey(Global::ListA, 0x100A00));
        QCOMPARE(g->pollList(Global::ListA), (QList<uint>{0x260100, 0x260200, 0x100A00}));
        QVERIFY(!g->removePollKey(Global::ListA, 0x123400));
    }

    // Steps "<owner>+<keys>" (the owner takes a hold of the run) and "<owner>-<keys>"
    // (it lets go), then the list as the engine reads it.
    void holdsKeepSharedKeys_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QList<uint>>("after");
        const int a = Global::ListA;
        QTest::newRow("same run, first owner goes") << a << QStringList{"1+5,6", "2+5,6", "1-5,6"}
                                                    << QList<uint>{0x260100, 0x260200, 5, 6};
        QTest::newRow("same run, second owner goes") << a << QStringList{"1+5,6", "2+5,6", "2-5,6"}
                                                     << QList<uint>{0x260100, 0x260200, 5, 6};
        QTest::newRow("same run, both go") << a << QStringList{"1+5,6", "2+5,6", "2-5,6", "1-5,6"}
                                           << QList<uint>{0x260100, 0x260200};
        // Keys 4 and 7 go with owner 1, while 5 and 6 stay because owner 2 still holds them.
        QTest::newRow("inside a longer run, the longer goes")
            << a << QStringList{"1+4,5,6,7", "2+5,6", "1-4,5,6,7"} << QList<uint>{0x260100, 0x260200, 5, 6};
        QTest::newRow("inside a longer run, the inner goes")
            << a << QStringList{"1+4,5,6,7", "2+5,6", "2-5,6"} << QList<uint>{0x260100, 0x260200, 4, 5, 6, 7};
        QTest::newRow("inside a longer run, both go")
            << a << QStringList{"1+4,5,6,7", "2+5,6", "1-4,5,6,7", "2-5,6"} << QList<uint>{0x260100, 0x260200};
        // The list is 4, 5, 6, 7 when owner 3 comes, so 5,6 is found across the border of two runs
        // and nothing is added. Owner 1 then takes away just 4, and owner 2 just 7.
        QTest::newRow("across two runs, each goes in turn")
            << a << QStringList{"1+4,5", "2+6,7", "3+5,6", "1-4,5", "2-6,7"}
            << QList<uint>{0x260100, 0x260200, 5, 6};
        // 5 and 6 meet when 9 goes: the run that came in after them is the one that goes.
        QTest::newRow("a run that meets only later")
            << a << QStringList{"1+4,5", "2+9", "3+6,7", "4+5,6", "2-9", "4-5,6"}
            << QList<uint>{0x260100, 0x260200, 4, 5, 6, 7};
        // Key 6 is in the list twice here, at the front for owner 2 and at the end in owner 1's
        // run. Owner 1 leaving takes the run and not the front entry.
        QTest::newRow("an owner's own entry in front")
            << a << QStringList{"1+5,6", "2>6", "1-5,6"} << QList<uint>{6, 0x260100, 0x260200};
        QTest::newRow("entry in front goes, the run stays")
            << a << QStringList{"1+5,6", "2>6", "2-6"} << QList<uint>{0x260100, 0x260200, 5, 6};
        // Owner 1 leaves with key 4 alone.
        QTest::newRow("read-once: a key another holder waits for stays")
            << int(Global::ReadOnce) << QStringList{"1+4,5,6", "2+5,6", "1-4,5,6"} << QList<uint>{5, 6};
        QTest::newRow("read-once: the last holder takes the rest")
            << int(Global::ReadOnce) << QStringList{"1+4,5,6", "2+5,6", "1-4,5,6", "2-5,6"} << QList<uint>{};
    }
    void holdsKeepSharedKeys()
    {
        QFETCH(int, list);
        QFETCH(QStringList, steps);
        QFETCH(QList<uint>, after);
        Global *g = Global::instance();
        const auto which = Global::PollList(list);
        // Used for their addresses, which serve as owner identities. Steps may name owners 0 to 4;
        // a higher digit needs a larger array.
        const int owners[5] = {};
        // Holds still in force after the steps, so that they can be released at the end.
        QList<QPair<const void *, QList<uint>>> held;
        for (const QString &step : steps) {
            // The step "1+5,6" splits into owner 1, the sign at index 1 and the keys 5 and 6; the
            // owner is a single digit.
            const void *owner = &owners[step.left(1).toInt()];
            QList<uint> run;
            for (const QString &key : step.mid(2).split(QLatin1Char(',')))
                run.append(key.toUInt());
            const QChar op = step.at(1);
            if (op == QLatin1Char('>')) {
                g->prependPollKey(which, run.first(), owner);
                // Recorded as a run of one key, since removePollRun also releases an entry put in
                // front.
                held.append({owner, run});
            } else if (op == QLatin1Char('+')) {
                QVERIFY(g->appendPollRun(which, run, owner));
                held.append({owner, run});
            } else {
                // The owner decides which occurrence goes. In the row "a run that meets only
                // later" the list is 4, 5, 6, 7, 5, 6 once 9 has gone, and owner 4 has to take the
                // last two keys, not the 5, 6 in the middle.
                QVERIFY(g->removePollRun(which, run, owner));
                // Without this the loop at the end would release the same hold twice and fail.
                held.removeOne({owner, run});
            }
        }
        QCOMPARE(g->pollList(which), after);
        for (const auto &hold : held)
            QVERIFY(g->removePollRun(which, hold.second, hold.first));
        // With the last hold gone, the list has to be back to what init put there: two keys in A,
        // none in the read-once list.
        const QList<uint> base = which == Global::ListA ? QList<uint>{0x260100, 0x260200} : QList<uint>{};
        QCOMPARE(g->pollList(which), base);
    }

    void readOnceListHasNoCursor()
    {
        Global *g = Global::instance();
        QVERIFY(g->appendPollRun(Global::ReadOnce, {1, 2}));
        QVERIFY(!g->appendPollRun(Global::ReadOnce, {1, 2}));
        // -1 although the list holds two keys, unlike list B, where it means that index 0 is next.
        QCOMPARE(g->pollCursor(Global::ReadOnce), -1);
        QVERIFY(g->removePollRun(Global::ReadOnce, {1, 2}));
        QVERIFY(g->pollList(Global::ReadOnce).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPollLists)
#include "tst_polllists.moc"
