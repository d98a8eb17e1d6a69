/*
 * Builds small SQLite dictionary files in a temporary folder, loads them into the Global singleton
 * and checks the lists, lookups and parsed unit formulas it then holds. row() makes a record,
 * writeDat() stores records as a table and load() points Global at the file, after which a case
 * asks for objects by a key of index and sub-index, such as 0x606C00 for 606C 00. The singleton
 * outlives each case and keeps what the last successful load left, so cases that read objects load
 * their own file first. The last cases cover loads that fail and reloads while another thread
 * reads.
 */
#include "core/global.h"
#include "tests/support/testworkdir.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <memory>
#include <thread>

namespace {

// One row of table "Sheet1", columns in the order of kColumns.
struct Row
{
    // row() fills these fields by position and values() lists them by position, so a new field has
    // to take the same place in both and in kColumns.
    QString Index, SubIndex, DataType, Attribute, Size, ObjectNameCh, CommentCh, ObjectName, Comment, Modbus, Formula;
};

// Besides naming the default columns, this list tells writeDat() where a column's value stands in
// values(). A name missing here gives index -1, which QList::at() does not accept.
const QStringList kColumns = {"Index",   "SubIndex",   "DataType", "Attribute", "Size",   "ObjectNameCh",
                              "CommentCh", "ObjectName", "Comment",  "Modbus",    "Formula"};

// An empty name asks for a generated one: "60fb" and "1" give "Object 60fb1". The Chinese name is
// a fixed prefix plus the English name, so rows with different English names also differ in
// Chinese and can be looked up by either.
Row row(const QString &index, const QString &sub, const QString &formula = QString(), const QString &name = QString())
{
    const QString en = name.isEmpty() ? QStringLiteral("Object %1%2").arg(index, sub) : name;
    // Size is hexadecimal text for a number of bits: "10" is 16, which fits Unsigned16. A case
    // that needs another width sets both fields. The "N" for Modbus keeps the object out of the
    // Modbus list.
    return Row{index, sub, "Unsigned16", "RW", "10", QString::fromUtf8("对象") + en, QString::fromUtf8("注释"),
               en,    "Comment", "N", formula};
}

QStringList values(const Row &r)
{
    return {r.Index, r.SubIndex, r.DataType, r.Attribute, r.Size, r.ObjectNameCh,
            r.CommentCh, r.ObjectName, r.Comment, r.Modbus, r.Formula};
}

// Writes a dat3 file (table name and columns may be changed to build broken files).
bool writeDat(const QString &path, const QList<Row> &rows, const QString &table = QStringLiteral("Sheet1"),
              const QStringList &columns = kColumns)
{
    // The counter gives every call its own connection name, so a new writer cannot replace a
    // connection that is still registered.
    static int s_count = 0;
    // Without this a second write to the same path would open the old database, where CREATE TABLE
    // fails because the table exists.
    QFile::remove(path);
    const QString connection = QStringLiteral("tst_writer_%1").arg(++s_count);
    bool ok = false;
    {
        // The database handle and the query live in this inner block so that both are gone before
        // removeDatabase(); Qt warns about a connection still in use otherwise. If open() fails,
        // ok stays false.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            QStringList defs;
            // The columns come from the caller, so a table can be made with some of them left out.
            // Each is declared TEXT, since the rows hold strings.
            for (const QString &c : columns)
                defs << QStringLiteral("\"%1\" TEXT").arg(c);
            ok = q.exec(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(table, defs.join(',')));
            // One transaction around the inserts saves a commit to disk per row, which matters for
            // the files of 200 rows.
            db.transaction();
            QStringList marks;
            for (int i = 0; i < columns.size(); ++i)
                marks << QStringLiteral("?");
            for (const Row &r : rows) {
                // The && chain stops at the first failure: later rows are neither prepared nor
                // run, and ok stays false to the end.
                ok = ok && q.prepare(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(table, marks.join(',')));
                const QStringList all = values(r);
                // Values are bound in the order of the table's own columns and found by name, so a
                // table with four columns gets the four matching values out of eleven.
                for (const QString &c : columns)
                    q.addBindValue(all.at(kColumns.indexOf(c)));
                ok = ok && q.exec();
            }
            db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

// Drops the result of loadDatabase(); cases in which success or failure is the point call it
// themselves.
void load(const QString &path)
{
    Global::instance()->m_datFilePath = path;
    Global::instance()->loadDatabase();
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data fills a
// table first, and its partner then runs once per row, reading the columns with QFETCH by name.
class TstDictionary : public QObject
{
    Q_OBJECT
private:
    // Owned by the test object: made in initTestCase() and released in cleanupTestCase(), so paths
    // can be asked for between those two calls.
    std::unique_ptr<TestWorkDir> m_dir;
    // Borrowed from Global::instance(); it is not deleted here.
    Global *g = nullptr;

    // The dictionary used by the lookup table.
    void loadLookupFixture()
    {
        // The four rows cover the special cases of the lookups. This one has a size of one digit,
        // which getODSize() is expected to pad to "02".
        Row size2 = row("2000", "01");
        size2.Size = "2";
        // A string object: its size "08" is stored, yet its bit length is expected to be 0 and it
        // has no download command.
        Row vs = row("2000", "02", "[String]");
        vs.DataType = "Visible String";
        vs.Size = "08";
        vs.Attribute = "RO";
        // Lower-case "rw" counts as read-only because the check looks for a capital W, and a size
        // of three digits has to come back uncut.
        Row lowerW = row("2000", "03");
        lowerW.Attribute = "rw";
        lowerW.Size = "100";
        lowerW.DataType = "Integer8";
        // The cell has a line for showing (raw to rpm), one for writing (rpm to raw) and a unit
        // without an expression. Size "20" below is hexadecimal for 32 bits.
        Row rpm = row("606C", "00", "[DEC rpm]N/10\n[rpm DEC]N*10\n[HEX]", "Velocity actual");
        rpm.DataType = "Integer32";
        rpm.Size = "20";
        rpm.CommentCh = QString::fromUtf8("实际速度：单位 rpm（只读）");
        rpm.Comment = "Actual velocity";
        rpm.Modbus = "4000";
        QVERIFY(writeDat(m_dir->filePath("lookup.dat3"), {size2, vs, lowerW, rpm}));
        load(m_dir->filePath("lookup.dat3"));
        QCOMPARE(g->m_odList.size(), 4);
    }

private slots:
    void initTestCase()
    {
        m_dir.reset(new TestWorkDir(false));
        QVERIFY(m_dir->isValid());
        g = Global::instance();
    }

    void cleanupTestCase() { m_dir.reset(); }

    // The width alone decides the command: signed and unsigned types of the same size share one. 0
    // stands for a type without a command, and type names are compared with their case, so
    // "unsigned8" gives 0 as well.
    void sdoDownloadCommand_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("command");
        QTest::newRow("U8") << "Unsigned8" << 0x2F;
        QTest::newRow("I8") << "Integer8" << 0x2F;
        QTest::newRow("U16") << "Unsigned16" << 0x2B;
        QTest::newRow("I16") << "Integer16" << 0x2B;
        QTest::newRow("U32") << "Unsigned32" << 0x23;
        QTest::newRow("I32") << "Integer32" << 0x23;
        QTest::newRow("VS") << "Visible String" << 0;
        QTest::newRow("wrong case") << "unsigned8" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void sdoDownloadCommand()
    {
        QFETCH(QString, type);
        QFETCH(int, command);
        // The cast gives both sides the same type, which QCOMPARE requires.
        QCOMPARE(int(Global::sdoDownloadCommand(type)), command);
    }

    // The rows pin how a formula cell is split. Each line's bracket group is a key and the rest is
    // its expression. For a key of two or more words the first two are swapped in the unit list,
    // so "[DEC rpm]" gives rpm before DEC. Units and expressions are listed once in first-seen
    // order, while the key list keeps repeats.
    void formulaCell_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("defaultUnit");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("formulas"); // "key=expression", sorted
        QTest::addColumn<QStringList>("expressions");
        QTest::newRow("unit pair") << "[DEC rpm]N/10\n[rpm DEC]N*10" << QStringList{"rpm", "DEC"} << "rpm"
                                   << QStringList{"DEC rpm", "rpm DEC"} << QStringList{"DEC rpm=N/10", "rpm DEC=N*10"}
                                   << QStringList{"N/10", "N*10"};
        QTest::newRow("one word") << "[HEX]" << QStringList{"HEX"} << "HEX" << QStringList{"HEX"}
                                  << QStringList{"HEX="} << QStringList{""};
        // A first key of one word has nothing to swap and becomes the default unit. Both
        // expressions are empty, so the expression list holds a single empty string.
        QTest::newRow("one word first: no swap") << "[HEX]\n[ASCII]" << QStringList{"HEX", "ASCII"} << "HEX"
                                                 << QStringList{"HEX", "ASCII"} << QStringList{"ASCII=", "HEX="}
                                                 << QStringList{""};
        QTest::newRow("no bracket on line 0: swap") << "raw value\n[DEC mm]N/100\n[mm DEC]N*100"
                                                    << QStringList{"mm", "DEC"} << "" << QStringList{"DEC mm", "mm DEC"}
                                                    << QStringList{"DEC mm=N/100", "mm DEC=N*100"}
                                                    << QStringList{"N/100", "N*100"};
        QTest::newRow("empty first line counts as line 0") << "\n[DEC rpm]N/10" << QStringList{"rpm", "DEC"} << ""
                                                          << QStringList{"DEC rpm"} << QStringList{"DEC rpm=N/10"}
                                                          << QStringList{"N/10"};
        // The key list and the expression list keep both lines, but the map has one slot per key,
        // so N/20 replaces N/10 there.
        QTest::newRow("same key twice: last wins") << "[DEC rpm]N/10\n[DEC rpm]N/20" << QStringList{"rpm", "DEC"}
                                                   << "rpm" << QStringList{"DEC rpm", "DEC rpm"}
                                                   << QStringList{"DEC rpm=N/20"} << QStringList{"N/10", "N/20"};
        // Both copies of the key group are cut out and nothing is trimmed: " N " and "+1" join to
        // " N +1".
        QTest::newRow("group removed everywhere, blanks kept") << "[DEC x] N [DEC x]+1" << QStringList{"x", "DEC"}
                                                               << "x" << QStringList{"DEC x"} << QStringList{"DEC x= N +1"}
                                                               << QStringList{" N +1"};
        QTest::newRow("three words") << "[DEC rpm s]N" << QStringList{"rpm", "DEC", "s"} << "rpm"
                                     << QStringList{"DEC rpm s"} << QStringList{"DEC rpm s=N"} << QStringList{"N"};
        // The second bracket group names an input object. It stays in the expression and adds
        // neither a unit nor a key.
        QTest::newRow("input inside expression") << "[DEC mA]N*[20090010]/1000" << QStringList{"mA", "DEC"} << "mA"
                                                 << QStringList{"DEC mA"} << QStringList{"DEC mA=N*[20090010]/1000"}
                                                 << QStringList{"N*[20090010]/1000"};
        QTest::newRow("no brackets at all") << "N/10" << QStringList{} << "" << QStringList{} << QStringList{}
                                            << QStringList{};
        QTest::newRow("empty cell") << "" << QStringList{} << "" << QStringList{} << QStringList{} << QStringList{};
    }
    void formulaCell()
    {
        QFETCH(QString, cell);
        QFETCH(QStringList, units);
        QFETCH(QString, defaultUnit);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, formulas);
        QFETCH(QStringList, expressions);
        QVERIFY(writeDat(m_dir->filePath("cell.dat3"), {row("3000", "00", cell)}));
        load(m_dir->filePath("cell.dat3"));
        // Removing the file straight after the load shows that it is no longer held open, which
        // would make this fail on Windows, and that the lookups below answer from memory.
        QVERIFY(QFile::remove(m_dir->filePath("cell.dat3")));
        const ObjectEntry e = g->getODEntry(0x300000);
        QCOMPARE(e.Index, QString("3000"));
        QCOMPARE(e.unitList, units);
        QCOMPARE(e.defaultUnit, defaultUnit);
        QCOMPARE(g->getODFormulaKeys(0x300000), keys);
        QStringList stored;
        // The pairs are joined as text and sorted so that the comparison does not depend on the
        // iteration order of the container.
        for (auto it = e.unitFormulas.cbegin(); it != e.unitFormulas.cend(); ++it)
            stored << it.key() + '=' + it.value();
        stored.sort();
        QCOMPARE(stored, formulas);
        QCOMPARE(e.formulaList, expressions);
    }

    // An input is written as eight hexadecimal digits: 20090010 is index 2009, sub-index 00 and
    // size 10, and the list keeps 0x200900 without the size. Unit keys are not collected: if they
    // were, "DEC mA" would read as 0 and put it first. 2009 00 is used in three formulas and
    // listed once.
    void formulaInputsCollectedOnce()
    {
        QVERIFY(writeDat(m_dir->filePath("inputs.dat3"),
                         {row("2008", "00", "[DEC mA]N*[20090010]\n[mA DEC]N/[20090010]"),
                          row("6064", "00", "[DEC mm]N/[60630020]\n[mm DEC]N*[60630020]*[20090010]"),
                          row("2010", "00", "[DEC x]N+[zz]")}));
        load(m_dir->filePath("inputs.dat3"));
        const QList<uint> expected{0x200900, 0x606300, 0}; // first-seen order; not hex -> 0
        QCOMPARE(g->m_formulaODList, expected);
        QCOMPARE(g->m_formulaReadList, expected);
    }

    // An empty Index ends the table, so 3000 00 after it is not loaded. A repeated object keeps
    // both places in the ordered lists but has one record, that of the later row: five rows before
    // the end would give five entries without this, here four rows give four entries and three
    // records.
    void rowsKeysAndRepeats()
    {
        Row first = row("2000", "00", QString(), "First");
        Row again = row("2000", "00", "[HEX]", "Again");
        QVERIFY(writeDat(m_dir->filePath("rows.dat3"),
                         {row("6041", "00"), row("60fb", "1"), first, again, row("", "00"), row("3000", "00")}));
        // Set by hand so that the last check can show that a load clears it.
        g->m_versionChecked = true;
        load(m_dir->filePath("rows.dat3"));
        QCOMPARE(g->m_odList, (QList<uint>{0x604100, 0x60FB01, 0x200000, 0x200000}));
        QCOMPARE(g->m_odTextList, (QStringList{"604100", "60fb1", "200000", "200000"}));
        // getODText() answers in capitals, while the text list and getODIndex() keep the letters
        // as they stand in the file.
        QCOMPARE(g->getODText(0x60FB01), QString("60FB1"));
        QCOMPARE(g->getODIndex(0x60FB01), QString("60fb"));
        QCOMPARE(g->getODSubIndex(0x60FB01), QString("1"));
        QVERIFY(!g->hasOD(0x300000)); // after the row that ends the table
        QCOMPARE(g->m_odHash.size(), 3);
        QCOMPARE(g->getODNameEn(0x200000), QString("Again"));
        QCOMPARE(g->getODUnitList(0x200000), QStringList{"HEX"});
        QCOMPARE(g->getODByName("First"), 0u); // the replaced record's names are gone
        QVERIFY(!g->m_versionChecked);
    }

    // The fixture is loaded here, not in lookups(), because the actual values are computed while
    // the table is being filled. One load thus serves all rows.
    void lookups_data()
    {
        loadLookupFixture();
        QTest::addColumn<QVariant>("actual");
        QTest::addColumn<QVariant>("expected");
        auto add = [](const char *name, const QVariant &actual, const QVariant &expected) {
            QTest::newRow(name) << actual << expected;
        };
        add("size padded", g->getODSize(0x200001), "02");
        add("size kept", g->getODSize(0x606C00), "20");
        add("long size unchanged", g->getODSize(0x200003), "100");
        add("size of unknown", g->getODSize(0x123456), "FF");
        add("bit length", g->getODBitLength(0x606C00), 32);
        // The stored size "08" is not used for a string: its bit length is 0.
        add("bit length of string", g->getODBitLength(0x200002), 0);
        add("writable", g->isODReadOnly(0x606C00), false);
        add("RO", g->isODReadOnly(0x200002), true);
        add("lower-case w is not W", g->isODReadOnly(0x200003), true);
        add("sdo command", int(g->getODSdoCommand(0x200003)), 0x2F);
        add("sdo command string", int(g->getODSdoCommand(0x200002)), 0);
        add("data type", g->getODDataType(0x606C00), "Integer32");
        add("attribute", g->getODAttribute(0x200003), "rw");
        add("modbus", g->getODModbus(0x606C00), "4000");
        add("default unit", g->getODDefaultUnit(0x606C00), "rpm");
        add("unit formula", g->getODUnitFormula(0x606C00, "DEC rpm"), "N/10");
        // A missing key and a key with an empty expression both fall back to "N*1", which leaves
        // the value as it is.
        add("absent key", g->getODUnitFormula(0x606C00, "DEC mm"), "N*1");
        add("empty expression", g->getODUnitFormula(0x606C00, "HEX"), "N*1");
        add("name ch", g->getODNameCh(0x606C00), QString::fromUtf8("对象Velocity actual"));
        add("by english name", g->getODByName("Velocity actual"), 0x606C00u);
        add("by chinese name", g->getODByName(QString::fromUtf8("对象Velocity actual")), 0x606C00u);
        add("by unknown name", g->getODByName("nothing"), 0u);
        add("by empty name", g->getODByName(""), 0u);
        // The fixture has no object with this name, so the answer has to come from m_posActualOD
        // instead of the loaded names.
        add("by Pos_Actual", g->getODByName("Pos_Actual"), uint(g->m_posActualOD));
        add("in the modbus list", g->m_modbusODList.contains(0x606C00), true);
    }
    void lookups()
    {
        QFETCH(QVariant, actual);
        QFETCH(QVariant, expected);
        // Both sides are compared as text, which lets one table hold strings, numbers and
        // booleans.
        QCOMPARE(actual.toString(), expected.toString());
    }

    void languageSelectsNameAndComment_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("comment");
        QTest::newRow("chinese") << 0 << QString::fromUtf8("对象Velocity actual")
                                 << QString::fromUtf8("实际速度：单位 rpm（只读）");
        QTest::newRow("english") << 1 << "Velocity actual" << "Actual velocity";
        QTest::newRow("other") << 2 << "" << "";
    }
    void languageSelectsNameAndComment()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        QFETCH(QString, comment);
        loadLookupFixture();
        // The language belongs to the shared singleton, so it is put back for the cases that
        // follow.
        const int before = g->m_language;
        g->m_language = language;
        QCOMPARE(g->getODName(0x606C00), name);
        QCOMPARE(g->getODComment(0x606C00), comment); // as stored
        g->m_language = before;
    }

