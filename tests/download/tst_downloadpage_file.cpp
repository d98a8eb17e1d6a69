// The firmware file: what is read of it (header display, image, kind) from real files, the
// remembered path at start, the Load File dialog (its start folder, a cancel, a new file
// that cannot be read) and the dialog's filter in any letter case.
#include "comm/canopenprotocol.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "download/candownloadwidget.h"
#include "download/firmwarefile.h"
#include "download/rs232_downloadwidget.h"
#include "download/rs485downloadwidget.h"
#include "tests/download/downloadpagetestutil.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QFileDialog>
#include <QListView>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

using namespace DownloadPageTest;

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kPathKey = QStringLiteral("/Firmware/firmwareFilePath");

DownloadPage *makePage(int family)
{
    switch (family) {
    case DownloadPage::CanFamily:
        return new CANDownloadWidget;
    case DownloadPage::Rs485Family:
        return new RS485DownloadWidget;
    default:
        return new RS232_DownloadWidget;
    }
}

void addFamilies()
{
    QTest::addColumn<int>("family");
    QTest::newRow("CAN") << int(DownloadPage::CanFamily);
    QTest::newRow("RS485") << int(DownloadPage::Rs485Family);
    QTest::newRow("RS232") << int(DownloadPage::Rs232Family);
}

} // namespace

class TstDownloadPageFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void read_data();
    void read();
    void rememberedFile_data();
    void rememberedFile();
    void chosenFile_data();
    void chosenFile();
    void cancelKeepsPath();
    void unreadableChoiceEmptiesEngine_data();
    void unreadableChoiceEmptiesEngine();
    void rereadFailureKeepsImage();
    void dialogListsAnyCase();

private:
    std::unique_ptr<TestWorkDir> m_work;
};

void TstDownloadPageFile::initTestCase()
{
    m_work.reset(new TestWorkDir);
    QVERIFY(m_work->isValid());
    RS232Protocol::instance();
    CANopenProtocol::instance();
}

void TstDownloadPageFile::init()
{
    MyIniFile::writeValue(kSysIni, kPathKey, QString());
    Global *g = Global::instance();
    g->m_connectionState = Closed;
    g->m_protocolMode = FormulaMode;
    for (ProtocolEngine *e : {static_cast<ProtocolEngine *>(RS232Protocol::instance()),
                              static_cast<ProtocolEngine *>(CANopenProtocol::instance())})
        e->setFirmware(QByteArray(), QString());
}

void TstDownloadPageFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<QString>("kind");
    // The third field carries the line end, so the display breaks inside it.
    QTest::newRow("three fields") << header() + "AbC9\n"
                                  << QStringLiteral("VT100 is vt100 firmware. V3_0_0\n. \nCRC: A1B2C3D4")
                                  << QByteArray("abc9\n") << QStringLiteral("vt100");
    QTest::newRow("five fields, no kind")
        << QByteArray("Drive.ff00.V2.x.y\nIMG\n") << QStringLiteral("Drive. V2. \nCRC: FF00") << QByteArray("img\n")
        << QString();
    QTest::newRow("two fields") << QByteArray("this is RX8 firmware.ab\nIMG\n")
                                << QStringLiteral("this is RX8 firmware.ab\n") << QByteArray("img\n")
                                << QStringLiteral("RX8");
    QTest::newRow("NUL in line 1") << QByteArray("x is RX8 firmware.cd.V1\0is other firmware.ef.V9\nIMG\n", 52)
                                   << QStringLiteral("x is RX8 firmware. V1. \nCRC: CD") << QByteArray("img\n")
                                   << QStringLiteral("RX8");
    QTest::newRow("CRLF") << QByteArray("A.b.C\r\nIMG\r\n") << QStringLiteral("A. C\n. \nCRC: B") << QByteArray("img\n")
                          << QString();
    QTest::newRow("one line only") << QByteArray("A.b.C\n") << QStringLiteral("A. C\n. \nCRC: B") << QByteArray()
                                   << QString();
    QTest::newRow("blank line 2") << QByteArray("A.b.C\n  \nIMG\n") << QStringLiteral("A. C\n. \nCRC: B")
                                  << QByteArray("  \n") << QString();
    QTest::newRow("image without line end")
        << QByteArray("A\nXyZ") << QStringLiteral("A\n") << QByteArray("xyz") << QString();
    QTest::newRow("Latin-1 capitals") << QByteArray("A\n\xC4\xD6Q\xD7\n") << QStringLiteral("A\n")
                                      << QByteArray("\xE4\xF6q\xD7\n") << QString();
}

void TstDownloadPageFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, display);
    QFETCH(QByteArray, image);
    QFETCH(QString, kind);
    const QString path = m_work->filePath(QStringLiteral("case.vorin"));
    QVERIFY(writeFile(path, bytes));
    const FirmwareFile f = FirmwareFiles::read(path);
    QVERIFY(f.readable);
    QCOMPARE(f.display, display);
    QCOMPARE(f.image, image);
    QCOMPARE(f.kind, kind);
    QCOMPARE(FirmwareFiles::isBlankImage(f.image), image.trimmed().isEmpty());
}

void TstDownloadPageFile::rememberedFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("loads");
    QTest::newRow("capital extension") << QStringLiteral("fw.VORIN") << true << true;
    QTest::newRow("mixed case") << QStringLiteral("fw.VoRiN") << true << true;
    QTest::newRow("other extension") << QStringLiteral("fw.txt") << true << false;
    QTest::newRow("missing file") << QStringLiteral("gone.vorin") << false << false;
    QTest::newRow("folder") << QStringLiteral("dir.vorin") << false << false;
}

// A remembered firmware file loads when the page is built; anything else leaves Download
// disabled and the dialog starting at what is left of it: the file or folder, else its
// folder.
void TstDownloadPageFile::rememberedFile()
{
    QFETCH(QString, name);
    QFETCH(bool, create);
    QFETCH(bool, loads);
    const QString path = m_work->filePath(name);
    if (create)
        QVERIFY(writeFile(path, firmwareText(40)));
    if (name.startsWith(QLatin1String("dir")))
        QVERIFY(QDir().mkpath(path));
    MyIniFile::writeValue(kSysIni, kPathKey, path);
    PromptRecorder prompts;
    std::unique_ptr<DownloadPage> page(new CANDownloadWidget);
    QCOMPARE(downloadButton(page.get())->isEnabled(), loads);
    if (loads) {
        QCOMPARE(pathBox(page.get())->toPlainText(), path);
        QCOMPARE(log(page.get())->toPlainText(), QStringLiteral("VT100 is vt100 firmware. V3_0_0\n. \nCRC: A1B2C3D4"));
        QCOMPARE(engineImage(page->engine()), firmwareText(40).mid(header().size()).toLower());
        QCOMPARE(engineKind(page->engine()), QStringLiteral("vt100"));
        return;
    }
    QVERIFY(pathBox(page.get())->toPlainText().isEmpty());
    QVERIFY(engineImage(page->engine()).isEmpty());
    loadButton(page.get())->click();
    QCOMPARE(prompts.fileDialogs.size(), 1);
    QCOMPARE(prompts.fileDialogs.first().dir, create || QFileInfo(path).isDir() ? path : m_work->path());
    QCOMPARE(MyIniFile::readValue(kSysIni, kPathKey), path);
}

void TstDownloadPageFile::chosenFile_data() { addFamilies(); }

