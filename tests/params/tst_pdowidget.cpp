/*
 * Checks the receive and transmit PDO pages, each a tab widget with eight object tables, against
 * object lists worked out here from the PDO number. One template runs the same checks on both
 * pages: titles, rows, which objects are polled as tabs change, and the language switch. Two
 * further tests use the first receive tab, for its context menu and for typed values. All of them
 * share the Global instance with its poll lists, write queue, connection state and language, so
 * each has to start from empty lists and leave the rest as it found it.
 */
#include "core/apppaths.h"
#include "core/global.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/unitcombobox.h"
#include "params/dictionarywidget.h"
#include "params/rpdowidget.h"
#include "params/specialisttable.h"
#include "params/tpdowidget.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/support/typing.h"

#include <QTabWidget>
#include <QtTest>
#include <memory>

using Run = QList<uint>;

namespace {

// The objects a PDO table shows: communication entries, then the mapping entries.
Run pdoRun(bool receive, int n)
{
    // PDO numbers start at 1 and object indexes at an offset of 0: tab 3 uses index 0x1402, and
    // with sub-index 1 in the low byte its first object is 0x140201.
    const uint m = uint(n - 1);
    Run run;
    // A receive tab has 2 communication and 9 mapping rows, 11 in all; a transmit tab has 4 and 9,
    // which makes 13.
    if (receive) {
        run << ((0x1400 + m) << 8 | 1) << ((0x1400 + m) << 8 | 2);
        for (uint s = 0; s <= 8; ++s)
            run << ((0x1600 + m) << 8 | s);
    } else {
        // Sub-index 4 has no row, so the sub-indexes are listed rather than counted through.
        for (uint s : {1u, 2u, 3u, 5u})
            run << ((0x1800 + m) << 8 | s);
        for (uint s = 0; s <= 8; ++s)
            run << ((0x1A00 + m) << 8 | s);
    }
    return run;
}

template<typename Page> QTabWidget *tabsOf(Page &page)
{
    // Page is a template parameter, so "template" is needed for findChild<...> to parse. The
    // result is null when the page has no child of that name.
    return page.template findChild<QTabWidget *>(QStringLiteral("tabWidget"));
}

} // namespace

