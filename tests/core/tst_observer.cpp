/*
 * Binds pairs of a line edit and a unit combo box to object numbers through MyObserver, then
 * checks the text the edits show. Replies are made by emitting MySubject's updateData signal
 * directly, so no engine or link takes part. A pair renders on a reply for its object or when
 * another unit is picked. The tests share the Global singleton: initTestCase loads the dictionary
 * that gives the objects their units, and init puts the link state and protocol mode back before
 * each test.
 */
#include "core/formula.h"
#include "core/global.h"
#include "core/myobserver.h"
#include "core/mysubject.h"
#include "tests/core/tst_global_fixture.h"
#include "tests/support/testworkdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <memory>

class TstObserver : public QObject
{
    Q_OBJECT
private:
    TestWorkDir *m_dir = nullptr;
    Global *g = nullptr;

    // A reply as the relay delivers it.
    static void relay(uint od, const QString &text, bool ok = true)
    {
        // The tests compare the edits straight after this call, without an event loop, so the
        // observer's slot has to run before emit returns.
        emit MySubject::instance()->updateData(od, text, ok);
    }

private slots:
    // The order matters: the work directory comes before the relative "sys" path is made, and the
    // locale is overridden before Global is fetched.
    void initTestCase()
    {
        m_dir = new TestWorkDir(false);
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        g = Global::instance();
        QVERIFY(loadTestDictionary());
    }
    void cleanupTestCase() { delete m_dir; }
    // scopeUploadKeepsText leaves DriverScopeMode behind; without this reset the tests after it
    // would see their replies ignored.
    void init()
    {
        g->m_connectionState = Opened;
        g->m_protocolMode = NormalMode;
    }