    // Values are kept with the loaded dictionary: loading even the same file again empties them.
    void valueLivesUntilNextLoad()
    {
        loadLookupFixture();
        g->setODValue(0x606C00, "12.5");
        QCOMPARE(g->getODValue(0x606C00), QString("12.5"));
        load(m_dir->filePath("lookup.dat3"));
        QCOMPARE(g->getODValue(0x606C00), QString());
    }

    // Each getter has to give its default without creating a record, as operator[] on a hash would
    // do. The size taken before the calls and compared at the end would reveal one. Setting a
    // value for an unknown object is dropped as well.
    void unknownObjectsAreNotAdded()
    {
        loadLookupFixture();
        const uint od = 0x123456;
        const int size = g->m_odHash.size();
        QCOMPARE(g->getODIndex(od), QString());
        QCOMPARE(g->getODText(od), QString());
        QCOMPARE(g->getODName(od), QString());
        QCOMPARE(g->getODComment(od), QString());
        QCOMPARE(g->getODBitLength(od), 0);
        QVERIFY(g->isODReadOnly(od));
        QCOMPARE(g->getODUnitList(od), QStringList());
        QCOMPARE(g->getODUnitFormula(od, "DEC rpm"), QString("N*1"));
        QCOMPARE(g->getODEntry(od).Index, QString());
        g->setODValue(od, "7");
        QCOMPARE(g->getODValue(od), QString());
        QVERIFY(!g->hasOD(od));
        QCOMPARE(g->m_odHash.size(), size);
    }

