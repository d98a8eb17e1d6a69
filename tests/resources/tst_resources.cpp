// The compiled-in pictures and translations: every path the program uses loads,
// the translation sources keep their rules, and the built catalogues carry them.
#include <QtTest>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QSvgRenderer>
#include <QTranslator>
#include <QXmlStreamReader>

#include "tests/support/testworkdir.h"

namespace {

// One message element of a Qt translation source. readTs fills it child by child, and catalogues()
// then looks it up in the built file by context, source and comment.
struct TsMessage
{
    // Copied from the enclosing context element, since the message element itself does not name
    // it.
    QString context;
    QString source;
    QString comment; // disambiguation
    QString translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
    // Set for a message with plural forms. Its translation is then several texts joined together,
    // which cannot be compared with a single lookup.
    bool numerus = false;
};

struct TsFile
{
    QString language;
    QStringList contexts; // in file order
    QVector<TsMessage> messages;
    // Empty when the whole file was read. After a parse error the messages read up to that point
    // are still in the list, so callers check this first.
    QString error;
};

// Reads the file in one forward pass. The current context and message are kept between elements: a
// start tag fills them, and the end tag of a message stores it.
TsFile readTs(const QString &path)
{
    TsFile ts;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ts.error = QStringLiteral("cannot open ") + path;
        return ts;
    }
    QXmlStreamReader xml(&file);
    QString context;
    TsMessage message;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringRef name = xml.name();
            if (name == QLatin1String("TS")) {
                ts.language = xml.attributes().value(QLatin1String("language")).toString();
            } else if (name == QLatin1String("context")) {
                context.clear();
            } else if (name == QLatin1String("name")) {
                context = xml.readElementText();
                ts.contexts << context;
            } else if (name == QLatin1String("message")) {
                // Starts from a blank message, as the comment element is optional: without this a
                // message lacking one would keep the comment of the message before it.
                message = TsMessage();
                message.context = context;
                message.numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
            } else if (name == QLatin1String("source")) {
                // readElementText moves the reader on to the closing tag. A child element inside
                // the text is an error in this mode and ends up in ts.error.
                message.source = xml.readElementText();
            } else if (name == QLatin1String("comment")) {
                message.comment = xml.readElementText();
            } else if (name == QLatin1String("translation")) {
                // The attribute has to be taken before the text is read, because reading the text
                // leaves the reader on the end tag, which has no attributes.
                message.type = xml.attributes().value(QLatin1String("type")).toString();
                // Plural forms are joined; their placement is checked by lrelease.
                message.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            // Stored at the end tag, when source, comment and translation have been seen in
            // whatever order they came.
            ts.messages << message;
        }
    }
    // atEnd() also turns true on an error, so the loop alone does not tell a malformed file from a
    // complete one.
    if (xml.hasError())
        ts.error = path + QStringLiteral(": ") + xml.errorString();
    return ts;
}

// Looks up one text in one catalogue, without installing a translator in the application, so no
// lookup depends on a language set by another test.
QString translate(const QString &qm, const char *context, const QString &source)
{
    QTranslator translator;
    // The marker keeps a catalogue that fails to load apart from a missing message, for which
    // QTranslator returns a null string.
    if (!translator.load(qm))
        return QStringLiteral("<not loaded>");
    // The source goes in as UTF-8, so texts outside ASCII, such as the Chinese language action,
    // are found too.
    return translator.translate(context, source.toUtf8().constData());
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name and _data at its end. The
// first half covers the pictures, the second the catalogues, from loading them, through chosen
// pairs, to a full comparison with their sources.
class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void iconFiles_data();
    void iconFiles();
    void svgPictures_data();
    void svgPictures();
    void translationFilesLoad_data();
    void translationFilesLoad();
    void knownPairs_data();
    void knownPairs();
    void specialistTitleFollowsActionText();
    void catalogues_data();
    void catalogues();
};

