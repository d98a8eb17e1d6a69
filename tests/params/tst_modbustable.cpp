// The Modbus list: rows per position of the dictionary's Modbus list, names after a
// language switch, and the refill after a dictionary switch.
#include "core/global.h"
#include "params/changedatwidget.h"
#include "params/modbustable.h"
#include "tests/params/dictionaryfixture.h"
#include "tests/support/testworkdir.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

namespace {

// Both names carry the index, so a text such as "Object 2003" tells which object a table row was
// filled from. The sub-index is fixed at "00", which is why the table shows index 2000 as the key
// "200000".
DictRow row(const QString &index, const QString &modbus, const QString &attribute = QStringLiteral("RW"))
{
    return {index, "00", "Unsigned16", attribute, QString::fromUtf8("对象") + index, "Object " + index, "", "",
            modbus, ""};
}

} // namespace

class TstModBusTable : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestWorkDir> m_dir;
    Global *g = nullptr;

    // Display texts of one row, left to right. A cell without data turns into an empty string, so
    // a blank row compares as five empty strings.
    static QStringList rowTexts(ModBusTable &t, int row)
    {
        QStringList out;
        for (int column = 0; column < t.model()->columnCount(); ++column)
            out << t.model()->index(row, column).data().toString();
        return out;
    }
    static QStringList headers(ModBusTable &t)
    {
        QStringList out;
        for (int column = 0; column < t.model()->columnCount(); ++column)
            out << t.model()->headerData(column, Qt::Horizontal).toString();
        return out;
    }
    // The result has to be checked with QVERIFY: a test that went on after a failed load would not
    // be looking at the rows it listed.
    bool load(const QString &name, const QList<DictRow> &rows)
    {
        return loadDictionary(m_dir->filePath(name), rows);
    }

private slots:
    void initTestCase()
    {
        m_dir.reset(new TestWorkDir(false));
        QVERIFY(m_dir->isValid());
        g = Global::instance();
    }
    // The language test leaves the shared Global at 0, and the other tests compare English names,
    // so 1 is set again before every test.
    void init() { g->m_language = 1; }

    void noAddressesGivesEmptyTable()
    {
        // "N" stands for no address and takes no position in the list, so two such objects give no
        // rows at all; the headers are still there.
        QVERIFY(load("none.dat3", {row("2000", "N"), row("2001", "N")}));
        ModBusTable table;
        table.show();
        QCOMPARE(table.model()->rowCount(), 0);
        QCOMPARE(headers(table), (QStringList{"ModBus", "Index", "Name", "ATTR", "Type"}));
    }

    void rowsKeepTheListsPositions()
    {
        // An empty address keeps its position as a blank row, while "N" takes none: four objects
        // give three rows, with 2003 in row 2.
        QVERIFY(load("mixed.dat3",
                     {row("2000", "100", "RO"), row("2001", ""), row("2002", "N"), row("2003", "102")}));
        ModBusTable table;
        table.show();
        QCOMPARE(table.model()->rowCount(), 3);
        QCOMPARE(rowTexts(table, 0), (QStringList{"100", "200000", "Object 2000", "RO", "Unsigned16"}));
        QCOMPARE(rowTexts(table, 1), (QStringList{"", "", "", "", ""}));
        QCOMPARE(rowTexts(table, 2), (QStringList{"102", "200300", "Object 2003", "RW", "Unsigned16"}));
        const QList<int> widths{70, 65, 180, 75, 100};
        for (int column = 0; column < widths.size(); ++column) {
            // The key column's width depends on the font, so it is held to a lower bound below
            // rather than to an exact number.
            if (column != 1)
                QCOMPARE(table.columnWidth(column), widths.at(column));
        }
        // The object key is never cut, whatever font stands in.
        QVERIFY(table.columnWidth(1) >= 65);
        QVERIFY(table.columnWidth(1) > table.fontMetrics().horizontalAdvance(QStringLiteral("606C00")));
        QCOMPARE(table.rowHeight(2), 23);
        // Read-only: no editor opens.
        table.edit(table.model()->index(0, 2));
        QVERIFY(table.findChildren<QLineEdit *>().isEmpty());
    }

    void languageSwitchRenamesEachRowsOwnObject()
    {
        // The blank row makes position and address differ: 2002 has address 101, one after 100,
        // but sits in row 2. Renaming by address, or by counting filled rows only, would put names
        // on the wrong rows.
        QVERIFY(load("mixed.dat3",
                     {row("2000", "100"), row("2001", ""), row("2002", "101"), row("2003", "102")}));
        ModBusTable table;
        table.show();
        g->m_language = 0;
        table.changeLanguage();
        QCOMPARE(rowTexts(table, 0).at(2), QString::fromUtf8("对象2000"));
        QCOMPARE(rowTexts(table, 1), (QStringList{"", "", "", "", ""}));
        QCOMPARE(rowTexts(table, 2).at(2), QString::fromUtf8("对象2002"));
        QCOMPARE(rowTexts(table, 3).at(2), QString::fromUtf8("对象2003"));
        QCOMPARE(headers(table), (QStringList{"ModBus", "Index", "Name", "ATTR", "Type"}));
    }

    void dictionarySwitchShowsTheNewFile()
    {
        QVERIFY(load("first.dat3", {row("2000", "100"), row("2001", "101")}));
        // Written but not loaded yet; the receiver connected below loads it. Object 2001 has no
        // address here, so a row left over from the first file would show in the row count.
        QVERIFY(writeDictionary(m_dir->filePath("second.dat3"), {row("3000", "200"), row("2001", "N")}));
        ModBusTable table; // connected before the receiver that loads the file
        table.show();
        ChangeDatWidget *chooser = ChangeDatWidget::instance();
        // The chooser is a shared instance, so the table is given as context: the connection ends
        // with the table and cannot reach a later test.
        connect(chooser, &ChangeDatWidget::sigChangeDat, &table, [this](const QString &path) {
            g->m_datFilePath = path;
            g->loadDatabase();
        });
        emit chooser->sigChangeDat(m_dir->filePath("second.dat3"));
        // The table hears the signal while the old dictionary is still loaded, so its refill may
        // come only after the emit returns. The check therefore waits with the event loop running.
        QTRY_COMPARE(table.model()->rowCount(), 1);
        QCOMPARE(rowTexts(table, 0), (QStringList{"200", "300000", "Object 3000", "RW", "Unsigned16"}));
    }
};

QTEST_MAIN(TstModBusTable)
#include "tst_modbustable.moc"
