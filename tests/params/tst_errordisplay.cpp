// The error display: bit rows from the state objects' comments, lamps from the state and
// mask words, mask boxes that write the mask word, and what the page does with aborts,
// unread words, a missing link and a language switch.
#include "core/global.h"
#include "core/mysubject.h"
#include "params/errorcomment.h"
#include "params/errordisplaywidget.h"
#include "tests/support/testworkdir.h"

#include <QCheckBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Keys hold the object index in the upper bytes and the subindex in the low byte, so 0x260501 is
// index 0x2605, subindex 1. Table 1 pairs 0x260100 with 0x260501 and table 2 pairs 0x260200 with
// 0x260504; the two mask words share an index and differ in the subindex alone.
constexpr uint kState1 = 0x260100;
constexpr uint kState2 = 0x260200;
constexpr uint kMask1 = 0x260501;
constexpr uint kMask2 = 0x260504;

// Rendered at 24, the same size lampShown() uses, so that the two images can be compared pixel by
// pixel.
QImage lampImage(const QString &name)
{
    return QIcon(QStringLiteral(":/Pictures/big_%1.png").arg(name)).pixmap(24).toImage();
}

} // namespace

// Each test builds its own page, feeds it through the value cache and the MySubject relay, and
// reads the result back from the two table views and from the queue of pending writes. Global and
// the words remembered between pages outlive a test, so init() has to put back whatever the tests
// change there.
class TstErrorDisplay : public QObject
{
    Q_OBJECT
private:
    // Created before the database is loaded by its relative path, and held until
    // cleanupTestCase().
    std::unique_ptr<TestWorkDir> m_dir;
    // Borrowed pointer to the singleton, set in initTestCase(); the tests write its fields
    // directly.
    Global *g = nullptr;

    // A successful reply as the engine hands it on: the value cache first, then the relay.
    static void deliver(uint od, uint value)
    {
        // The cache has to be filled as well as the relay, because a click depends on the cached
        // text: clickWithoutWordOrLinkGoesBack() shows that a mask the page has drawn is not
        // enough for a write.
        Global::instance()->setODValue(od, QString::number(value));
        emit MySubject::instance()->updateData(od, QString::number(value), true);
    }
    // Leaves the cache alone and relays a failed reply, whose text is no number.
    static void deliverAbort(uint od)
    {
        emit MySubject::instance()->updateData(od, QStringLiteral("Invalid_Index"), false);
    }
    // Finds the view by object name, with n being 1 or 2. The helpers below use the result without
    // a null check, so the object names in the page and here have to stay the same.
    static QTableView *table(ErrorDisplayWidget &page, int n)
    {
        return page.findChild<QTableView *>(QStringLiteral("tableViewError_State%1").arg(n));
    }
    // Takes the bit number as the row, which holds because the shipped comments give one row for
    // each of bits 0 to 15. The box is looked up anew on each call, so after a language switch the
    // tests reach the newly built box and not an old pointer.
    static QCheckBox *box(ErrorDisplayWidget &page, int n, int bit)
    {
        QTableView *view = table(page, n);
        return qobject_cast<QCheckBox *>(view->indexWidget(view->model()->index(bit, 0)));
    }
    // Gives an empty string when the role holds nothing, which is different from "gray": a page
    // after a language switch has no lamps at all until a state word comes.
    static QString lamp(ErrorDisplayWidget &page, int n, int bit)
    {
        return table(page, n)->model()->index(bit, 1).data(ErrorDisplayWidget::kLampRole).toString();
    }
    // Reads the picture instead of the role, so that a lamp whose name is right but whose icon was
    // not changed is still noticed.
    static QImage lampShown(ErrorDisplayWidget &page, int n, int bit)
    {
        const QVariant decoration = table(page, n)->model()->index(bit, 1).data(Qt::DecorationRole);
        return decoration.value<QIcon>().pixmap(24).toImage();
    }
    static QString description(ErrorDisplayWidget &page, int n, int bit)
    {
        return table(page, n)->model()->index(bit, 2).data().toString();
    }
    // Collects the bits in ascending order, so the expected lists must be written in that order
    // too.
    static QList<int> checkedBits(ErrorDisplayWidget &page, int n)
    {
        QList<int> bits;
        for (int bit = 0; bit < 16; ++bit) {
            if (box(page, n, bit)->isChecked())
                bits << bit;
        }
        return bits;
    }
    // Returns what is queued and leaves the queue empty, so the next check sees just the writes
    // made after this one. It also plays the engine's part where a test needs a write to be on its
    // way.
    QList<QPair<uint, quint32>> takeWrites()
    {
        const QList<QPair<uint, quint32>> writes = g->pendingWrites();
        uint od = 0;
        quint32 value = 0;
        // The body is empty on purpose: takeWrite() removes one entry per call until it returns
        // false, and the copy made above already holds the values.
        while (g->takeWrite(&od, &value)) {
        }
        return writes;
    }

private slots:
    void initTestCase()
    {
        m_dir.reset(new TestWorkDir);
        QVERIFY(m_dir->isValid());
        g = Global::instance();
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        g->loadDatabase();
        QVERIFY(g->hasOD(kState1));
        // Guards the picture comparisons: if the resources were missing, both sides would be null
        // images and would compare equal.
        QVERIFY(!lampImage(QStringLiteral("red")).isNull());
    }
    void cleanupTestCase()
    {
        g->m_connectionState = Closed;
        m_dir.reset();
    }
    void init()
    {
        // The words last drawn are remembered beyond the life of a page. Without this reset, a
        // word equal to one from an earlier test would count as unchanged and the new page would
        // draw nothing.
        ErrorDisplayWidget::resetLastValues();
        // 1 selects the English comments and 0 the Chinese ones, as shippedComments_data() uses
        // them.
        g->m_language = 1;
        g->m_connectionState = Opened;
        // 0x0FFFFFFF is the value showAppliesCachedWords_data() uses for a state word not yet
        // read. 0x10000 lies just above the 16-bit range, so it equals no mask word the tests
        // deliver.
        g->m_errorWord1 = 0x0FFFFFFF;
        g->m_errorWord2 = 0x0FFFFFFF;
        g->m_maskWord1 = 0x10000;
        g->m_maskWord2 = 0x10000;
        // An empty text is no number, so a click finds no mask word to start from until a test
        // delivers one.
        for (uint od : {kState1, kState2, kMask1, kMask2})
            g->setODValue(od, QString());
        // Drops writes left behind by a test that stopped at a failed check, which would otherwise
        // show up in the next test's list.
        takeWrites();
        // Each test on a link of its own: nothing written before is a base.
        g->beginLinkSession();
    }