class TstPdoWidget : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestWorkDir> m_dir;
    Global *g = nullptr;

    // A failed check returns from this helper only, not from the test that called it, so the
    // callers do nothing after the call.
    template<typename Page> void checkPage(bool receive)
    {
        Page page;
        QTabWidget *tabs = tabsOf(page);
        QVERIFY(tabs);
        QCOMPARE(tabs->count(), 8);
        const QString prefix = receive ? QStringLiteral("RPDO") : QStringLiteral("TPDO");
        for (int i = 0; i < 8; ++i) {
            QCOMPARE(tabs->tabText(i), prefix + QString::number(i + 1));
            auto *table = qobject_cast<SpecialistTable *>(tabs->widget(i));
            QVERIFY(table);
            QCOMPARE(table->tableName(), prefix + QString::number(i + 1));
            Run rows;
            for (int row = 0; row < table->model()->rowCount(); ++row)
                rows << table->rowOD(row);
            QCOMPARE(rows, pdoRun(receive, i + 1));
        }
        QCOMPARE(page.minimumSize(), QSize(500, receive ? 330 : 360));

        // Only the visible tab's objects are polled; a tab switch moves them.
        page.show();
        QCOMPARE(g->pollList(Global::ListB), pdoRun(receive, 1));
        tabs->setCurrentIndex(2);
        QCOMPARE(g->pollList(Global::ListB), pdoRun(receive, 3));
        // The lists must equal the third tab's objects exactly, so entries left from the first tab
        // would fail here as well as missing ones.
        QCOMPARE(g->pollList(Global::ReadOnce), pdoRun(receive, 3));
        page.hide();
        QVERIFY(g->pollList(Global::ListB).isEmpty());

        // The language switch reaches every tab.
        g->m_language = 0;
        emit page.sig_languageChanged();
        // The last tab was never the current one, so a new name here shows that the switch does
        // not stop at the visible table.
        auto *last = qobject_cast<SpecialistTable *>(tabs->widget(7));
        QCOMPARE(last->model()->index(0, 1).data().toString(), g->getODNameCh(last->rowOD(0)));
        g->m_language = 1;
    }

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<TestWorkDir>(true);
        QVERIFY(m_dir->isValid());
        AppPaths::setProgramDirOverride(m_dir->path());
        Global::setLocaleNameOverride(QStringLiteral("en_US"));
        g = Global::instance();
        g->loadLanguageSetting();
        g->loadDatabase();
    }
    void cleanupTestCase()
    {
        // The override goes first, so that the program folder never points at a directory already
        // deleted.
        AppPaths::setProgramDirOverride(QString());
        m_dir.reset();
    }
    void init()
    {
        // The lists are cleared under the lock that guards them. They outlive each page, and
        // checkPage compares them whole, so leftovers from an earlier test would count as polled
        // objects.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_pollListA.clear();
        g->m_pollListB.clear();
        g->m_readOnceList.clear();
    }

    void receivePage() { checkPage<RPDOWidget>(true); }
    void transmitPage() { checkPage<TPDOWidget>(false); }

    // A PDO tab has no title and nobody listens for its dictionary requests: Add Row and
    // Help change nothing, and the dictionary's answers are not for it.
    void addRowAndHelpDoNothing()
    {
        PromptRecorder prompts;
        RPDOWidget page;
        page.show();
        auto *table = qobject_cast<SpecialistTable *>(tabsOf(page)->widget(0));
        table->setCurrentIndex(table->model()->index(0, 0));
        QSignalSpy spy(table, &SpecialistTable::sigShowDictionary);
        // One choice is used up per menu opened: the first call below picks Add Row, the second
        // Help.
        prompts.menuChoices << "Add Row" << "Help";
        table->showContextMenu(QPoint(1, 1));
        table->showContextMenu(QPoint(1, 1));
        QCOMPARE(prompts.menus.size(), 2);
        // The answer carries this table's own window title, and still no row may be added: the
        // count stays at the 11 of a receive tab.
        emit DictionaryWidget::instance()->sigAddOD(0x608100, 0, table->windowTitle());
        QCOMPARE(table->model()->rowCount(), 11);
    }

    // A value typed on a PDO tab that the object does not take is explained and not
    // written; the row shows the drive's value again. One that fits is queued.
    void outOfRangeValueOnATab()
    {
        PromptRecorder prompts;
        RPDOWidget page;
        page.show();
        auto *table = qobject_cast<SpecialistTable *>(tabsOf(page)->widget(0));
        QVERIFY(table);
        const int row = 1;
        QCOMPARE(table->rowOD(row), 0x140002u); // Unsigned8
        // Stands in for the drive's answer; it is the text the row has to return to after the
        // refused entry.
        g->setODValue(0x140002, QStringLiteral("254"));
        // No link is open. The state is set by hand, and a queued write stays in the list where
        // the test can look at it.
        g->m_connectionState = Opened;
        table->unitChooser(row)->setCurrentText(QStringLiteral("DEC"));
        QCOMPARE(table->unitChooser(row)->currentText(), QStringLiteral("DEC"));
        MyLineEdit *editor = table->valueEditor(row);
        // One more than an Unsigned8 holds; 255 below is the largest value that fits, so the two
        // entries test both sides of the limit.
        typeOver(editor, QStringLiteral("256"));
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(g->pendingWrites().isEmpty());
        QCOMPARE(editor->text(), QStringLiteral("254"));
        QCOMPARE(prompts.texts(), QStringList{"RPDO1 Transmission Type (140002): 256 DEC is out of range. The object "
                                             "takes 0 to 255 DEC."});
        typeOver(editor, QStringLiteral("255"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(g->pendingWrites(), (QList<QPair<uint, quint32>>{{0x140002u, 255u}}));
        // Still the one message from 256: the accepted value raised none.
        QCOMPARE(prompts.messages.size(), 1);
        g->m_connectionState = Closed;
        // Takes out the queued write and drops it, since the queue belongs to the shared Global
        // and would reach later tests.
        while (g->takeWrite(nullptr, nullptr)) {
        }
    }
};

QTEST_MAIN(TstPdoWidget)
#include "tst_pdowidget.moc"
