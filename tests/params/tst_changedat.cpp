// The dictionary file chooser: the offered files (stored list, program folder, file in
// use), adding a file, and OK on good, missing and broken files.
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "params/changedatwidget.h"
#include "tests/params/dictionaryfixture.h"
#include "tests/support/formulaprobe.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "ui_mainwindow.h"

#include <memory>

namespace {

// Drives the dictionary chooser through its combo box and buttons and judges it by what it offers,
// what it stores in sys.ini, the signal it emits and the state of the Global singleton. The test
// case shares one program folder and one folder outside it; init drops sys.ini and reloads
// vorin.dat3 before each test, so that no stored list, start folder or loaded dictionary carries
// over. Most tests use a chooser of their own with no main window, where OK ends at the signal.
// The formula test uses the shared chooser with a MainWindow, so that OK goes on to load the file
// and its values reach the read-out.
const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kListKey = QStringLiteral("/sys/strDatFileList");
const QString kDirKey = QStringLiteral("/sys/datFileDir");

// One row in Sheet1 is enough for the chooser to accept a file. The index also goes into the name:
// "2001" gives "Object 2001".
QList<DictRow> rows(const QString &index)
{
    return {{index, "00", "Unsigned16", "RW", "", "Object " + index, "", "", "N", ""}};
}

// A dictionary with the speed read-out's object, shown in rpm by displayFormula.
QList<DictRow> speedRows(const QString &displayFormula)
{
    // The last column holds two conversions on separate lines: raw DEC to rpm, which the caller
    // supplies, and the fixed way back. With N/10 a raw value of 200 is shown as 20, and N*10
    // turns 20 into 200 again.
    return {{"606C", "00", "Integer32", "RO", "", "Speed", "", "", "N", "[DEC rpm]" + displayFormula + "\n[rpm DEC]N*10"}};
}

// Notes whether response supervision ran while a file dialog was open.
class SupervisionPrompt : public PromptRecorder
{
public:
    // The state is noted before the base class answers, so the entry describes the moment the
    // dialog opens. The timer pointer may be null when supervision was never started, which counts
    // as not running.
    QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                            const QString &filter) override
    {
        QTimer *timer = Global::instance()->m_connectTimer.data();
        supervisedDuringDialog.append(timer && timer->isActive());
        return PromptRecorder::getOpenFileName(parent, caption, dir, filter);
    }
    QList<bool> supervisedDuringDialog;
};

} // namespace

class TstChangeDat : public QObject
{
    Q_OBJECT
private:
    // Stands for the program folder. Relative paths such as ./sys/sys.ini resolve inside it.
    std::unique_ptr<TestWorkDir> m_dir;
    // Holds files that the scan of the program folder must not find. They can be offered only as
    // the file in use, from the stored list or by adding them.
    std::unique_ptr<QTemporaryDir> m_outside;
    // Null until initTestCase takes the singleton, after the folders and dictionaries are in
    // place.
    Global *g = nullptr;

