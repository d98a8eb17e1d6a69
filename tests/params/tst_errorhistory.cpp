// The error history: its run in poll list B while shown, the cell texts of each field,
// and the records shown sorted by time whenever the newest record's time arrives.
#include "core/global.h"
#include "core/mysubject.h"
#include "params/errorhistoryspecialisttableview.h"
#include "tests/support/testworkdir.h"

#include <QAbstractItemModel>
#include <QHideEvent>
#include <QShowEvent>
#include <QtTest>

#include <memory>

namespace {

// Subindex 7 of record 0. The arrival of this one object makes the view show what it has gathered;
// replies for the others are held until then.
constexpr uint kNewestTime = 0x261007;

// Records 0 to 7 are indexes 0x2610 to 0x2617, with the subindex in the low byte: record 1,
// subindex 2 is 0x261102.
uint odOf(int record, int sub)
{
    return ((0x2610u + uint(record)) << 8) | uint(sub);
}

} // namespace

// The tests emit replies on the MySubject relay and read the view's model, or set poll list B in
// Global and watch how showing and hiding the view change it. Replies gather unseen until the
// newest record's time comes, so a test that checks cells has to deliver kNewestTime last.
class TstErrorHistory : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestWorkDir> m_dir;
    Global *g = nullptr;

    // Goes through the relay alone and does not fill the value cache, so the cells checked here
    // must come from the text of the signal.
    static void deliver(uint od, const QString &text, bool ok = true)
    {
        emit MySubject::instance()->updateData(od, text, ok);
    }
    static QString cell(const ErrorHistorySpecialistTableView &view, int row, int column)
    {
        return view.model()->index(row, column).data().toString();
    }
    static QStringList rowTexts(const ErrorHistorySpecialistTableView &view, int row)
    {
        QStringList texts;
        for (int column = 0; column < 8; ++column)
            texts << cell(view, row, column);
        return texts;
    }
    // This header changes from "Operation Mode" to "OperationMode" with the first update, which
    // lets the tests tell whether an update has run even when the cells are still 0.
    static QString modeHeader(const ErrorHistorySpecialistTableView &view)
    {
        return view.model()->headerData(5, Qt::Horizontal).toString();
    }
    static bool allZero(const ErrorHistorySpecialistTableView &view)
    {
        for (int row = 0; row < 8; ++row) {
            for (int column = 0; column < 8; ++column) {
                if (cell(view, row, column) != QLatin1String("0"))
                    return false;
            }
        }
        return true;
    }
    void setListB(const QList<uint> &keys, int cursor)
    {
        // List and cursor are set under one lock, because the cursor has a meaning only together
        // with its list.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListB = keys;
        g->m_pollIndexB = cursor;
    }