void TestResources::pictures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");

    const QSize toolBar(48, 48);
    // The expected pixel size stands beside the path, so a picture replaced by one of another size
    // fails as well as a missing one.
    const struct { const char *path; QSize size; } cases[] = {
        {":/Pictures/RX8.png", QSize(280, 400)},
        {":/Pictures/new.png", toolBar},
        {":/Pictures/open.png", toolBar},
        {":/Pictures/save32x32.png", QSize(32, 32)},
        {":/Pictures/scope.png", toolBar},
        {":/Pictures/IO_in.png", toolBar},
        {":/Pictures/IO_out.png", toolBar},
        {":/Pictures/gray.png", toolBar},
        {":/Pictures/green.png", toolBar},
        {":/Pictures/red.png", toolBar},
        {":/Pictures/out.png", toolBar},
        {":/Pictures/info.png", toolBar},
        {":/Pictures/dictionary.png", toolBar},
        {":/Pictures/usb_blue.png", toolBar},
        {":/Pictures/in.png", toolBar},
        {":/Pictures/out2.png", toolBar},
        {":/Pictures/on.png", QSize(21, 21)},
        {":/Pictures/off.png", QSize(21, 21)},
        {":/Pictures/big_red.png", QSize(32, 32)},
        {":/Pictures/big_green.png", QSize(32, 32)},
        {":/Pictures/big_gray.png", QSize(32, 32)},
        {":/Pictures/copy.png", toolBar},
        {":/Pictures/up.png", toolBar},
        {":/Pictures/down.png", toolBar},
        {":/Pictures/up_down.png", toolBar},
        {":/Pictures/VorinQRCode.png", QSize(264, 264)},
        {":/icons/update.png", QSize(96, 96)},
    };
    // The path doubles as the row name, so a failure report tells which picture it was.
    for (const auto &c : cases)
        QTest::newRow(c.path) << QString::fromLatin1(c.path) << c.size;
}

void TestResources::pictures()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    const QPixmap pixmap(path);
    QVERIFY2(!pixmap.isNull(), qPrintable(path));
    QCOMPARE(pixmap.size(), size);
    QVERIFY(!QIcon(path).isNull());
}

void TestResources::iconFiles_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {":/Pictures/rezadidiv.ico", ":/Pictures/S_on.ico", ":/Pictures/S_off.ico",
                             ":/Pictures/help.ico", ":/Pictures/ptup.ico", ":/Pictures/ptdown.ico"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

// Icon files hold the three usual sizes, so small and large uses stay sharp.
void TestResources::iconFiles()
{
    QFETCH(QString, path);

    QImageReader reader(path);
    // Qt reads ico files through an image format plugin. An empty format here means that the
    // picture or the plugin is missing.
    QCOMPARE(reader.format(), QByteArray("ico"));
    QCOMPARE(reader.imageCount(), 3);
    // Together with the count of three, comparing the set shows that each size occurs exactly
    // once: 16, 16 and 48 would also be three images, but leave a set of two.
    QSet<int> widths;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        // The images are square, so the width alone stands for the size.
        QCOMPARE(image.width(), image.height());
        widths.insert(image.width());
    }
    QCOMPARE(widths, (QSet<int>{16, 32, 48}));

    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(16, 16).isNull());
}