    // ---- the comment parser ------------------------------------------------------------
    void parser_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("bitLength");
        QTest::addColumn<QStringList>("rows"); // "bit|box|description"
        // The number before the first colon is the bit and the description ends at the bracket.
        // The box text is 1 shifted left by the bit, in hexadecimal with at least four digits: bit
        // 0 gives 0001.
        QTest::newRow("bit line") << "Bit0:Overcurrent(OC):Phase current too high." << 16
                                  << QStringList{"0|0001|Overcurrent"};
        QTest::newRow("heading") << "Error state word 1 - hardware faults" << 16 << QStringList();
        QTest::newRow("empty line") << "\n\n" << 16 << QStringList();
        // There is a digit before this colon, so a parser that took the full-width colon for a
        // separator would make a row for bit 1.
        QTest::newRow("full-width colon heading") << QStringLiteral("错误状态字 1：硬件与功率级故障") << 16
                                                  << QStringList();
        QTest::newRow("no digits before the colon") << "Bit:Overcurrent(OC):x" << 16 << QStringList();
        // The digits are enough without "Bit" before them, and the space in front of the bracket
        // stays part of the description.
        QTest::newRow("spaces kept") << "3:Word (ABC): x" << 16 << QStringList{"3|0008|Word "};
        QTest::newRow("later line wins") << "Bit2:Old(O):x\nBit2:New(N):y" << 16 << QStringList{"2|0004|New"};
        // With neither a bracket nor a second colon the description runs to the end of the line.
        QTest::newRow("no second colon") << "Bit15:Emergency stop" << 16 << QStringList{"15|8000|Emergency stop"};
        // An empty description still makes a row, so the bit keeps its box and lamp.
        QTest::newRow("empty description") << "Bit4:" << 16 << QStringList{"4|0010|"};
        // The bit must be below the word's length, so 15 is the last one accepted here. A length
        // of 0 means unknown, and then the limit is 32: bit 16 passes and its box text grows to
        // five digits, while bit 32 is refused.
        QTest::newRow("bit 16 of a 16-bit word") << "Bit16:Beyond(B):x" << 16 << QStringList();
        QTest::newRow("bit 16, length unknown") << "Bit16:Beyond(B):x" << 0 << QStringList{"16|10000|Beyond"};
        QTest::newRow("bit 32, length unknown") << "Bit32:Beyond(B):x" << 0 << QStringList();
        QTest::newRow("bit 1000") << "1000:Many(M):x" << 16 << QStringList();
        QTest::newRow("rows by bit")
            << "Heading\nBit9:Nine(N):x\nBit1:One(O):y\n\nBit5:Five" << 16
            << QStringList{"1|0002|One", "5|0020|Five", "9|0200|Nine"};
    }
    void parser()
    {
        QFETCH(QString, comment);
        QFETCH(int, bitLength);
        QFETCH(QStringList, rows);
        const QMap<int, QString> parsed = ErrorComment::parse(comment, bitLength);
        QStringList got;
        // QMap iterates by ascending key, so the rows come out by bit whatever their order in the
        // comment, and a bit named twice appears once.
        for (auto it = parsed.constBegin(); it != parsed.constEnd(); ++it)
            got << QStringLiteral("%1|%2|%3").arg(it.key()).arg(ErrorComment::maskBoxText(it.key()), it.value());
        QCOMPARE(got, rows);
    }

    void shippedComments_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("bit0");
        QTest::addColumn<QString>("bit15");
        QTest::newRow("word 1 English") << 1 << kState1 << "Overcurrent" << "Internal supply fault";
        QTest::newRow("word 2 English") << 1 << kState2 << "Following error" << "Emergency stop input";
        QTest::newRow("word 1 Chinese") << 0 << kState1 << QStringLiteral("过流") << QStringLiteral("内部电源故障");
        QTest::newRow("word 2 Chinese") << 0 << kState2 << QStringLiteral("跟随误差过大") << QStringLiteral("急停输入");
    }
    void shippedComments()
    {
        QFETCH(int, language);
        QFETCH(uint, od);
        QFETCH(QString, bit0);
        QFETCH(QString, bit15);
        g->m_language = language;
        const QMap<int, QString> rows = ErrorComment::parse(g->getODComment(od), g->getODBitLength(od));
        // Sixteen distinct keys with 0 as the first and 15 as the last leave no gap. That is what
        // lets the helpers use a bit number as a row number.
        QCOMPARE(rows.keys().size(), 16);
        QCOMPARE(rows.firstKey(), 0);
        QCOMPARE(rows.lastKey(), 15);
        QCOMPARE(rows.value(0), bit0);
        QCOMPARE(rows.value(15), bit15);

        // The page shows the same rows.
        ErrorDisplayWidget page;
        const int n = od == kState1 ? 1 : 2;
        QCOMPARE(table(page, n)->model()->rowCount(), 16);
        QCOMPARE(description(page, n, 0), bit0);
        QCOMPARE(box(page, n, 15)->text(), QStringLiteral("8000"));
        // No word has been delivered to this page, so its lamps still have their first colour.
        QCOMPARE(lamp(page, n, 15), QStringLiteral("gray"));
    }

    // ---- lamps and masks -----------------------------------------------------------------
    void lampTruthTable_data()
    {
        QTest::addColumn<int>("tableNo");
        QTest::addColumn<bool>("masked");
        QTest::addColumn<bool>("set");
        QTest::addColumn<QString>("lamp");
        for (int n : {1, 2}) {
            const QByteArray t = "table " + QByteArray::number(n);
            QTest::newRow(t + ", unchecked, clear") << n << false << false << "gray";
            QTest::newRow(t + ", unchecked, set") << n << false << true << "gray";
            QTest::newRow(t + ", checked, clear") << n << true << false << "green";
            QTest::newRow(t + ", checked, set") << n << true << true << "red";
        }
    }
    // An unchecked bit is gray whatever the state word says; a checked one is green when clear and
    // red when set. The mask is delivered first because a later mask word does not redraw the
    // lamps, so in the opposite order the lamp would still show the old mask.
    void lampTruthTable()
    {
        QFETCH(int, tableNo);
        QFETCH(bool, masked);
        QFETCH(bool, set);
        QFETCH(QString, lamp);
        ErrorDisplayWidget page;
        const int bit = 3;
        deliver(tableNo == 1 ? kMask1 : kMask2, masked ? (1u << bit) : 0u);
        deliver(tableNo == 1 ? kState1 : kState2, set ? (1u << bit) : 0u);
        // The fetched QString lamp hides the method of the same name, hence the this->.
        QCOMPARE(this->lamp(page, tableNo, bit), lamp);
        QCOMPARE(lampShown(page, tableNo, bit), lampImage(lamp));
        // The bits beside it: unmasked ones grey.
        QCOMPARE(this->lamp(page, tableNo, bit + 1), QStringLiteral("gray"));
    }

    void masksTickBoxes()
    {
        ErrorDisplayWidget page;
        // 0x0005 is 4 + 1, so bits 0 and 2; 0x8002 gives bits 15 and 1.
        deliver(kMask1, 0x0005);
        deliver(kMask2, 0x8002);
        QCOMPARE(checkedBits(page, 1), (QList<int>{0, 2}));
        QCOMPARE(checkedBits(page, 2), (QList<int>{1, 15}));
        // Any later mask word is applied, lamps untouched until the state word comes.
        deliver(kMask1, 0x0003);
        QCOMPARE(checkedBits(page, 1), (QList<int>{0, 1}));
        QCOMPARE(lamp(page, 1, 1), QStringLiteral("gray"));
        // With mask 0x0003 bits 0 and 1 are both watched, and of these 0x0002 sets bit 1.
        deliver(kState1, 0x0002);
        QCOMPARE(lamp(page, 1, 0), QStringLiteral("green"));
        QCOMPARE(lamp(page, 1, 1), QStringLiteral("red"));
        // Other objects are none of the page's business.
        deliver(0x260502, 0xFFFF);
        // These two keys differ from the page's own in the subindex alone, so a page that matched
        // by index would tick all the boxes or turn the lamps red.
        deliver(0x260101, 0xFFFF);
        QCOMPARE(checkedBits(page, 1), (QList<int>{0, 1}));
        QCOMPARE(lamp(page, 1, 0), QStringLiteral("green"));
    }

    void unmaskableBoxes()
    {
        ErrorDisplayWidget page;
        // These are bits 4, 5, 7 and 10 of word 1. The rule belongs to table 1 alone: the same
        // bits of table 2 stay enabled.
        const QStringList unmaskable{"0010", "0020", "0080", "0400"};
        for (int bit = 0; bit < 16; ++bit) {
            QCheckBox *b1 = box(page, 1, bit);
            QCOMPARE(b1->isEnabled(), !unmaskable.contains(b1->text()));
            QVERIFY(box(page, 2, bit)->isEnabled());
        }
        QCOMPARE(box(page, 1, 4)->styleSheet(), QStringLiteral("QCheckBox:disabled { color: #BDBDBD; }"));
        // Disabled boxes still show the drive's mask.
        deliver(kMask1, 0xFFFF);
        QCOMPARE(checkedBits(page, 1).size(), 16);
        // 0x0490 is 0x0400 + 0x0080 + 0x0010, three of the four disabled bits, so disabled boxes
        // are also seen to lose and keep their ticks with the mask.
        deliver(kMask1, 0x0490);
        QCOMPARE(checkedBits(page, 1), (QList<int>{4, 7, 10}));
        // A click on a disabled box writes nothing.
        box(page, 1, 4)->click();
        QVERIFY(box(page, 1, 4)->isChecked());
        QVERIFY(takeWrites().isEmpty());
    }

    void clickWritesMask_data()
    {
        QTest::addColumn<int>("tableNo");
        QTest::addColumn<uint>("mask");
        QTest::addColumn<int>("bit");
        QTest::addColumn<uint>("written");
        // The whole word is written with one bit changed: 0x0101 with bit 1 added is 0x0103, and
        // without bit 8 it is 0x0001. The table 1 rows use bits whose boxes are enabled, since a
        // click on a disabled box would write nothing.
        QTest::newRow("table 1, set bit 1") << 1 << 0x0101u << 1 << 0x0103u;
        QTest::newRow("table 1, clear bit 8") << 1 << 0x0101u << 8 << 0x0001u;
        QTest::newRow("table 2, set bit 15") << 2 << 0x0001u << 15 << 0x8001u;
        QTest::newRow("table 2, clear bit 2") << 2 << 0xFFFFu << 2 << 0xFFFBu;
        QTest::newRow("table 2, set bit 4") << 2 << 0x0000u << 4 << 0x0010u;
    }
    void clickWritesMask()
    {
        QFETCH(int, tableNo);
        QFETCH(uint, mask);
        QFETCH(int, bit);
        QFETCH(uint, written);
        const uint maskOD = tableNo == 1 ? kMask1 : kMask2;
        ErrorDisplayWidget page;
        deliver(maskOD, mask);
        // The conversion to bool is needed because QCOMPARE wants the same type on both sides, and
        // a bit test such as 0x0100 is not 1.
        QCOMPARE(box(page, tableNo, bit)->isChecked(), bool(mask & (1u << bit)));
        box(page, tableNo, bit)->click();
        // No reply has been delivered since the click, so the box changes by itself and does not
        // wait for the drive.
        QCOMPARE(box(page, tableNo, bit)->isChecked(), bool(written & (1u << bit)));
        // Comparing the whole list also proves that one click queues exactly one write, and to
        // this table's own mask word.
        QCOMPARE(takeWrites(), (QList<QPair<uint, quint32>>{{maskOD, written}}));
    }

    void secondClickKeepsTheFirst_data()
    {
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("answered");
        QTest::newRow("first write still queued") << false << false;
        QTest::newRow("first write on its way") << true << false;
        QTest::newRow("first write answered") << true << true;
    }
    // Two quick clicks: the second starts from the word the first wrote, whether the drive
    // has answered it yet or not.
    void secondClickKeepsTheFirst()
    {
        QFETCH(bool, sent);
        QFETCH(bool, answered);
        ErrorDisplayWidget page;
        deliver(kMask2, 0x0000);
        box(page, 2, 1)->click();
        if (sent) // the engine takes it out of the queue and sends it
            QCOMPARE(takeWrites(), (QList<QPair<uint, quint32>>{{kMask2, 0x0002u}}));
        if (answered) { // the echo, as the engine hands it on
            // The reply needs both steps, cache and signal, just as deliver() does for a read.
            g->setODValue(kMask2, QStringLiteral("2"));
            MySubject::instance()->updateWriteReply(kMask2, 2, true);
        }
        box(page, 2, 4)->click();
        // 0x0002 from the first click plus 0x0010 from the second. Starting from the word last
        // read, 0x0000, would give 0x0010 and silently clear bit 1 again in the drive.
        QCOMPARE(takeWrites(), (QList<QPair<uint, quint32>>{{kMask2, 0x0012u}}));
        QVERIFY(box(page, 2, 1)->isChecked() && box(page, 2, 4)->isChecked());
    }

    // The word read from the drive of the link before is no base: a click does nothing
    // until this drive's word has been read.
    void clickAfterNewLinkWaitsForTheWord()
    {
        ErrorDisplayWidget page;
        deliver(kMask2, 0x007F);
        box(page, 2, 0)->click();
        // 0x007F without bit 0. This first write matters because it leaves a written word behind,
        // which must not serve as a base on the next link either.
        QCOMPARE(takeWrites(), (QList<QPair<uint, quint32>>{{kMask2, 0x007Eu}}));
        g->beginLinkSession(); // the link to another drive is opened
        box(page, 2, 3)->click();
        QVERIFY(takeWrites().isEmpty());
        // Bit 3 was set in 0x007F, so the refused click leaves the box ticked.
        QVERIFY(box(page, 2, 3)->isChecked());
        deliver(kMask2, 0x0009);
        box(page, 2, 3)->click();
        // 0x0009 without bit 3 is 0x0001; a base taken from the earlier link would show in the
        // upper bits.
        QCOMPARE(takeWrites(), (QList<QPair<uint, quint32>>{{kMask2, 0x0001u}}));
    }

    void clearingGreysLampAtOnce()
    {
        ErrorDisplayWidget page;
        // Mask 0x0006 watches bits 1 and 2, and the state word sets bit 2, so one lamp is red and
        // the other green before the clicks.
        deliver(kMask2, 0x0006);
        deliver(kState2, 0x0004);
        QCOMPARE(lamp(page, 2, 2), QStringLiteral("red"));
        QCOMPARE(lamp(page, 2, 1), QStringLiteral("green"));
        box(page, 2, 2)->click();
        QCOMPARE(lamp(page, 2, 2), QStringLiteral("gray"));
        QCOMPARE(lampShown(page, 2, 2), lampImage(QStringLiteral("gray")));
        // Ticking waits for the next state word.
        box(page, 2, 3)->click();
        QCOMPARE(lamp(page, 2, 3), QStringLiteral("gray"));
        QCOMPARE(takeWrites().size(), 1); // the newer write of 260504 replaced the older
        deliver(kState2, 0x0004);
        // Bit 3 is now watched and clear in 0x0004, so the first state word after the tick turns
        // its lamp green.
        QCOMPARE(lamp(page, 2, 3), QStringLiteral("green"));
    }

    void clickWithoutWordOrLinkGoesBack_data()
    {
        QTest::addColumn<QString>("cached");
        QTest::addColumn<bool>("linked");
        // Each row takes away one condition for a write: in the first two the cached mask is no
        // number while the link is open, and in the last the cached word is good but the link is
        // closed.
        QTest::newRow("mask never read") << QString() << true;
        QTest::newRow("mask text no number") << "Invalid_Index" << true;
        QTest::newRow("no link") << "6" << false;
    }
    void clickWithoutWordOrLinkGoesBack()
    {
        QFETCH(QString, cached);
        QFETCH(bool, linked);
        ErrorDisplayWidget page;
        deliver(kMask2, 0x0006);
        deliver(kState2, 0x0004);
        // Changes the cache without a relay, so the page still shows mask 0x0006 while the word a
        // click needs is gone.
        g->setODValue(kMask2, cached);
        g->m_connectionState = linked ? Opened : Closed;
        // Clearing a ticked box: it comes back ticked, its lamp stays red.
        box(page, 2, 2)->click();
        QVERIFY(box(page, 2, 2)->isChecked());
        // A click that is accepted greys the lamp at once, as clearingGreysLampAtOnce() shows, so
        // a refused one must leave or put back the red.
        QCOMPARE(lamp(page, 2, 2), QStringLiteral("red"));
        // Ticking a clear box: it comes back clear.
        box(page, 2, 0)->click();
        QVERIFY(!box(page, 2, 0)->isChecked());
        QVERIFY(takeWrites().isEmpty());
    }

    void abortChangesNothing()
    {
        ErrorDisplayWidget page;
        deliver(kMask1, 0x0003);
        deliver(kState1, 0x0001);
        deliverAbort(kMask1);
        deliverAbort(kState1);
        QCOMPARE(checkedBits(page, 1), (QList<int>{0, 1}));
        QCOMPARE(lamp(page, 1, 0), QStringLiteral("red"));
        QCOMPARE(lamp(page, 1, 1), QStringLiteral("green"));
        // A text that is no number is no word either.
        emit MySubject::instance()->updateData(kMask1, QString(), true);
        emit MySubject::instance()->updateData(kState1, QStringLiteral("x"), true);
        QCOMPARE(checkedBits(page, 1), (QList<int>{0, 1}));
        QCOMPARE(lamp(page, 1, 0), QStringLiteral("red"));
    }

    void reopenedPageWaitsForChange()
    {
        {
            // The inner scope destroys this page before the next one is built, so just the
            // remembered words 0x0003 and 0x0002 carry over.
            ErrorDisplayWidget first;
            deliver(kMask2, 0x0003);
            deliver(kState2, 0x0002);
            QCOMPARE(lamp(first, 2, 1), QStringLiteral("red"));
        }
        ErrorDisplayWidget page;
        // The same words again: the new page has seen nothing new, so it draws nothing.
        deliver(kMask2, 0x0003);
        deliver(kState2, 0x0002);
        QCOMPARE(checkedBits(page, 2), QList<int>());
        QCOMPARE(lamp(page, 2, 1), QStringLiteral("gray"));
        // A changed mask word is applied; the unchanged state word still waits.
        deliver(kMask2, 0x0007);
        // 0x0007 differs from the remembered 0x0003 and so gets through, although the state word
        // is still held back. The two words are followed separately.
        QCOMPARE(checkedBits(page, 2), (QList<int>{0, 1, 2}));
        deliver(kState2, 0x0002);
        QCOMPARE(lamp(page, 2, 1), QStringLiteral("gray"));
        // Once a changed state word has been drawn, every reply draws.
        deliver(kState2, 0x0000);
        QCOMPARE(lamp(page, 2, 1), QStringLiteral("green"));
        deliver(kState2, 0x0002);
        QCOMPARE(lamp(page, 2, 1), QStringLiteral("red"));
    }

    void showAppliesCachedWords_data()
    {
        QTest::addColumn<uint>("word1");
        QTest::addColumn<uint>("word2");
        QTest::addColumn<QList<int>>("checked1");
        QTest::addColumn<QString>("lamp1bit0");
        QTest::addColumn<QString>("lamp2bit0");
        // The masks are set in each row, yet no box is expected here: an unread state word holds
        // back the ticks of its table as well as the lamps.
        QTest::newRow("words not read") << 0x0FFFFFFFu << 0x0FFFFFFFu << QList<int>() << "gray" << "gray";
        QTest::newRow("words read") << 0x0001u << 0x0000u << QList<int>{0, 1} << "red" << "green";
        // Table 1 is drawn although word 2 is missing, so each table depends on its own state
        // word. Mask 0x0003 with state 0x0000 gives a green lamp for bit 0.
        QTest::newRow("second word not read") << 0x0000u << 0x0FFFFFFFu << QList<int>{0, 1} << "green" << "gray";
    }
    void showAppliesCachedWords()
    {
        QFETCH(uint, word1);
        QFETCH(uint, word2);
        QFETCH(QList<int>, checked1);
        QFETCH(QString, lamp1bit0);
        QFETCH(QString, lamp2bit0);
        g->m_maskWord1 = 0x0003;
        g->m_maskWord2 = 0x0001;
        g->m_errorWord1 = word1;
        g->m_errorWord2 = word2;
        ErrorDisplayWidget page;
        page.show();
        // The cached words are applied on showing, so the checks must wait until the window is
        // really up.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QCOMPARE(checkedBits(page, 1), checked1);
        QCOMPARE(lamp(page, 1, 0), lamp1bit0);
        QCOMPARE(lamp(page, 2, 0), lamp2bit0);
    }

    void languageSwitchRebuilds()
    {
        ErrorDisplayWidget page;
        deliver(kMask1, 0x0009);
        deliver(kMask2, 0x0002);
        deliver(kState1, 0x0001);
        QCOMPARE(description(page, 1, 0), QStringLiteral("Overcurrent"));
        // The description column's header follows each state word read.
        QCOMPARE(table(page, 1)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("0001"));
        // State word 2 has not been delivered and its cached text is empty, which is shown as
        // 0000.
        QCOMPARE(table(page, 2)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("0000"));
        deliver(kState2, 0x8010);
        QCOMPARE(table(page, 2)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("8010"));
        // Changes the cache without a relay: the page last drew 0x0001, so ABCD in the header
        // below can come only from the cache read during the rebuild.
        g->setODValue(kState1, QStringLiteral("43981")); // 0xABCD
        g->m_language = 0;
        page.changeLanguage();
        QCOMPARE(description(page, 1, 0), QStringLiteral("过流"));
        QCOMPARE(description(page, 2, 15), QStringLiteral("急停输入"));
        QCOMPARE(table(page, 1)->model()->rowCount(), 16);
        // The ticks match the masks 0x0009 and 0x0002 delivered before the switch, with no new
        // mask reply needed.
        QCOMPARE(checkedBits(page, 1), (QList<int>{0, 3}));
        QCOMPARE(checkedBits(page, 2), (QList<int>{1}));
        // The column shows the state word as it stood at the build.
        QCOMPARE(table(page, 1)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ABCD"));
        for (int bit = 0; bit < 16; ++bit) {
            // A rebuilt row has neither a lamp name nor a picture, unlike the gray lamps of a new
            // page.
            QCOMPARE(lamp(page, 1, bit), QString());
            QVERIFY(table(page, 1)->model()->index(bit, 1).data(Qt::DecorationRole).isNull());
        }
        QVERIFY(box(page, 1, 4)->isEnabled() == false);
        // The next state word draws the lamps again; new boxes write.
        deliver(kState1, 0x0001);
        QCOMPARE(lamp(page, 1, 0), QStringLiteral("red"));
        QCOMPARE(lamp(page, 1, 3), QStringLiteral("green"));
        QCOMPARE(lamp(page, 1, 1), QStringLiteral("gray"));
        QCOMPARE(table(page, 1)->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("0001"));
        box(page, 1, 1)->click();
        // 0x0009 plus bit 1 is 0x000B, so the new boxes are connected and start from the same mask
        // word as the old ones.
        QCOMPARE(takeWrites(), (QList<QPair<uint, quint32>>{{kMask1, 0x000Bu}}));
    }
};

QTEST_MAIN(TstErrorDisplay)
#include "tst_errordisplay.moc"
