// The DCF Generator in the real program against the simulated drive on a pseudo-terminal:
// an object list loaded, every object read one request at a time, the DCF saved and
// compared byte for byte with its golden file (fixed clock), in English and in Chinese;
// an object the drive refuses.
#include "comm/commdialog.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "dcf/dcf_converterwidget.h"
#include "dcf/dcfwriter.h"
#include "mainwindow/mainwindow.h"
#include "tests/dcf/strictdcfreader.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/seriale2elink.h"
#include "tests/support/testworkdir.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {
const int kLong = 60000;
// Each line is eight hex digits: index, subindex and length in bits, so 60400010 is 6040h sub 00
// with 16 bits. A request uses the first six digits, which is why the simulator is told of 604000.
const QByteArray kList = "60400010\n1A000120\n20100310\n60600008\n14000120\n";

QByteArray readFile(const QString &path)
{
    // A file that cannot be opened comes back as an empty array, so a caller notices it only when
    // it compares the content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

class TstDcfE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void readAndSave_data();
    void readAndSave();

private:
    // True when the simulator's reply starts with "ok". The tests wrap it in QVERIFY, while
    // cleanup() ignores the result.
    bool sim(const QString &line) { return m_link.command(line).startsWith(QLatin1String("ok")); }
    SerialE2ELink m_link;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PromptRecorder> m_prompts;
};

void TstDcfE2E::initTestCase()
{
    QString error;
    QVERIFY2(m_link.start(&error), qPrintable(error));
    // The writer's clock is pinned for the whole run; otherwise the time in the saved text would
    // differ from the golden file.
    DcfWriter::setNowOverride(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7)));
    // Fixed values for every object of the file's header and list.
    const QStringList values{"100800 RX8",   "100900 H2",    "100A00 3.1.0",  "101802 21069", "101803 3",
                             "2F8000 2",     "2F8100 5",     "604000 15",     "1A0001 1610743824",
                             "201003 4",     "606000 8",     "140001 513",    "1A0000 2",
                             // objects the generator adds to the listed indexes
                             "1A0002 1614872592", "201004 9", "140002 254"};
    // An entry goes out as, for example, "set 100800 RX8": the object, a space, then its value.
    for (const QString &v : values)
        QVERIFY2(sim(QStringLiteral("set ") + v), qPrintable(v));
}

void TstDcfE2E::cleanupTestCase()
{
    m_link.stop();
    DcfWriter::setNowOverride(QDateTime());
}

void TstDcfE2E::init()
{
    // The recorder is made before the window and dropped after it in cleanup(), so it covers every
    // prompt of the window's lifetime.
    m_prompts.reset(new PromptRecorder);
    m_window.reset(new MainWindow);
    Global *g = Global::instance();
    m_window->connectButton()->click();
    // Connecting goes on after the click returns, so both states are polled; the link has to be
    // open and in normal mode before a test reads objects.
    QTRY_COMPARE_WITH_TIMEOUT(g->m_connectionState.load(), int(Opened), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(g->m_protocolMode.load(), int(NormalMode), 10000);
}

void TstDcfE2E::cleanup()
{
    Global *g = Global::instance();
    // The same button opens and closes the link. Clicking it while the link is down would connect
    // again.
    if (g->m_connectionState.load() == Opened)
        m_window->connectButton()->click();
    QTRY_VERIFY(g->m_connectionState.load() != Opened);
    QTRY_VERIFY(!RS232Protocol::instance()->isOpen());
    m_window.reset();
    m_prompts.reset();
    // The language is global and the aborts live in the simulator, which serves all rows, so both
    // are put back or the refused row would spill into later ones.
    g->m_language = 1;
    sim(QStringLiteral("abort 606000 off"));
    sim(QStringLiteral("abort 201004 off"));
}

void TstDcfE2E::readAndSave_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<QString>("golden");
    QTest::newRow("English") << 1 << false << "e2e_en.DCF";
    QTest::newRow("Chinese") << 0 << false << "e2e_zh.DCF";
    QTest::newRow("a refused object") << 1 << true << "e2e_refused_en.DCF";
}

void TstDcfE2E::readAndSave()
{
    QFETCH(int, language);
    QFETCH(bool, refuse);
    QFETCH(QString, golden);
    Global *g = Global::instance();
    g->m_language = language;
    // Refused: a listed object and one the generator adds (neither states a value).
    if (refuse) {
        // The refusals have to be in place before the Read button is clicked, as the pass asks for
        // each object then.
        QVERIFY(sim(QStringLiteral("abort 606000 0x06020000")));
        QVERIFY(sim(QStringLiteral("abort 201004 0x06020000")));
    }

    m_window->findChild<QAction *>(QStringLiteral("actionDCF_Converter"))->trigger();
    DCF_ConverterWidget *dcf = m_window->findChild<DCF_ConverterWidget *>();
    QVERIFY(dcf);
    QFile list(QDir(m_link.path()).filePath(QStringLiteral("e2e.cdo")));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write(kList);
    list.close();
    // The recorder hands out this name as the user's choice, so it is queued before the click that
    // opens the chooser.
    m_prompts->files << list.fileName();
    dcf->findChild<QPushButton *>(QStringLiteral("pushButtonOpenFile"))->click();
    // Taken after the load and before the pass: the comparison further down shows that the pass
    // took back its own requests.
    const QList<uint> listBefore = g->pollList(Global::ListA);
    // The header's baud rate comes from the window's own reading of 2F81h.
    QTRY_VERIFY_WITH_TIMEOUT(!dcf->header().baudrate.isEmpty(), kLong);

    dcf->findChild<QPushButton *>(QStringLiteral("pushButtonReadFromDriver"))->click();
    QVERIFY(dcf->isReading());
    QTRY_VERIFY_WITH_TIMEOUT(!dcf->isReading(), kLong);
    QCOMPARE(g->pollList(Global::ListA), listBefore);
    auto *model = qobject_cast<QStandardItemModel *>(dcf->findChild<QTableView *>()->model());
    // findItems looks in column 0, the object text; column 2 holds the value and column 3 the
    // result.
    const int refused = model->findItems(QStringLiteral("60600008")).first()->row();
    QCOMPARE(model->item(refused, 3)->text(), refuse ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));
    // 20100410 is not in kList. The generator adds it because 20100310 is listed, and its 9 is the
    // value set in initTestCase().
    const int added = model->findItems(QStringLiteral("20100410")).first()->row();
    QCOMPARE(model->item(added, 2)->text(), refuse ? QStringLiteral("Invalid_Index") : QStringLiteral("9"));
    QCOMPARE(model->item(added, 3)->text(), refuse ? QStringLiteral("FALSE") : QStringLiteral("TRUE"));

    const QString saved = QDir(m_link.path()).filePath(golden);
    m_prompts->files << saved;
    dcf->findChild<QPushButton *>(QStringLiteral("pushButtonSave"))->click();
    const QByteArray text = readFile(saved);
    QCOMPARE(StrictDcfReader::problems(text), QStringList());
    const QString goldenPath = TestWorkDir::sourceDir() + QStringLiteral("/tests/dcf/data/") + golden;
    // With this variable set the golden file is replaced by this run's output, and the comparison
    // below then reads back what was just written. The block's end closes the file first, so the
    // bytes are on disk by then.
    if (qEnvironmentVariableIsSet("VT_WRITE_GOLDEN")) {
        QFile out(goldenPath);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
    }
    QCOMPARE(QString::fromUtf8(text), QString::fromUtf8(readFile(goldenPath)));
}

QTEST_MAIN(TstDcfE2E)
#include "tst_dcf_e2e.moc"