void TestResources::svgPictures_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {":/Pictures/settings.svg", ":/Pictures/EyeOff.svg", ":/Pictures/EyeOn.svg"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestResources::svgPictures()
{
    QFETCH(QString, path);

    QSvgRenderer renderer(path);
    QVERIFY2(renderer.isValid(), qPrintable(path));
    QVERIFY(!renderer.defaultSize().isEmpty());

    // The program uses them as button and action icons.
    const QPixmap pixmap = QIcon(path).pixmap(23, 23);
    QVERIFY(!pixmap.isNull());
    // QIcon may return a smaller pixmap than asked for when it holds only smaller bitmaps. A
    // vector picture is drawn at the requested size, so the match is exact.
    QCOMPARE(pixmap.size(), QSize(23, 23));
}

void TestResources::translationFilesLoad_data()
{
    QTest::addColumn<QString>("path");
    for (const char *path : {":/VorinTune3_CN.qm", ":/VorinTune3_EN.qm", ":/widgets_zh_cn.qm",
                             ":/widgets_zh_en.qm", ":/qt_zh_CN.qm", ":/qt_zh_EN.qm"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestResources::translationFilesLoad()
{
    QFETCH(QString, path);

    QTranslator translator;
    QVERIFY2(translator.load(path), qPrintable(path));
    // A catalogue file can load and still hold no messages.
    QVERIFY(!translator.isEmpty());
}

// Hand-picked texts with their expected results, independent of the translation sources. Several
// rows guard details that are easily lost in editing: a doubled ampersand, a trailing space,
// markup and numbered place markers.
void TestResources::knownPairs_data()
{
    QTest::addColumn<QString>("qm");
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");

    const QString cn = QStringLiteral(":/VorinTune3_CN.qm");
    const QString en = QStringLiteral(":/VorinTune3_EN.qm");
    QTest::newRow("cn language action") << cn << "MainWindow" << QStringLiteral("中文") << QStringLiteral("中文");
    QTest::newRow("cn scope action") << cn << "MainWindow" << "Scope" << QStringLiteral("示波器");
    // In menu and button texts a single ampersand marks a shortcut key and a doubled one shows as
    // one ampersand, so the translation has to keep both.
    QTest::newRow("cn ampersand kept") << cn << "MainWindow" << "(F003)DI DO && Operation Mode Setting"
                                       << QStringLiteral("(F003)DI DO && 运行模式设置");
    QTest::newRow("cn trailing space kept") << cn << "MainWindow" << "About " << QStringLiteral("关于 ");
    QTest::newRow("cn link state") << cn << "Global" << "<font color='red'> Offline </font>"
                                   << QStringLiteral("<font color='red'> 离线 </font>");
    QTest::newRow("cn position name") << cn << "Global" << "Pos_Actual" << QStringLiteral("实际位置");
    QTest::newRow("cn value out of range") << cn << "Global"
                                           << "%1: %2 %3 is out of range. The object takes %4 to %5 %3."
                                           << QStringLiteral("%1：%2 %3 超出范围。该对象的取值范围为 %4 到 %5 %3。");
    QTest::newRow("cn table refusal title") << cn << "SpecialistTable" << "Warning" << QStringLiteral("警告");
    QTest::newRow("cn open failure") << cn << "CommDialog" << "Serial open failed!" << QStringLiteral("串口打开失败！");
    QTest::newRow("en dialog title") << en << "CommDialog" << "Dialog" << "Select";
    QTest::newRow("en password dialog") << en << "SwitchModePasswordDialog" << "Dialog" << "Select";
    QTest::newRow("en scope help") << en << "ScopeWidget" << "Help" << "Help";
    // The English catalogue does not hold this text. The lookup gives a null string, equal to the
    // empty one expected here, and tr() then shows the source text itself.
    QTest::newRow("en source text stays") << en << "MainWindow" << "Scope" << QString();
    QTest::newRow("qt cn cancel") << ":/qt_zh_CN.qm" << "QPlatformTheme" << "Cancel" << QStringLiteral("取消");
    QTest::newRow("qt en cancel") << ":/qt_zh_EN.qm" << "QPlatformTheme" << "Cancel" << "Cancel";
    QTest::newRow("widgets cn copy") << ":/widgets_zh_cn.qm" << "QLineEdit" << "&Copy" << QStringLiteral("复制(&C)");
}

void TestResources::knownPairs()
{
    QFETCH(QString, qm);
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, expected);

    QCOMPARE(translate(qm, context.toLatin1().constData(), source), expected);
}

// The main window compares a specialist window's title, built from the action text,
// with the translated fixed title; both must agree in every language.
void TestResources::specialistTitleFollowsActionText()
{
    const QString cn = QStringLiteral(":/VorinTune3_CN.qm");
    // The translated action text takes the place of %1. Changing the wording or spacing of just
    // one of the three messages makes the two titles differ.
    const QString built = translate(cn, "MainWindow", QStringLiteral("%1 Specialist"))
                              .arg(translate(cn, "MainWindow", QStringLiteral("Basic Operation")));
    QCOMPARE(built, translate(cn, "MainWindow", QStringLiteral("Basic Operation Specialist")));
}

void TestResources::catalogues_data()
{
    QTest::addColumn<QString>("ts");
    QTest::addColumn<QString>("qm");
    QTest::addColumn<int>("messages"); // -1: not fixed

    QTest::newRow("VorinTune3_CN") << "VorinTune3_CN.ts" << ":/VorinTune3_CN.qm" << -1;
    QTest::newRow("VorinTune3_EN") << "VorinTune3_EN.ts" << ":/VorinTune3_EN.qm" << 2;
    // A fixed count makes a message added to or dropped from this source show up as a failure.
    QTest::newRow("qt_zh_CN") << "qt_zh_CN.ts" << ":/qt_zh_CN.qm" << 33;
    QTest::newRow("qt_zh_EN") << "qt_zh_EN.ts" << ":/qt_zh_EN.qm" << 33;
    QTest::newRow("widgets_zh_cn") << "widgets_zh_cn.ts" << ":/widgets_zh_cn.qm" << 15;
    QTest::newRow("widgets_zh_en") << "widgets_zh_en.ts" << ":/widgets_zh_en.qm" << 1;
}

// Rules of the translation sources, and every message reaching the built file.
void TestResources::catalogues()
{
    QFETCH(QString, ts);
    QFETCH(QString, qm);
    QFETCH(int, messages);

    // The source is read from the source tree, while the built catalogue comes from the resources
    // compiled into the test.
    const TsFile file = readTs(TestWorkDir::sourceDir() + QStringLiteral("/resources/translations/") + ts);
    QVERIFY2(file.error.isEmpty(), qPrintable(file.error));
    // With no messages the loop below would check nothing and pass.
    QVERIFY(!file.messages.isEmpty());
    if (messages >= 0)
        QCOMPARE(file.messages.size(), messages);

    // One block per context, in name order.
    QStringList sorted = file.contexts;
    // QString sorts by character code, so upper case letters come before lower case ones.
    std::sort(sorted.begin(), sorted.end());
    QCOMPARE(file.contexts, sorted);
    // Two blocks of the same name next to each other are still in sorted order. The set drops the
    // repeat, so its size gives them away.
    QCOMPARE(QSet<QString>(file.contexts.begin(), file.contexts.end()).size(), file.contexts.size());

    const bool chinese = file.language.startsWith(QLatin1String("zh"));
    QTranslator translator;
    QVERIFY(translator.load(qm));
    QSet<QString> seen;
    for (const TsMessage &m : file.messages) {
        // The comment belongs to the key: the same source text may occur twice in a context when
        // the comments differ. The key also names the message in the failures below.
        const QString where = m.context + QStringLiteral(" / ") + m.source + QStringLiteral(" / ") + m.comment;
        QVERIFY2(!seen.contains(where), qPrintable(QStringLiteral("twice: ") + where));
        seen.insert(where);
        QVERIFY2(m.type.isEmpty(), qPrintable(QStringLiteral("not finished: ") + where));
        QVERIFY2(!m.translation.isEmpty(), qPrintable(QStringLiteral("empty: ") + where));
        // Plural messages leave here, after the checks for repeats, state and empty text. With
        // their forms joined, a marker used once in the source could count twice, and the lookup
        // below would not return the joined text.
        if (m.numerus)
            continue;
        // Place markers and doubled ampersands survive the translation.
        for (const QString &marker : {QStringLiteral("%1"), QStringLiteral("%2"), QStringLiteral("&&")})
            QVERIFY2(m.source.count(marker) == m.translation.count(marker), qPrintable(where));
        // Pages compare message titles with the translated "Warning".
        if (chinese && m.source == QLatin1String("Warning"))
            QCOMPARE(m.translation, QStringLiteral("警告"));
        // The comment goes into the lookup too, as it may be all that separates two messages with
        // the same source. Without one, a null pointer is passed.
        const QByteArray comment = m.comment.toUtf8();
        // The built file must return exactly the text of the source, so a catalogue not rebuilt
        // after a change of wording fails here.
        QCOMPARE(translator.translate(m.context.toUtf8().constData(), m.source.toUtf8().constData(),
                                      m.comment.isEmpty() ? nullptr : comment.constData()),
                 m.translation);
    }
}

// QPixmap and QIcon need a GUI application object, which this macro creates before the slots run.
QTEST_MAIN(TestResources)
#include "tst_resources.moc"
