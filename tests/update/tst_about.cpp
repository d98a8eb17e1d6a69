// The About page and the change-log dialog: versions from the change-log folder, the
// pictures, the links.
#include "core/global.h"
#include "core/productinfo.h"
#include "tests/support/testworkdir.h"
#include "tests/update/updatetestutil.h"
#include "update/aboutwidget.h"
#include "update/changelogdialog.h"

#include <QComboBox>
#include <QLabel>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// Writes below the current folder, which init() has pointed at a fresh temporary one. A failing
// QVERIFY returns from this helper only; the calling test goes on, marked as failed.
void writeLog(const QString &name, const QByteArray &text = "# Log")
{
    QDir().mkpath(QStringLiteral("changelog"));
    QFile f(QStringLiteral("changelog/") + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

// The names of the pictures the browser's document shows, as rewritten for loading.
QStringList imageNames(QTextBrowser *browser)
{
    QStringList names;
    // A picture sits in the text as a fragment with an image format, so every block is walked
    // fragment by fragment.
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
        }
    }
    return names;
}

// The resource may be held as an image or as a pixmap, so the second is tried when the first gives
// nothing. A null result means the picture did not load.
QImage loadedImage(QTextBrowser *browser, const QString &name)
{
    const QVariant loaded = browser->document()->resource(QTextDocument::ImageResource, QUrl(name));
    const QImage image = loaded.value<QImage>();
    return image.isNull() ? loaded.value<QPixmap>().toImage() : image;
}

} // namespace

// Each test writes the change logs it needs, creates the widgets and reads them back through
// findChild. That looks children up by object name and returns null for an unknown one, so
// renaming a child in the widgets breaks these tests.
class TestAbout : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<TestWorkDir> m_work;
    std::unique_ptr<UpdateDesktopRecorder> m_desktop;

    // The label holds rich text with a link; passing it through a document drops the markup and
    // leaves the version as the user reads it.
    static QString versionShown(AboutWidget &about)
    {
        QTextDocument doc;
        doc.setHtml(about.findChild<QLabel *>(QStringLiteral("labelVersion"))->text());
        return doc.toPlainText();
    }