// Load File: the chosen file is remembered, shown and handed to the page's engine.
void TstDownloadPageFile::chosenFile()
{
    QFETCH(int, family);
    const QString path = m_work->filePath(QStringLiteral("chosen.vorin"));
    QVERIFY(writeFile(path, firmwareText(30)));
    PromptRecorder prompts;
    std::unique_ptr<DownloadPage> page(makePage(family));
    QVERIFY(!downloadButton(page.get())->isEnabled());
    prompts.files << path;
    QTest::mouseClick(loadButton(page.get()), Qt::LeftButton);
    QCOMPARE(prompts.fileDialogs.size(), 1);
    QCOMPARE(prompts.fileDialogs.first().caption, QStringLiteral("Select Vorin File"));
    // Nothing remembered: the desktop, else the home folder (a folder, not a file name).
    QCOMPARE(prompts.fileDialogs.first().dir, AppPaths::dialogStart(QString()));
    QVERIFY(QFileInfo(prompts.fileDialogs.first().dir).isDir());
    QCOMPARE(prompts.fileDialogs.first().filter, QStringLiteral("Vorin Files(*.Vorin)"));
    QCOMPARE(MyIniFile::readValue(kSysIni, kPathKey), path);
    QCOMPARE(pathBox(page.get())->toPlainText(), path);
    QVERIFY(downloadButton(page.get())->isEnabled());
    QCOMPARE(log(page.get())->toPlainText(), QStringLiteral("VT100 is vt100 firmware. V3_0_0\n. \nCRC: A1B2C3D4"));
    QCOMPARE(engineImage(page->engine()), firmwareText(30).mid(header().size()).toLower());
    QCOMPARE(engineKind(page->engine()), QStringLiteral("vt100"));
    QVERIFY(prompts.messages.isEmpty());

    // A header that names no kind leaves none from the file before.
    const QString other = m_work->filePath(QStringLiteral("nokind.vorin"));
    QVERIFY(writeFile(other, QByteArray("Drive.ff.V1\nABC\n")));
    prompts.files << other;
    loadButton(page.get())->click();
    QCOMPARE(engineImage(page->engine()), QByteArray("abc\n"));
    QCOMPARE(engineKind(page->engine()), QString());
}

// A cancelled dialog keeps the path in the page and in the INI file.
void TstDownloadPageFile::cancelKeepsPath()
{
    const QString path = m_work->filePath(QStringLiteral("kept.vorin"));
    QVERIFY(writeFile(path, firmwareText(20)));
    MyIniFile::writeValue(kSysIni, kPathKey, path);
    PromptRecorder prompts;
    RS485DownloadWidget page;
    loadButton(&page)->click(); // cancelled
    QCOMPARE(page.filePath(), path);
    QCOMPARE(MyIniFile::readValue(kSysIni, kPathKey), path);
    QCOMPARE(engineImage(page.engine()), firmwareText(20).mid(header().size()).toLower());
    loadButton(&page)->click();
    QCOMPARE(prompts.fileDialogs.size(), 2);
    QCOMPARE(prompts.fileDialogs.at(1).dir, path);
}

void TstDownloadPageFile::unreadableChoiceEmptiesEngine_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<bool>("tooLarge");
    const QVector<QPair<const char *, int>> families{{"CAN", int(DownloadPage::CanFamily)},
                                                     {"RS485", int(DownloadPage::Rs485Family)},
                                                     {"RS232", int(DownloadPage::Rs232Family)}};
    for (const auto &family : families) {
        QTest::addRow("%s, missing", family.first) << family.second << false;
        QTest::addRow("%s, too large", family.first) << family.second << true;
    }
}