private slots:
    void initTestCase()
    {
        m_dir.reset(new TestWorkDir);
        QVERIFY(m_dir->isValid());
        g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        QVERIFY(g->hasOD(0x261707));
        g->m_connectionState = Opened;
    }
    void cleanupTestCase()
    {
        g->m_connectionState = Closed;
        m_dir.reset();
    }
    void init()
    {
        // Replies are ignored while this is false, and ignoredReplies() switches it off for a
        // while.
        g->m_versionChecked = true;
        setListB({0x100A00, 0x100900}, 1);
    }

    void odListInPollOrder()
    {
        ErrorHistorySpecialistTableView view;
        const QList<uint> keys = view.odList();
        QCOMPARE(keys.size(), 64);
        // The time, subindex 7, is read after subindex 8. When it arrives and the view updates,
        // the other seven fields of the newest record have already been read in that cycle.
        QCOMPARE(keys.mid(0, 8), (QList<uint>{0x261001, 0x261002, 0x261003, 0x261004, 0x261005, 0x261006, 0x261008,
                                              0x261007}));
        QCOMPARE(keys.at(8), 0x261101u);
        QCOMPARE(keys.last(), 0x261707u);
        QCOMPARE(view.model()->rowCount(), 8);
        QCOMPARE(view.model()->columnCount(), 8);
        QVERIFY(allZero(view));
        QCOMPARE(view.model()->index(3, 4).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        QStringList headers;
        for (int column = 0; column < 8; ++column)
            headers << view.model()->headerData(column, Qt::Horizontal).toString();
        QCOMPARE(headers, (QStringList{"Code", "DC V", "RPM", "Ap", QStringLiteral("℃"), "Operation Mode",
                                       "PWM State", "Time Min"}));
    }

    void runInListBWhileShown()
    {
        ErrorHistorySpecialistTableView view;
        // Building the view must leave the list alone; showing it is what adds the run.
        QCOMPARE(g->pollList(Global::ListB), (QList<uint>{0x100A00, 0x100900}));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const QList<uint> withRun = QList<uint>{0x100A00, 0x100900} + view.odList();
        QCOMPARE(g->pollList(Global::ListB), withRun);
        QCOMPARE(g->pollCursor(Global::ListB), 1); // the run is read next
        // Shown again (restored, say): still one run, the cursor stays.
        QShowEvent show;
        // Sent straight to a view that is already visible, so a view that added its run on each
        // show event would have it in the list twice.
        QCoreApplication::sendEvent(&view, &show);
        QCOMPARE(g->pollList(Global::ListB), withRun);
        QCOMPARE(g->pollCursor(Global::ListB), 1);

        view.hide();
        QCOMPARE(g->pollList(Global::ListB), (QList<uint>{0x100A00, 0x100900}));
        // A run somebody else put there is not this view's to take.
        Global::instance()->appendPollRun(Global::ListB, view.odList());
        QHideEvent hide;
        // The view has already taken its run out, so this second hide event finds an equal run
        // that it did not add. The view has to go by what it did itself, not by what the list
        // contains.
        QCoreApplication::sendEvent(&view, &hide);
        QCOMPARE(g->pollList(Global::ListB), withRun);
        QVERIFY(Global::instance()->removePollRun(Global::ListB, view.odList()));
        QCOMPARE(g->pollList(Global::ListB), (QList<uint>{0x100A00, 0x100900}));
        // Sets a known cursor again, whatever adding and removing the run did to it.
        setListB({0x100A00, 0x100900}, 1);

        // Shown again after a hide: the run comes back; a view destroyed while shown
        // takes it along.
        {
            ErrorHistorySpecialistTableView shown;
            shown.show();
            QVERIFY(QTest::qWaitForWindowExposed(&shown));
            // The two entries from init() plus the 64 of the run.
            QCOMPARE(g->pollList(Global::ListB).size(), 66);
        }
        QCOMPARE(g->pollList(Global::ListB), (QList<uint>{0x100A00, 0x100900}));
    }

    void cellTexts_data()
    {
        QTest::addColumn<int>("sub");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("shown");
        // The raw value is divided by 10 and shown with two decimals: 354.56 becomes 35.456 and
        // then 35.46. A whole result loses its decimals, as in the voltage row, where 70 gives 7.
        QTest::newRow("temperature 35.456") << 5 << "354.56" << "35.46";
        QTest::newRow("temperature 12.5") << 5 << "125" << "12.50";
        QTest::newRow("voltage 7") << 2 << "70" << "7";
        // Divided by 100 this is -0.125, exactly between two results. Rounding half to even would
        // give -0.12.
        QTest::newRow("current -0.125, half away from zero") << 4 << "-12.5" << "-0.13";
        QTest::newRow("speed -1500") << 3 << "-1500" << "-1500";
        // The mode is a signed byte: from 128 up, 256 is taken off, so 255 is -1 and 128 is -128,
        // while 127 stays as it is.
        QTest::newRow("mode 255") << 6 << "255" << "-1";
        QTest::newRow("mode 128") << 6 << "128" << "-128";
        QTest::newRow("mode 127") << 6 << "127" << "127";
        QTest::newRow("mode 0") << 6 << "0" << "0";
    }
    void cellTexts()
    {
        QFETCH(int, sub);
        QFETCH(QString, raw);
        QFETCH(QString, shown);
        // Indexed by subindex, with entry 0 unused as subindexes start at 1. The last two are
        // swapped: the time, subindex 7, has column 7 and subindex 8 has column 6.
        static const int columnOfSub[9] = {-1, 0, 1, 2, 3, 4, 5, 7, 6};
        ErrorHistorySpecialistTableView view;
        deliver(odOf(0, sub), raw);
        // Nothing shows before the newest record's time arrives.
        QVERIFY(allZero(view));
        QCOMPARE(modeHeader(view), QStringLiteral("Operation Mode"));
        deliver(kNewestTime, QStringLiteral("5"));
        QCOMPARE(cell(view, 0, columnOfSub[sub]), shown);
        QCOMPARE(cell(view, 0, 7), QStringLiteral("5"));
        QCOMPARE(modeHeader(view), QStringLiteral("OperationMode"));
    }

    void ignoredReplies()
    {
        ErrorHistorySpecialistTableView view;
        // Another object index, an abort, and anything before the version is known.
        deliver(0x261801, QStringLiteral("99"));
        deliver(0x260F07, QStringLiteral("99"));
        deliver(odOf(0, 1), QStringLiteral("Invalid_Index"), false);
        // An aborted time reply must not start an update either, which the unchanged header
        // confirms below.
        deliver(kNewestTime, QStringLiteral("Invalid_Index"), false);
        QVERIFY(allZero(view));
        g->m_versionChecked = false;
        deliver(odOf(0, 2), QStringLiteral("80"));
        deliver(kNewestTime, QStringLiteral("9"));
        QVERIFY(allZero(view));
        QCOMPARE(modeHeader(view), QStringLiteral("Operation Mode"));
        g->m_versionChecked = true;
        deliver(kNewestTime, QStringLiteral("9"));
        // Replies before the version check are dropped, not kept for later: a stored voltage of 80
        // would now show as 8 in the second column.
        QCOMPARE(rowTexts(view, 0), (QStringList{"0", "0", "0", "0", "0", "0", "0", "9"}));
    }

    void fullCycleSortedByTime()
    {
        ErrorHistorySpecialistTableView view;
        // Record r: code 100+r, voltage r, speed 10*r, current r/100, temperature r/10,
        // mode r, PWM state r, shuffled time.
        const int times[8] = {30, 70, 10, 80, 50, 20, 60, 40};
        // Raw values as the drive would send them. The voltage is sent as ten times the record
        // number because the view divides it by 10.
        auto value = [&times](uint od) {
            const int record = int((od >> 8) & 0xF);
            const int sub = int(od & 0xFF);
            switch (sub) {
            case 7:
                return QString::number(times[record]);
            case 2:
                return QString::number(record * 10);
            case 3:
                return QString::number(record * 10);
            default:
                return QString::number(sub == 1 ? 100 + record : record);
            }
        };
        auto expectedRow = [&times](int record) {
            Q_UNUSED(times);
            // The first and seventh texts stay empty because those cells are compared separately.
            // Record 0 needs its own case, since a zero is shown as "0" and not as "0.00".
            return QStringList{QString(), QString::number(record), QString::number(record * 10),
                               record == 0 ? "0" : QString::number(record / 100.0, 'f', 2),
                               record == 0 ? "0" : QString::number(record / 10.0, 'f', 2),
                               QString::number(record), QString(), QString::number(times[record])};
        };
        // One cycle in poll order, then the newest record's eight again.
        for (uint od : view.odList())
            deliver(od, value(od));
        // The first update of the cycle came with the eighth reply, when records 1 to 7 had not
        // been read. Repeating record 0 makes its time arrive once more with all eight records in
        // place.
        for (uint od : view.odList().mid(0, 8))
            deliver(od, value(od));

        // The record numbers by falling time: record 3 has 80, record 1 has 70, and so on down to
        // record 2 with 10.
        const int newestFirst[8] = {3, 1, 6, 4, 7, 0, 5, 2};
        for (int row = 0; row < 8; ++row) {
            const int record = newestFirst[row];
            QStringList got = rowTexts(view, row);
            QStringList want = expectedRow(record);
            // Code and PWM state come through their hexadecimal unit: compare them alone.
            QCOMPARE(got.at(0), cellOf(odOf(record, 1), value(odOf(record, 1))));
            QCOMPARE(got.at(6), cellOf(odOf(record, 8), value(odOf(record, 8))));
            got[0].clear();
            got[6].clear();
            QCOMPARE(got, want);
        }

        // A reply of one field out of turn lands in its own record.
        deliver(odOf(1, 2), QStringLiteral("990"));
        deliver(kNewestTime, value(kNewestTime));
        QCOMPARE(cell(view, 1, 1), QStringLiteral("99"));
        QCOMPARE(cell(view, 1, 7), QStringLiteral("70"));
        QCOMPARE(cell(view, 6, 1), QStringLiteral("5"));
        // A newer time moves its record up at the next update.
        deliver(odOf(2, 7), QStringLiteral("75"));
        deliver(kNewestTime, value(kNewestTime));
        QCOMPARE(cell(view, 0, 7), QStringLiteral("80"));
        QCOMPARE(cell(view, 1, 7), QStringLiteral("75"));
        QCOMPARE(cell(view, 1, 2), QStringLiteral("20"));
        QCOMPARE(cell(view, 2, 7), QStringLiteral("70"));
        QCOMPARE(cell(view, 2, 1), QStringLiteral("99"));
    }

private:
    static QString cellOf(uint od, const QString &raw)
    {
        return ErrorHistorySpecialistTableView::cellText(od, od & 0xFF, raw);
    }
};

QTEST_MAIN(TstErrorHistory)
#include "tst_errorhistory.moc"