    // Cleaned, because the tests compare it as a string with the paths in the combo box.
    QString prog(const QString &name) const { return QDir::cleanPath(m_dir->filePath(name)); }
    QString outside(const QString &name) const { return m_outside->filePath(name); }
    static QComboBox *files(ChangeDatWidget &w) { return w.findChild<QComboBox *>(QStringLiteral("comboBoxFile")); }
    static QStringList offered(ChangeDatWidget &w)
    {
        QStringList out;
        for (int i = 0; i < files(w)->count(); ++i)
            out << files(w)->itemText(i);
        return out;
    }
    // Empty parts are skipped, so a missing or empty key gives an empty list and not a list with
    // one empty path. The comma as separator is also why a path containing one cannot be stored.
    static QStringList stored()
    {
        return MyIniFile::readValue(kSysIni, kListKey).split(',', Qt::SkipEmptyParts);
    }
    // The name must be the button's object name in the form; any other gives a null pointer, which
    // cannot be clicked.
    static void click(ChangeDatWidget &w, const char *button)
    {
        QTest::mouseClick(w.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    // Takes its argument by value, so the caller's list keeps its order.
    static QStringList sorted(QStringList list)
    {
        list.sort();
        return list;
    }

private slots:
    // The folders are made before the dictionaries, since sub/deeper must exist when model.dat3 is
    // written there. The link at the end points at the folder with ext.dat3 and ext2.dat3: a scan
    // that followed it would offer them under linked/ and break the exact lists expected in
    // offeredFiles.
    void initTestCase()
    {
        m_dir.reset(new TestWorkDir(false));
        m_outside.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid() && m_outside->isValid());
        AppPaths::setProgramDirOverride(m_dir->path());
        QVERIFY(QDir().mkpath(QStringLiteral("sys")));
        QVERIFY(QDir().mkpath(QStringLiteral("sub/deeper")));
        QVERIFY(writeDictionary(prog("vorin.dat3"), rows("2000")));
        QVERIFY(writeDictionary(prog("sub/deeper/model.dat3"), rows("2001")));
        QVERIFY(writeDictionary(outside("ext.dat3"), rows("2002")));
        QVERIFY(writeDictionary(outside("ext2.dat3"), rows("2003")));
        // A link to a folder outside is not followed.
        QVERIFY(QFile::link(m_outside->path(), prog("linked")));
        g = Global::instance();
    }
    void cleanupTestCase()
    {
        AppPaths::setProgramDirOverride(QString());
        m_dir.reset();
    }
    // Runs before every test and every data row. The reload is needed because tests change the
    // path in use, and the formula test loads other dictionaries into the same singleton.
    void init()
    {
        QFile::remove(kSysIni);
        g->m_datFilePath = QStringLiteral("./vorin.dat3");
        QVERIFY(g->loadDatabase());
        g->m_datChosenByUser = false;
    }

    // The temporary folders have a new name on each run, so the rows write @ for the program
    // folder and % for the outside one. The test expands both.
    void offeredFiles_data()
    {
        QTest::addColumn<QString>("key"); // "<none>": the key is missing
        QTest::addColumn<QString>("inUse");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("current");
        const QString vorin = QStringLiteral("@/vorin.dat3");
        const QString model = QStringLiteral("@/sub/deeper/model.dat3");
        QTest::newRow("missing key: scan and file in use") << "<none>" << "./vorin.dat3"
                                                          << QStringList{vorin, model} << vorin;
        QTest::newRow("empty key") << "" << "./vorin.dat3" << QStringList{vorin, model} << vorin;
        QTest::newRow("file in use outside the program folder")
            << "" << "%/ext.dat3" << QStringList{vorin, model, "%/ext.dat3"} << "%/ext.dat3";
        // gone.dat3 does not exist, the double comma makes an empty entry, and the file in use is
        // vorin.dat3 in another spelling. Three files must remain: ext2 first, vorin once, and
        // model from the scan.
        QTest::newRow("stored files first, missing ones dropped")
            << "%/ext2.dat3,%/gone.dat3,,@/vorin.dat3" << "./sub/../vorin.dat3"
            << QStringList{"%/ext2.dat3", vorin, model} << vorin;
    }
    void offeredFiles()
    {
        QFETCH(QString, key);
        QFETCH(QString, inUse);
        QFETCH(QStringList, expected);
        QFETCH(QString, current);
        // Takes the text by value, because replace() edits the string in place.
        auto expand = [this](QString text) {
            return text.replace('@', m_dir->path()).replace('%', m_outside->path());
        };
        if (key != QLatin1String("<none>"))
            MyIniFile::writeValue(kSysIni, kListKey, expand(key));
        for (QString &path : expected)
            path = expand(path);
        g->m_datFilePath = expand(inUse);

        ChangeDatWidget w;
        w.show();
        const QStringList list = offered(w);
        // The folder scan comes in the file system's order: stored files first, then the rest.
        const int storedCount = key.count(QLatin1String("%/ext2"));
        // storedCount is 1 for the row that stores ext2 and 0 for the others, where both slices
        // are empty. The sorted comparison then covers the whole set, including any file offered
        // twice.
        QCOMPARE(list.mid(0, storedCount), expected.mid(0, storedCount));
        QCOMPARE(sorted(list), sorted(expected));
        QCOMPARE(files(w)->currentText(), expand(current));
        // Showing the window also writes the merged list back, in the order in which it is
        // offered.
        QCOMPARE(stored(), list);
    }

    // The recorder answers both dialogs with the same file. The link is Opened and supervision
    // started first, as otherwise a pause during the dialog could not be told from a timer that
    // never ran.
    void addedFileStandsOnce()
    {
        SupervisionPrompt prompts;
        prompts.files << outside("ext.dat3") << outside("ext.dat3");
        g->m_connectionState = Opened;
        g->startConnectCheck();
        ChangeDatWidget w;
        w.show();
        click(w, "pushButtonAddFile");
        // Moves to the first entry before the file is added again, so that the check of the
        // current text below is about what the second add selects.
        files(w)->setCurrentIndex(0);
        click(w, "pushButtonAddFile");

        QCOMPARE(offered(w).count(outside("ext.dat3")), 1);
        QCOMPARE(stored().count(outside("ext.dat3")), 1);
        QCOMPARE(files(w)->currentText(), outside("ext.dat3"));
        // Only the folder is remembered, without the file name; the second dialog is expected to
        // start there.
        QCOMPARE(MyIniFile::readValue(kSysIni, kDirKey), m_outside->path());
        QCOMPARE(prompts.fileDialogs.size(), 2);
        QCOMPARE(prompts.fileDialogs.at(0).caption, QStringLiteral("Select File"));
        QCOMPARE(prompts.fileDialogs.at(0).filter, QStringLiteral("Dat3 File(*.dat3)"));
        // The first dialog starts on the desktop (the home folder without one), the next in
        // the folder of the file added.
        QCOMPARE(prompts.fileDialogs.at(0).dir, AppPaths::dialogStart(QString()));
        QCOMPARE(prompts.fileDialogs.at(1).dir, m_outside->path());
        QCOMPARE(prompts.supervisedDuringDialog, (QList<bool>{false, false}));
        QVERIFY(g->m_connectTimer && g->m_connectTimer->isActive());
        // Nothing is loaded before OK.
        QCOMPARE(g->m_datFilePath, QStringLiteral("./vorin.dat3"));
        // Shown again: still offered, from the stored list.
        w.hide();
        w.show();
        QCOMPARE(offered(w).count(outside("ext.dat3")), 1);

        // The timer and the connection state live in the singleton and would otherwise run on into
        // the next test.
        g->stopConnectCheck();
        g->m_connectionState = Closed;
    }

    // The start folder must stay unset as well: init removed sys.ini, so any value under that key
    // could only come from the cancelled dialog.
    void cancelledAddChangesNothing()
    {
        SupervisionPrompt prompts; // no file queued: the dialog is cancelled
        g->m_connectionState = Opened;
        g->startConnectCheck();
        ChangeDatWidget w;
        w.show();
        const QStringList before = offered(w);
        const QString key = MyIniFile::readValue(kSysIni, kListKey);
        click(w, "pushButtonAddFile");
        QCOMPARE(offered(w), before);
        QCOMPARE(MyIniFile::readValue(kSysIni, kListKey), key);
        QCOMPARE(MyIniFile::readValue(kSysIni, kDirKey), QString());
        QCOMPARE(prompts.supervisedDuringDialog, QList<bool>{false});
        QVERIFY(g->m_connectTimer && g->m_connectTimer->isActive());
        g->stopConnectCheck();
        g->m_connectionState = Closed;
    }

    // Stored with comma separators, "model,v2.dat3" would come back as two paths that do not
    // exist. The chooser therefore keeps such a file for the run only, and the signal must still
    // carry the path whole.
    void pathWithCommaOfferedButNotStored()
    {
        const QString odd = outside("model,v2.dat3");
        QVERIFY(writeDictionary(odd, rows("2004")));
        PromptRecorder prompts;
        prompts.files << odd;
        ChangeDatWidget w;
        w.show();
        click(w, "pushButtonAddFile");
        QCOMPARE(files(w)->currentText(), odd);
        // Looks for the part after the comma, so that a path stored in pieces is caught too.
        QVERIFY(!MyIniFile::readValue(kSysIni, kListKey).contains(QLatin1String("v2.dat3")));
        // Still offered when the window is shown again during this run.
        w.hide();
        w.show();
        QVERIFY(offered(w).contains(odd));
        QVERIFY(!MyIniFile::readValue(kSysIni, kListKey).contains(QLatin1String("v2.dat3")));
        QSignalSpy chosen(&w, &ChangeDatWidget::sigChangeDat);
        // Found by its text, since the position in the list may change when the window is shown
        // again.
        files(w)->setCurrentIndex(files(w)->findText(odd));
        click(w, "pushButtonOK");
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), odd);
        QFile::remove(odd);
    }

    // There is no main window here, so the flag and the signal with the full path are all that OK
    // leaves behind.
    void okOnValidFile()
    {
        PromptRecorder prompts;
        ChangeDatWidget w;
        w.show();
        QSignalSpy chosen(&w, &ChangeDatWidget::sigChangeDat);
        files(w)->setCurrentIndex(files(w)->findText(prog("sub/deeper/model.dat3")));
        click(w, "pushButtonOK");
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(g->m_datChosenByUser);
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.first().first().toString(), prog("sub/deeper/model.dat3"));
    }

    // The file exists when it is added and disappears before OK, so OK has to look at the disk
    // again. A missing file is dropped from both the offered and the stored list, and the
    // selection falls back to the file in use.
    void okOnDeletedFile()
    {
        const QString doomed = outside("doomed.dat3");
        QVERIFY(writeDictionary(doomed, rows("2005")));
        PromptRecorder prompts;
        prompts.files << doomed;
        ChangeDatWidget w;
        w.show();
        click(w, "pushButtonAddFile");
        QCOMPARE(files(w)->currentText(), doomed);
        QVERIFY(QFile::remove(doomed));
        QSignalSpy chosen(&w, &ChangeDatWidget::sigChangeDat);
        click(w, "pushButtonOK");
        QCOMPARE(prompts.titles(), QStringList{"Warning"});
        QCOMPARE(prompts.texts(), QStringList{"The selected file does not exist."});
        QVERIFY(chosen.isEmpty());
        QVERIFY(!g->m_datChosenByUser);
        QVERIFY(!offered(w).contains(doomed));
        QVERIFY(!stored().contains(doomed));
        QCOMPARE(files(w)->currentText(), prog("vorin.dat3"));
    }

    void okOnInvalidFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file named .dat3") << "text";
        QTest::newRow("empty SQLite file") << "empty";
        QTest::newRow("no table Sheet1") << "otherTable";
        QTest::newRow("Sheet1 without rows") << "noRows";
    }
    void okOnInvalidFile()
    {
        QFETCH(QString, kind);
        const QString path = outside("broken-" + kind + ".dat3");
        if (kind == "text") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Index,SubIndex\n2000,00\n");
        } else if (kind == "empty") {
            // Opening for writing and closing at once leaves a file of zero bytes. SQLite opens
            // that as a valid empty database, so a successful open alone does not prove a
            // dictionary.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (kind == "otherTable") {
            // Good rows, but in a table of another name.
            QVERIFY(writeDictionary(path, rows("2006"), QStringLiteral("Sheet2")));
        } else {
            QVERIFY(writeDictionary(path, {}));
        }
        PromptRecorder prompts;
        prompts.files << path;
        ChangeDatWidget w;
        w.show();
        click(w, "pushButtonAddFile");
        // Taken after the add, so it contains the broken file. Unlike a deleted file, an invalid
        // one stays offered and selected after the warning.
        const QStringList before = offered(w);
        // A copy of the loaded object list, to show that checking the broken file does not replace
        // the dictionary in use.
        const QList<uint> odList = g->m_odList;
        QSignalSpy chosen(&w, &ChangeDatWidget::sigChangeDat);
        click(w, "pushButtonOK");

        QCOMPARE(prompts.titles(), QStringList{"Warning"});
        QCOMPARE(prompts.texts(), QStringList{"The selected file is not a valid dictionary file."});
        QVERIFY(chosen.isEmpty());
        QVERIFY(!g->m_datChosenByUser);
        QCOMPARE(g->m_datFilePath, QStringLiteral("./vorin.dat3"));
        QCOMPARE(g->m_odList, odList);
        QCOMPARE(offered(w), before);
        QCOMPARE(files(w)->currentText(), path);
        QFile::remove(path);
    }

    // The new path is given in relative form, while the combo box holds full paths. The chooser
    // must match the two and move to the entry it already has.
    void toldOfSwitchShowsFileInUse()
    {
        ChangeDatWidget w;
        w.show();
        QCOMPARE(files(w)->currentText(), prog("vorin.dat3"));
        g->m_datFilePath = QStringLiteral("./sub/deeper/model.dat3");
        w.changeDat(g->m_datFilePath);
        QCOMPARE(files(w)->currentText(), prog("sub/deeper/model.dat3"));
    }

    // A dictionary file the user chose holds, for the speed read-out of the main window, a
    // formula that is no unit formula (each of these crashed, grew or held up the program
    // when it ran). The user is told once, when the file is loaded, which object's formula
    // under which unit was refused and why; the read-out shows each value marked
    // unconverted (never as rpm); the program is never held up and stays small. A plain
    // formula in the same place converts and is told nothing.
    void hostileFormulaInAChosenFile_data()
    {
        QTest::addColumn<QString>("formula"); // gives N/10 where it could end
        QTest::addColumn<QString>("why");     // empty: a unit formula
        // JavaScript text, not a C++ call: joining 20001 empty elements puts 20000 separators
        // between them, which gives 20000 parentheses from a very short formula.
        const QString nested = QStringLiteral("Array(20001).join('(')+'a'+Array(20001).join(')')");
        QString escapedParens = QStringLiteral("/");
        // Each round adds an opening parenthesis and an escaped closing one. A count that ignores
        // the backslash never gets deeper than one level, while the regular expression is nested
        // 20000 deep. The finished text has 80008 characters, so the length limit refuses it
        // first.
        for (int i = 0; i < 20000; ++i)
            escapedParens += QStringLiteral("(\\)");
        escapedParens += QStringLiteral("a") + QString(20000, QLatin1Char(')')) + QStringLiteral("/;N/10");
        QTest::newRow("regexp literal nested 20000 deep through escaped parentheses")
            << escapedParens << "it is longer than 1000 characters";
        QTest::newRow("regexp constructor's original")
            << "RegExp.original(" + nested + ").test('a')?N/10:N/10" << "\"RegExp\" at character 1";
        QTest::newRow("code made at run time")
            << "Function.original('return 7')()*1000+N/10" << "\"Function\" at character 1";
        QTest::newRow("doubled string flattened by a comparison")
            << "var o={s:'x'+N};for(;;){o.s+=o.s;o.s<'y'}" << "\"var\" at character 1";
        // Positions count from 1: "parseInt(" takes nine characters, so the brace is the tenth.
        QTest::newRow("long string through toString")
            << "parseInt({toString:function(){var s='x';for(;;)s+=s}})" << "\"{\" at character 10";
        // At 84 characters it is far below the length limit, so only the depth of 40 against the
        // permitted 32 can refuse it.
        QTest::newRow("nested 40 deep") << QString(40, '(') + "N/10" + QString(40, ')') << "nests deeper than 32 levels";
        QTest::newRow("endless loop") << "for(;;){}" << "\"for\" at character 1";
        // Contains a function call and is still accepted, so the check does not simply refuse
        // every name but N.
        QTest::newRow("unit formula") << "parseInt(N)/10" << "";
    }
    // The program starts on a dictionary with a plain formula and then switches to one with the
    // tested formula under the same object and unit. The read-out thus stays on rpm and goes on
    // asking for that conversion.
    void hostileFormulaInAChosenFile()
    {
        using namespace formulaprobe;
        QFETCH(QString, formula);
        QFETCH(QString, why);
        // The read-out is bound to rpm by the dictionary the program started with.
        MyIniFile::writeValue(kSysIni, QStringLiteral("/sys/language"), QStringLiteral("1"));
        QVERIFY(writeDictionary(prog("speed.dat3"), speedRows(QStringLiteral("N/10"))));
        g->m_datFilePath = QStringLiteral("./speed.dat3");
        QVERIFY(g->loadDatabase());
        const QString chosen = outside("hostile.dat3");
        QVERIFY(writeDictionary(chosen, speedRows(formula)));
        PromptRecorder prompts;
        prompts.files << chosen;
        MainWindow window;
        QLineEdit *readOut = window.form()->lineEditSpeedReal;
        QCOMPARE(window.form()->comboBoxSpeedReal->currentText(), QStringLiteral("rpm"));

        // The shared instance, because the main window loads the file in answer to this chooser's
        // signal.
        ChangeDatWidget *chooser = ChangeDatWidget::instance();
        chooser->show();
        click(*chooser, "pushButtonAddFile");
        click(*chooser, "pushButtonOK");
        chooser->hide();
        QCOMPARE(g->m_datFilePath, chosen);
        // The dictionary keeps the text as written, even when it is refused as a formula.
        QCOMPARE(g->getODUnitFormula(0x606C00, QStringLiteral("DEC rpm")), formula);
        // Told on the load, before any value is shown.
        if (!why.isEmpty())
            QTRY_COMPARE(prompts.messages.size(), 1);

        g->m_connectionState = Opened;
        g->m_protocolMode = NormalMode;
        // Read after the load, so the growth below covers the value updates and not the opening of
        // the file.
        const qint64 peakBefore = peakResidentKb();
        QStringList shown;
        qint64 longestMs = 0;
        // Multiples of ten divide by 10 without a remainder: 10 must show as 1 and 200 as 20.
        for (int value = 10; value <= 200; value += 10) {
            g->setODValue(0x606C00, QString::number(value));
            QElapsedTimer clock;
            clock.start();
            MySubject::instance()->updateUI(0x606C00, uint(value), QByteArray(), true);
            // Keeps the slowest single update, since one blocked call is what would hold up the
            // program.
            longestMs = qMax(longestMs, clock.elapsed());
            shown.append(readOut->text());
        }
        // The event loop runs on, and tells nothing more.
        bool ticked = false;
        QTimer::singleShot(0, this, [&ticked] { ticked = true; });
        QTRY_VERIFY(ticked);
        // Reset before the checks, because a failing QVERIFY2 leaves the function at once and
        // would leave the state Opened for the next test.
        g->m_connectionState = Closed;
        const qint64 grownKb = peakResidentKb() - peakBefore;

        QVERIFY2(longestMs < kHeldMs, qPrintable(QStringLiteral("%1 ms").arg(longestMs)));
        QVERIFY2(grownKb < kGrowthKb, qPrintable(QStringLiteral("%1 kB").arg(grownKb)));
        for (int i = 0; i < shown.size(); ++i) {
            const int value = (i + 1) * 10;
            // Works the value back from the position: entry 0 belongs to 10 and reads "1" when
            // converted, or "10 (DEC)" when the formula was refused.
            QCOMPARE(shown.at(i), why.isEmpty() ? QString::number(value / 10) : QStringLiteral("%1 (DEC)").arg(value));
        }
        if (why.isEmpty()) {
            QCOMPARE(prompts.messages.size(), 0);
            return;
        }
        // Still a single warning after twenty updates that each needed the refused formula.
        QCOMPARE(prompts.titles(), QStringList{"Warning"});
        QVERIFY2(prompts.texts().first().contains(QStringLiteral("606C00"))
                     && prompts.texts().first().contains(QStringLiteral("\"DEC rpm\" was refused: "))
                     && prompts.texts().first().contains(why),
                 qPrintable(prompts.texts().first()));
    }

    // The selected file is not the one in use, so a refill that fell back to the file in use would
    // be noticed.
    void languageSwitchKeepsChoice()
    {
        ChangeDatWidget w;
        w.show();
        files(w)->setCurrentIndex(files(w)->findText(prog("sub/deeper/model.dat3")));
        w.changeLanguage();
        QCOMPARE(files(w)->currentText(), prog("sub/deeper/model.dat3"));
        QCOMPARE(w.findChild<QPushButton *>(QStringLiteral("pushButtonOK"))->text(), QStringLiteral("OK"));
    }
};

QTEST_MAIN(TstChangeDat)
#include "tst_changedat.moc"