// A newly chosen file that cannot be read, or is too large to be read, empties the engine:
// what is shown is never another firmware than the one that would be flashed; Download
// then refuses. The file is not remembered: the next dialog starts at the last good one.
void TstDownloadPageFile::unreadableChoiceEmptiesEngine()
{
    QFETCH(int, family);
    QFETCH(bool, tooLarge);
    const QString good = m_work->filePath(QStringLiteral("good.vorin"));
    QVERIFY(writeFile(good, firmwareText(RS232Protocol::kBootBlockSize)));
    MyIniFile::writeValue(kSysIni, kPathKey, good);
    PromptRecorder prompts;
    std::unique_ptr<DownloadPage> page(makePage(family));
    QVERIFY(!engineImage(page->engine()).isEmpty());
    QString refused = m_work->filePath(QStringLiteral("nowhere/missing.vorin"));
    if (tooLarge) {
        // A firmware file's header and a size past the bound (sparse: nothing is written).
        refused = m_work->filePath(QStringLiteral("huge.vorin"));
        QVERIFY(writeFile(refused, firmwareText(40)));
        QVERIFY(QFile::resize(refused, FirmwareFiles::kMaxFileBytes + 1));
    }
    prompts.files << refused;
    loadButton(page.get())->click();
    QVERIFY(engineImage(page->engine()).isEmpty());
    QVERIFY(engineKind(page->engine()).isEmpty());
    QVERIFY2(log(page.get())->toPlainText().endsWith(QStringLiteral("Cannot open the firmware file %1!").arg(refused)),
             qPrintable(log(page.get())->toPlainText()));
    QCOMPARE(MyIniFile::readValue(kSysIni, kPathKey), good);
    loadButton(page.get())->click(); // cancelled
    QCOMPARE(prompts.fileDialogs.size(), 2);
    QCOMPARE(prompts.fileDialogs.at(1).dir, good);
    downloadButton(page.get())->click();
    QCOMPARE(prompts.texts(), QStringList{QStringLiteral("You should load firmware first!")});
    QCOMPARE(downloadButton(page.get())->text(), QStringLiteral("Download"));
    QCOMPARE(Global::instance()->m_protocolMode.load(), int(FormulaMode));
}

// The start reads the file again; when it has become unreadable the image of the last load
// stays and is what the download sends.
void TstDownloadPageFile::rereadFailureKeepsImage()
{
    const QString path = m_work->filePath(QStringLiteral("vanishing.vorin"));
    QVERIFY(writeFile(path, firmwareText(50)));
    MyIniFile::writeValue(kSysIni, kPathKey, path);
    PromptRecorder prompts;
    RS485DownloadWidget page;
    const QString shown = log(&page)->toPlainText();
    QVERIFY(QFile::remove(path));
    downloadButton(&page)->click(); // the link is closed: the download waits for it
    QCOMPARE(engineImage(page.engine()), firmwareText(50).mid(header().size()).toLower());
    QCOMPARE(log(&page)->toPlainText(), shown);
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Stop"));
    downloadButton(&page)->click();
    QCOMPARE(downloadButton(&page)->text(), QStringLiteral("Download"));
}

// The real dialog lists firmware files whatever the case of their extension.
void TstDownloadPageFile::dialogListsAnyCase()
{
    const QString folder = m_work->filePath(QStringLiteral("listing"));
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"a.vorin", "b.VORIN", "c.Vorin", "d.txt"})
        QVERIFY(writeFile(folder + QLatin1Char('/') + QLatin1String(name), firmwareText(10)));
    MyIniFile::writeValue(kSysIni, kPathKey, folder + QStringLiteral("/a.vorin"));
    CANDownloadWidget page;
    QStringList listed;
    QString filterShown;
    QTimer::singleShot(0, [&] {
        // The dialog fills its list in the background: wait for it, then look.
        QElapsedTimer clock;
        clock.start();
        QFileDialog *dialog = nullptr;
        while (clock.elapsed() < 10000) {
            dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QListView *view = dialog ? dialog->findChild<QListView *>(QStringLiteral("listView")) : nullptr;
            if (view && view->model()->rowCount(view->rootIndex()) >= 3) {
                for (int i = 0; i < view->model()->rowCount(view->rootIndex()); ++i)
                    listed << view->model()->index(i, 0, view->rootIndex()).data().toString();
                break;
            }
            QTest::qWait(20);
        }
        if (dialog) {
            filterShown = dialog->selectedNameFilter();
            dialog->reject();
        }
    });
    loadButton(&page)->click();
    listed.sort();
    QCOMPARE(listed, (QStringList{QStringLiteral("a.vorin"), QStringLiteral("b.VORIN"), QStringLiteral("c.Vorin")}));
    QCOMPARE(filterShown, QStringLiteral("Vorin Files(*.Vorin)"));
}

QTEST_MAIN(TstDownloadPageFile)
#include "tst_downloadpage_file.moc"