private slots:
    // Qt Test runs this before every test function and every data row, so logs written for one row
    // are gone in the next.
    void init()
    {
        m_work = std::make_unique<TestWorkDir>(false);
        QVERIFY(m_work->isValid());
        m_desktop = std::make_unique<UpdateDesktopRecorder>();
    }
    void cleanup()
    {
        m_desktop.reset();
        m_work.reset();
    }

    void newestVersion_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("listed");
        // Parts compare as numbers: 1.10 comes after 1.9, where plain text order would put it
        // before.
        QTest::newRow("1.9 and 1.10") << QStringList{"1.9.md", "1.10.md", "2.0.md"} << "2.0"
                                      << QStringList{"1.9", "1.10", "2.0"};
        QTest::newRow("2.0 and 2.0.1") << QStringList{"2.0.1.md", "2.0.md"} << "2.0.1" << QStringList{"2.0", "2.0.1"};
        // With equal numbers the longer name counts as newer, so the trailing zero decides here.
        QTest::newRow("3.1 and 3.1.0") << QStringList{"3.1.0.md", "3.1.md"} << "3.1.0" << QStringList{"3.1", "3.1.0"};
        // A name without a number sorts before any version, so it is listed but not shown as the
        // newest.
        QTest::newRow("a name without a number") << QStringList{"x.md", "1.0.md"} << "1.0" << QStringList{"x", "1.0"};
        QTest::newRow("notes only") << QStringList{"notes.md"} << "notes" << QStringList{"notes"};
        // With no files writeLog() is never called, so the changelog folder does not exist at all.
        QTest::newRow("no folder") << QStringList{} << "" << QStringList{};
    }
    void newestVersion()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, shown);
        QFETCH(QStringList, listed);
        // Each log's heading is its own file name, so the text in the browser tells which file was
        // loaded.
        for (const QString &f : files)
            writeLog(f, "# " + f.toUtf8());
        AboutWidget about;
        about.show();
        QCOMPARE(versionShown(about), shown);

        ChangeLogDialog dialog;
        QComboBox *combo = dialog.findChild<QComboBox *>(QStringLiteral("comboBoxVersion"));
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        QCOMPARE(items, listed);
        // The dialog opens on the newest entry, which is the last one listed.
        QCOMPARE(combo->currentText(), listed.isEmpty() ? QString() : listed.last());
        if (!listed.isEmpty())
            QCOMPARE(dialog.findChild<QTextBrowser *>()->toPlainText(), listed.last() + QStringLiteral(".md"));
    }

    void rescansAtEveryShowNotOnLanguageChange()
    {
        writeLog(QStringLiteral("3.0.0.md"));
        AboutWidget about;
        about.show();
        QCOMPARE(versionShown(about), QStringLiteral("3.0.0"));
        writeLog(QStringLiteral("3.0.1.md"));
        // The page is still visible with 3.0.1 already on disk, so an unchanged label shows that a
        // language change does not scan the folder.
        about.changeLanguage();
        QCOMPARE(versionShown(about), QStringLiteral("3.0.0"));
        // Showing a visible widget again delivers no show event, so it has to be hidden first.
        about.hide();
        about.show();
        QCOMPARE(versionShown(about), QStringLiteral("3.0.1"));
    }

    void versionLinkOpensTheChangeLogNeverTheBrowser()
    {
        writeLog(QStringLiteral("3.0.0.md"));
        AboutWidget about;
        about.show();
        bool sawDialog = false;
        // Queued before the link is activated, because the modal dialog blocks that call. The
        // timer fires inside the dialog's own event loop, and reject() ends the loop so that the
        // test can go on.
        QTimer::singleShot(0, this, [&sawDialog] {
            if (auto *dialog = qobject_cast<ChangeLogDialog *>(QApplication::activeModalWidget())) {
                sawDialog = true;
                dialog->reject();
            }
        });
        emit about.findChild<QLabel *>(QStringLiteral("labelVersion"))->linkActivated(QStringLiteral("#"));
        QVERIFY(sawDialog);
        QVERIFY(m_desktop->urls.isEmpty());
    }

    void outsideLinksGoToTheDesktop()
    {
        AboutWidget about;
        const QStringList names{"labelVersionDriver", "label_moreProducts", "label_latestSoftware", "label_5"};
        for (const QString &name : names) {
            QLabel *label = about.findChild<QLabel *>(name);
            QVERIFY(label->text().contains(QStringLiteral("text-decoration: underline; color:#0000ff;")));
            // Six is the length of href=" so the address starts right after the quote. In <a
            // href="u"> the match is at 3, the address at 9 and the closing quote at 10, which
            // gives one character.
            const int at = label->text().indexOf(QStringLiteral("href=\"")) + 6;
            const QString href = label->text().mid(at, label->text().indexOf(QLatin1Char('"'), at) - at);
            emit label->linkActivated(href);
        }
        // The order of the addresses follows the order of the names above.
        QCOMPARE(m_desktop->urls,
                 (QList<QUrl>{QUrl(ProductInfo::driverShareUrl()), QUrl(ProductInfo::homePageUrl()),
                              QUrl(ProductInfo::softwareDownloadUrl()), QUrl(ProductInfo::lgplUrl())}));
    }

    void chineseTexts()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/VorinTune3_CN.qm")));
        QCoreApplication::installTranslator(&translator);
        Global::instance()->m_language = 0;
        AboutWidget about;
        about.changeLanguage();
        ChangeLogDialog log;
        // Translator and language are put back before the checks, since a failing QCOMPARE returns
        // at once and would leave later tests in Chinese. The widgets keep the texts they have
        // already taken.
        QCoreApplication::removeTranslator(&translator);
        Global::instance()->m_language = 1;
        QCOMPARE(about.findChild<QLabel *>(QStringLiteral("label_4"))->text(),
                 QStringLiteral("版权所有：") + ProductInfo::companyNameChinese());
        QVERIFY(about.findChild<QLabel *>(QStringLiteral("labelVersionDriver"))->text().contains(QStringLiteral(">驱动<")));
        QCOMPARE(log.windowTitle(), QStringLiteral("更新记录"));
    }

    // The change log installed with the program shows its picture, and the picture's
    // parameter-table panel shows a table, not an empty frame.
    void shippedChangeLogShowsItsPicture()
    {
        // init() leaves the folder empty, so the installed logs are copied in. The copy fails when
        // the program folder has no changelog.
        QVERIFY(TestWorkDir::copyRecursively(TestWorkDir::binDir() + QStringLiteral("/changelog"),
                                             QStringLiteral("changelog")));
        ChangeLogDialog dialog;
        QTextBrowser *browser = dialog.findChild<QTextBrowser *>();
        const QStringList names = imageNames(browser);
        QCOMPARE(names.size(), 1);
        const QImage picture = loadedImage(browser, names.first());
        QVERIFY2(!picture.isNull(), qPrintable(names.first()));
        QCOMPARE(picture.size(), QSize(480, 220));
        // Inside the left panel, below its title.
        QSet<QRgb> colours;
        // Samples x 24 to 221 and y 75 to 199. A plain background with lines of a single colour
        // gives two colours, which is not enough to pass.
        for (int y = 75; y < 200; ++y) {
            for (int x = 24; x < 222; ++x)
                colours.insert(picture.pixel(x, y));
        }
        QVERIFY2(colours.size() > 2, qPrintable(QString::number(colours.size())));
    }

    void picturesShowFromAFolderWithBlanksAndLetters()
    {
        // The working folder itself has a blank and a non-ASCII letter.
        const QString odd = QStringLiteral("a folder ü");
        QVERIFY(QDir().mkpath(odd));
        // Relative paths now resolve in the odd folder; cleanup() still returns to the folder that
        // was current before init().
        QVERIFY(QDir::setCurrent(odd));
        QDir().mkpath(QStringLiteral("changelog/photo"));
        QImage picture(8, 6, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(QStringLiteral("changelog/photo/a.png")));
        // The Chinese text checks that the file is read as UTF-8, and the picture is referenced
        // relative to the changelog folder.
        writeLog(QStringLiteral("1.0.md"), "# 版本 1.0\n\n中文说明\n\n![shot](./photo/a.png)\n\n`./photo/`\n");
        ChangeLogDialog dialog;
        QTextBrowser *browser = dialog.findChild<QTextBrowser *>();
        QVERIFY(browser->toPlainText().contains(QStringLiteral("中文说明")));
        // The image reference was rewritten to an absolute address and loads.
        const QString imageName = imageNames(browser).value(0);
        QVERIFY2(!imageName.contains(QStringLiteral("./photo/")), qPrintable(imageName));
        QVERIFY2(!loadedImage(browser, imageName).isNull(), qPrintable(imageName));
        // Web links open through the desktop.
        emit browser->anchorClicked(QUrl(QStringLiteral("https://www.example.com/x")));
        QCOMPARE(m_desktop->urls, QList<QUrl>{QUrl(QStringLiteral("https://www.example.com/x"))});
    }
};

// Supplies the application object, which must exist before any widget is created.
QTEST_MAIN(TestAbout)
#include "tst_about.moc"
