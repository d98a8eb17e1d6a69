// Object lists: the line checks, the routing into the three groups and the completion of
// each group from the dictionary.
#include "dcf/dcfobjects.h"
#include "tests/dcf/dcffixture.h"

// Feeds small object lists as raw bytes to DcfObjects::parse and compares the set it fills: the
// rows, and for each group the listed lines, the completed lines, the index order and the subindex
// counts. A line is eight hexadecimal digits, four for the index, two for the subindex and two for
// the size in bits, so 60400010 is 6040h sub 00 with 16 bits. Sizes and missing subindexes come
// from the dictionary held by Global, so the fixture has to exist before a list is parsed. The two
// table-driven tests take their rows from the matching _data slots.
class TestDcfObjects : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<DcfFixture> m_fx;

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // the fixture of the row before it.
    void init() { m_fx = std::make_unique<DcfFixture>(); }
    void cleanup() { m_fx.reset(); }

    // The order is numeric, not alphabetical: both texts are converted to numbers first, and a
    // text that cannot be converted counts as 0. 1FFFFFFFF needs 33 bits, so it falls to 0 and
    // sorts below 1.
    void hexOrder()
    {
        QVERIFY(DcfObjects::hexStringLess(QStringLiteral("60400010"), QStringLiteral("60410010")));
        QVERIFY(DcfObjects::hexStringLess(QStringLiteral("1A000008"), QStringLiteral("1A000108")));
        QVERIFY(!DcfObjects::hexStringLess(QStringLiteral("zz"), QStringLiteral("0")));     // 0 = 0
        QVERIFY(DcfObjects::hexStringLess(QStringLiteral("1FFFFFFFF"), QStringLiteral("1"))); // too large: 0
    }

    // The rows sit on the edges of the ranges: 0FFF and 1000, 1FFF and 2000, 5FFF and 6000.
    // Between 1018 and 1400 the group changes from mandatory to optional, but no row fixes the
    // exact place.
    void routing_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("group");
        QTest::newRow("0FFF: none") << QByteArray("0FFF0008") << int(DcfObjects::None);
        QTest::newRow("1000: mandatory") << QByteArray("10000020") << int(DcfObjects::Mandatory);
        QTest::newRow("1018: mandatory") << QByteArray("10180108") << int(DcfObjects::Mandatory);
        QTest::newRow("1400: optional") << QByteArray("14000108") << int(DcfObjects::Optional);
        QTest::newRow("1FFF: optional") << QByteArray("1FFF0008") << int(DcfObjects::Optional);
        QTest::newRow("2000: manufacturer") << QByteArray("20000008") << int(DcfObjects::Manufacturer);
        QTest::newRow("5FFF: manufacturer") << QByteArray("5FFF0008") << int(DcfObjects::Manufacturer);
        QTest::newRow("6000: optional") << QByteArray("60000008") << int(DcfObjects::Optional);
    }
    void routing()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, group);
        // The index alone decides the group, so the first four digits are enough: "10180108" gives
        // 0x1018. Both sides are compared as int because the column is declared as int.
        QCOMPARE(int(DcfObjects::groupOf(line.left(4).toUInt(nullptr, 16))), group);
    }

    // An index of the mandatory range that the user lists must not slip into the optional group,
    // and it must appear in the rows once. The rows also have to begin with the fixed lines, ahead
    // of what the list brings.
    void listedMandatoryObjectStaysInMandatory()
    {
        DcfObjectSet set;
        QString message;
        QVERIFY(DcfObjects::parse("10000020\n60400010\n", &set, &message));
        QCOMPARE(set.optional.cdoList, QStringList{QStringLiteral("60400010")});
        QVERIFY(set.mandatory.cdoList.contains(QStringLiteral("10000020")));
        QCOMPARE(set.rows.count(QStringLiteral("10000020")), 1);
        QCOMPARE(set.rows.mid(0, 4), DcfObjects::fixedLines());
    }

    void expansionAddsTheDictionarysSubindexes()
    {
        DcfObjectSet set;
        QString message;
        QVERIFY(DcfObjects::parse("60400010\n1A000120\n", &set, &message));
        // 6040h has only sub 00 in the dictionary; 1A00h gets sub 00 and subs 2..8 added.
        QStringList expected{QStringLiteral("1A000008")};
        // Builds 1A000120 to 1A000820. The subindex is padded in base 10, which equals hexadecimal
        // here because s stays below 10.
        for (int s = 1; s <= 8; ++s)
            expected << QStringLiteral("1A00%1").arg(s, 2, 10, QLatin1Char('0')) + QStringLiteral("20");
        expected << QStringLiteral("60400010");
        // 6040 comes first in the list but last here, since the completed group is sorted by
        // number.
        QCOMPARE(set.optional.objectList, expected);
        QCOMPARE(set.optional.indexList, (QStringList{QStringLiteral("1A00"), QStringLiteral("6040")}));
        // The count includes subindex 00: one entry for it plus subs 1 to 8 makes 9.
        QCOMPARE(set.optional.subCountHash.value(QStringLiteral("1A00")), 9);
        // isAdded tells the completed lines from the listed ones: sub 03 came from the dictionary,
        // sub 01 from the list.
        QVERIFY(set.optional.isAdded(QStringLiteral("1A000320")));
        QVERIFY(!set.optional.isAdded(QStringLiteral("1A000120")));
        // Mandatory: 1000h, 1001h and 1018h subs 0..4 from the dictionary.
        QCOMPARE(set.mandatory.indexList, (QStringList{"1000", "1001", "1018"}));
        QCOMPARE(set.mandatory.subCountHash.value(QStringLiteral("1018")), 5);
    }

    void subindex00IsAddedEvenWithoutADictionaryEntry()
    {
        // The converter reads without expansion: 1A00 sub 01 alone gets "1A000008".
        DcfObjectSet set;
        QString message;
        // The last argument turns the expansion off. Subs 02 to 08 then stay out and the mandatory
        // group stays empty, but subindex 00 is still supplied, so one listed line ends as two
        // rows.
        QVERIFY(DcfObjects::parse("1A000120\n", &set, &message, false));
        QCOMPARE(set.optional.objectList, (QStringList{"1A000008", "1A000120"}));
        QVERIFY(set.mandatory.objectList.isEmpty());
        QVERIFY(set.rows.size() == 2);
    }

    void lineChecks_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::addColumn<QStringList>("optional");
        QTest::newRow("blank line counted") << QByteArray("60400010\n\n604100\n") << "The length of 604100 in line 3 is not 8!"
                                            << QStringList{};
        // The blank is counted and quoted, not trimmed, which is why the message shows two blanks
        // before "in". A carriage return at the end of a line is dropped, as the CRLF row shows.
        QTest::newRow("trailing blank") << QByteArray("60400010 \n") << "The length of 60400010  in line 1 is not 8!"
                                        << QStringList{};
        QTest::newRow("nine characters") << QByteArray("604000100\n") << "The length of 604000100 in line 1 is not 8!"
                                         << QStringList{};
        QTest::newRow("wrong size") << QByteArray("60400010\n60410020\n") << "The size of 60410020 in line 2 should be 10!"
                                    << QStringList{};
        // An index the dictionary lacks has the expected size FF, so 10 is refused here while
        // 6FFF00FF would pass this check.
        QTest::newRow("unknown object") << QByteArray("6FFF0010\n") << "The size of 6FFF0010 in line 1 should be FF!"
                                        << QStringList{};
        QTest::newRow("lower case folded") << QByteArray("607a0020\n") << "" << QStringList{"607A0020"};
        // XYZ00010 has eight characters and passes the length check; it is then dropped without a
        // message and the rest of the list is kept.
        QTest::newRow("not hexadecimal: skipped") << QByteArray("60400010\nXYZ00010\n") << "" << QStringList{"60400010"};
        QTest::newRow("repeated line once") << QByteArray("60400010\n60400010\n") << "" << QStringList{"60400010"};
        // The literal is split after the byte order mark because a \x escape takes every
        // hexadecimal digit that follows, and would swallow 60400010.
        QTest::newRow("CRLF and BOM") << QByteArray("\xEF\xBB\xBF" "60400010\r\n60410010\r\n") << ""
                                      << QStringList{"60400010", "60410010"};
        QTest::newRow("no final line break") << QByteArray("60400010") << "" << QStringList{"60400010"};
        QTest::newRow("empty file") << QByteArray() << "" << QStringList{};
        // A NUL byte: the whole list refused with its line, never cut there.
        const QByteArray nul(1, '\0');
        QTest::newRow("NUL in line 3") << QByteArray("60400010\n60410010\n6060") + nul + "008\n607A0020\n"
                                       << "Line 3 holds a NUL byte, which no text file holds: the file is not read."
                                       << QStringList{};
        QTest::newRow("NUL in the last line, CR LF")
            << QByteArray("60400010\r\n\r\n60410010\r\n607A00") + nul + "0"
            << "Line 4 holds a NUL byte, which no text file holds: the file is not read." << QStringList{};
    }
    void lineChecks()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        QFETCH(QStringList, optional);
        DcfObjectSet set;
        QString said;
        const bool ok = DcfObjects::parse(file, &set, &said);
        QCOMPARE(said, message);
        // The return value and the message must agree: false comes with a text, true with an empty
        // one. The groups are compared after a success only, so nothing is fixed about a set whose
        // list was refused.
        QCOMPARE(ok, message.isEmpty());
        if (ok)
            QCOMPARE(set.optional.cdoList, optional);
    }

    // The second parse runs in the same process with the same dictionary, so anything the first
    // one left behind in shared state would show up as a difference between a and b.
    void loadingTwiceGivesTheSameGroups()
    {
        DcfObjectSet a, b;
        QString message;
        QVERIFY(DcfObjects::parse("60400010\n1A000120\n20100310\n", &a, &message));
        QVERIFY(DcfObjects::parse("60400010\n1A000120\n20100310\n", &b, &message));
        QCOMPARE(a.rows, b.rows);
        QCOMPARE(a.optional.subCountHash, b.optional.subCountHash);
    }
};

QTEST_GUILESS_MAIN(TestDcfObjects)
#include "tst_dcfobjects.moc"