    // File a.dat3 names object 2100 twice, yet the lists hold it once. "[HEX]" with "[ASCII]" on
    // two lines and "[ASCII HEX]" on one both put an object into the ASCII/HEX list.
    void listsRebuiltByEachLoad()
    {
        Row a = row("2100", "00", "[HEX]\n[ASCII]");
        a.Modbus = "10";
        Row b = row("2101", "00", "[ASCII HEX]");
        b.Modbus = "11";
        Row noAddress = row("2102", "00");
        noAddress.Modbus = "";
        Row other = row("2103", "00", "[HEX]\n[ASCII]");
        other.Modbus = "12";
        QVERIFY(writeDat(m_dir->filePath("a.dat3"), {other, a, a}));
        QVERIFY(writeDat(m_dir->filePath("b.dat3"), {b, a, noAddress}));
        load(m_dir->filePath("a.dat3"));
        QCOMPARE(g->m_asciiHexODList, (QList<uint>{0x210300, 0x210000}));
        QCOMPARE(g->m_modbusODList, (QList<uint>{0x210300, 0x210000}));
        // The next file's lists hold its own objects only, in its order.
        load(m_dir->filePath("b.dat3"));
        QCOMPARE(g->m_asciiHexODList, (QList<uint>{0x210100, 0x210000}));
        // Only "N" means no address: an empty Modbus text is listed (as a blank address).
        QCOMPARE(g->m_modbusODList, (QList<uint>{0x210100, 0x210000, 0x210200}));
    }