    void registerFillsUnits_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QStringList>("itemsBefore");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("current");
        QTest::newRow("units appended") << 0x200700u << QStringList() << QStringList({"rpm", "DEC"}) << "rpm";
        // The object's first unit becomes current even though "x" stands at index 0.
        QTest::newRow("existing items kept") << 0x200700u << QStringList({"x"}) << QStringList({"x", "rpm", "DEC"})
                                             << "rpm";
        QTest::newRow("unknown object") << 0x7FFF00u << QStringList({"a", "b"}) << QStringList({"a", "b"}) << "a";
        QTest::newRow("unknown object, no items") << 0x7FFF00u << QStringList() << QStringList() << "";
    }
    void registerFillsUnits()
    {
        QFETCH(uint, od);
        QFETCH(QStringList, itemsBefore);
        QFETCH(QStringList, items);
        QFETCH(QString, current);
        MyObserver observer;
        QLineEdit edit;
        QComboBox combo;
        combo.addItems(itemsBefore);
        // The spy starts after addItems, because the first item put into an empty combo box
        // changes the current text by itself.
        QSignalSpy changes(&combo, &QComboBox::currentTextChanged);
        observer.registerOD(od, &edit, &combo);
        QStringList got;
        for (int i = 0; i < combo.count(); ++i)
            got << combo.itemText(i);
        QCOMPARE(got, items);
        QCOMPARE(combo.currentText(), current);
        // The current text may go from "x" to "rpm", but without a signal, so registering does not
        // count as picking a unit and the edit stays empty.
        QCOMPARE(changes.count(), 0);
        QVERIFY(edit.text().isEmpty());
    }

    // One reply renders into every pair bound to its object, each in its own unit.
    void replyRendersEveryPair()
    {
        MyObserver observer;
        QLineEdit rpmEdit, decEdit, otherEdit;
        QComboBox rpmCombo, decCombo, otherCombo;
        observer.registerOD(0x200700, &rpmEdit, &rpmCombo);
        observer.registerOD(0x200700, &decEdit, &decCombo);
        observer.registerOD(0x200100, &otherEdit, &otherCombo);
        decCombo.setCurrentText(QStringLiteral("DEC"));
        // A marker text: a reply for 0x200700 that reached this pair would overwrite it.
        otherEdit.setText(QStringLiteral("keep"));
        relay(0x200700, QStringLiteral("125"));
        // The same raw 125 is shown in tenths for rpm and unchanged for DEC.
        QCOMPARE(rpmEdit.text(), QStringLiteral("12.5"));
        QCOMPARE(decEdit.text(), QStringLiteral("125"));
        QCOMPARE(otherEdit.text(), QStringLiteral("keep"));
    }

    // A refused read shows its abort name as it is, whatever the unit: never a number (HEX
    // would read the name as 0000) and never a conversion's error text.
    void abortNameRendered_data()
    {
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("unit");
        QTest::newRow("DEC") << 0x200700u << "DEC";
        QTest::newRow("unit with an expression") << 0x200700u << "rpm";
        QTest::newRow("HEX of a 16-bit object") << 0x200800u << "HEX";
    }
    void abortNameRendered()
    {
        QFETCH(uint, od);
        QFETCH(QString, unit);
        MyObserver observer;
        QLineEdit edit;
        QComboBox combo;
        // setCurrentText on a combo box that is not editable can only select an item it has, so
        // HEX is added by hand; the check of currentText below catches a unit that is missing.
        combo.addItem(QStringLiteral("HEX"));
        observer.registerOD(od, &edit, &combo);
        combo.setCurrentText(unit);
        QCOMPARE(combo.currentText(), unit);
        // A good reply first, so the abort name has to replace a rendered value and not just fill
        // an empty edit.
        relay(od, QStringLiteral("250"));
        QVERIFY(!edit.text().isEmpty());
        relay(od, QStringLiteral("Invalid_Index"), false);
        QCOMPARE(edit.text(), QStringLiteral("Invalid_Index"));
        // The next good reply is a value again.
        relay(od, QStringLiteral("250"));
        // The expected text comes from Formula::toDisplay itself, so this checks that rendering
        // resumes, not the conversion's numbers.
        QCOMPARE(edit.text(), Formula::toDisplay(od, unit, QStringLiteral("250")));
    }

    void scopeUploadKeepsText()
    {
        MyObserver observer;
        QLineEdit edit;
        QComboBox combo;
        observer.registerOD(0x200700, &edit, &combo);
        edit.setText(QStringLiteral("last"));
        g->m_protocolMode = DriverScopeMode;
        relay(0x200700, QStringLiteral("125"));
        QCOMPARE(edit.text(), QStringLiteral("last"));
    }

    // Another unit re-renders the stored value; a never-read object shows "0".
    void changeUnit_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("stored value") << "250" << "250";
        QTest::newRow("never read") << "" << "0";
    }
    void changeUnit()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        g->setODValue(0x200700, stored);
        MyObserver observer;
        QLineEdit edit;
        QComboBox combo;
        observer.registerOD(0x200700, &edit, &combo);
        // Registering made "rpm" current, so this is a real change and sets off the rendering;
        // selecting the current unit again would not.
        combo.setCurrentText(QStringLiteral("DEC"));
        QCOMPARE(edit.text(), shown);
        // Global outlives the test, so the cached value is emptied again.
        g->setODValue(0x200700, QString());
    }

    // Pairs whose widgets are gone are skipped; the others still update.
    void deletedWidgetsSkipped()
    {
        MyObserver observer;
        // Held by pointers so that they can be destroyed while registered: pair 1 loses its edit,
        // pair 2 its combo box, pair 3 keeps both.
        auto edit1 = std::make_unique<QLineEdit>();
        auto combo1 = std::make_unique<QComboBox>();
        QLineEdit edit2;
        auto combo2 = std::make_unique<QComboBox>();
        QLineEdit edit3;
        QComboBox combo3;
        observer.registerOD(0x200700, edit1.get(), combo1.get());
        observer.registerOD(0x200700, &edit2, combo2.get());
        observer.registerOD(0x200700, &edit3, &combo3);
        edit1.reset();
        combo2.reset();
        relay(0x200700, QStringLiteral("125"));
        // This edit still exists, but without its combo box there is no unit to render in.
        QVERIFY(edit2.text().isEmpty());
        QCOMPARE(edit3.text(), QStringLiteral("12.5"));
        combo1->setCurrentText(QStringLiteral("DEC")); // its line edit is gone
        QCOMPARE(edit3.text(), QStringLiteral("12.5"));
    }
};

QTEST_MAIN(TstObserver)
#include "tst_observer.moc"