    // A table with four of the eleven columns still counts as a dictionary. The others read as
    // empty text, and an empty size comes out padded to "00".
    void missingColumnsReadEmpty()
    {
        const QStringList columns{"Index", "SubIndex", "DataType", "ObjectName"};
        QVERIFY(writeDat(m_dir->filePath("cols.dat3"), {row("2200", "00")}, "Sheet1", columns));
        QVERIFY(Global::isDictionaryFile(m_dir->filePath("cols.dat3")));
        g->m_datFilePath = m_dir->filePath("cols.dat3");
        QVERIFY(g->loadDatabase());
        QVERIFY(g->hasOD(0x220000));
        QCOMPARE(g->getODNameEn(0x220000), QString("Object 220000"));
        QCOMPARE(g->getODModbus(0x220000), QString());
        QCOMPARE(g->getODSize(0x220000), QString("00"));
        QCOMPARE(g->getODUnitList(0x220000), QStringList());
    }

    void failedLoadKeepsDictionary_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing file") << "missing";
        QTest::newRow("no Sheet1") << "otherTable";
        QTest::newRow("garbage file") << "garbage";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("folder") << "folder";
        QTest::newRow("no rows") << "noRows";
    }
    void failedLoadKeepsDictionary()
    {
        QFETCH(QString, kind);
        loadLookupFixture();
        g->setODValue(0x606C00, "42");
        // The lists are copied before the failing load, because afterwards there would be nothing
        // left to compare with.
        const QList<uint> odList = g->m_odList;
        const QList<uint> formulaList = g->m_formulaODList;
        const QList<uint> modbusList = g->m_modbusODList;

        // The kind "missing" matches no branch below, so nothing is created at this path.
        const QString path = m_dir->filePath("bad-" + kind + ".dat3");
        if (kind == "otherTable")
            QVERIFY(writeDat(path, {row("2300", "00")}, "Sheet2"));
        else if (kind == "noRows")
            QVERIFY(writeDat(path, {}));
        else if (kind == "garbage" || kind == "empty") {
            // This object goes out of scope with the branch, which closes the file and flushes its
            // text before fileBytes() reads it. For "empty" nothing is written and a file of zero
            // bytes remains.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == "garbage")
                f.write("this is not a database\n");
        } else if (kind == "folder")
            QVERIFY(QDir().mkpath(path));
        const QByteArray before = fileBytes(path);

        QVERIFY(!Global::isDictionaryFile(path));
        g->m_datFilePath = path;
        QVERIFY(!g->loadDatabase());

        QCOMPARE(g->m_odList, odList);
        QCOMPARE(g->m_formulaODList, formulaList);
        QCOMPARE(g->m_modbusODList, modbusList);
        QCOMPARE(g->getODValue(0x606C00), QString("42"));
        QCOMPARE(g->getODByName("Velocity actual"), 0x606C00u);
        QCOMPARE(fileBytes(path), before); // not created, emptied or changed
        // SQLite creates a missing file when it is opened for writing, so a load that opened the
        // path that way would leave one behind.
        QCOMPARE(QFile::exists(path), kind != "missing");
        QVERIFY(!QFile::exists(path + "-journal"));
        QCOMPARE(QSqlDatabase::connectionNames(), QStringList()); // nothing left registered
    }

    // Both files hold the same 200 keys but differ in name, size and default unit. A record mixed
    // from the two loads therefore matches neither pattern and is counted as bad.
    void reloadWhileAnotherThreadReads()
    {
        QList<Row> a, b;
        for (int i = 0; i < 200; ++i) {
            // Two hexadecimal digits, so that i = 10 gives "0a" and the key 0x24000A, the same as
            // 0x240000 | 10 in the reader.
            const QString sub = QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0'));
            Row ra = row("2400", sub, "[DEC rpm]N/10", "A" + sub);
            Row rb = row("2400", sub, "[HEX]", "B" + sub);
            rb.Size = "20";
            a << ra;
            b << rb;
        }
        QVERIFY(writeDat(m_dir->filePath("ra.dat3"), a));
        QVERIFY(writeDat(m_dir->filePath("rb.dat3"), b));
        load(m_dir->filePath("ra.dat3"));

        std::atomic<bool> stop{false};
        std::atomic<int> bad{0};
        std::atomic<int> reads{0};
        // The reader counts its failures in an atomic and leaves the comparing to the main thread,
        // since the Qt Test macros return from the function they stand in.
        std::thread reader([&] {
            while (!stop) {
                for (int i = 0; i < 200; ++i) {
                    const uint od = 0x240000u | uint(i);
                    // The record is taken as one copy in one call, so its fields have to belong to
                    // the same load.
                    const ObjectEntry e = g->getODEntry(od);
                    const bool isA = e.ObjectName.startsWith('A') && e.Size == "10" && e.defaultUnit == "rpm";
                    const bool isB = e.ObjectName.startsWith('B') && e.Size == "20" && e.defaultUnit == "HEX";
                    if (!isA && !isB)
                        ++bad;
                    const uint byName = g->getODByName(e.ObjectName); // 0 once the other file is in
                    if (g->getODSize(od).size() != 2 || (byName != od && byName != 0))
                        ++bad;
                    // Writing from this thread too makes the reloads meet a writer and not just
                    // readers.
                    g->setODValue(od, e.ObjectName);
                    ++reads;
                }
            }
        });
        // Even rounds load rb.dat3 and odd ones ra.dat3, so round 19 ends on the first file again.
        for (int i = 0; i < 20; ++i)
            load(m_dir->filePath(i % 2 ? "ra.dat3" : "rb.dat3"));
        // Waits for at least 400 reads, two passes over the objects, in case the loads finish
        // before the thread has got going.
        while (reads < 400)
            QThread::msleep(1);
        // The thread is stopped and joined before the first check: a failing check returns, and
        // destroying a thread that is still joinable ends the program.
        stop = true;
        reader.join();
        QCOMPARE(bad.load(), 0);
        QCOMPARE(g->m_odList.size(), 200);
    }
};

// Makes a main() with a QCoreApplication, so no display is needed. The moc file is included after
// it because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TstDictionary)
#include "tst_dictionary.moc"
