// The scope window's form: every widget the window drives, by name and class, its texts,
// tool tips, items and icons, and its Chinese texts.
#include "scope/scopeplotwidget.h"
#include "tests/support/testworkdir.h"
#include "ui_scopewidget.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {

// Object name -> class, as the scope window finds them.
QList<QPair<QString, QString>> formObjects()
{
    // Each pair becomes one row of objects(), which compares the class name exactly. A promoted
    // widget therefore stands under its own class, such as lineEditSamples under MyLineEdit and
    // not QLineEdit. A widget renamed or promoted to another class in the form needs its pair
    // changed here.
    QList<QPair<QString, QString>> objects = {
        {"customplotWidget", "ScopePlotWidget"},
        {"scopeInfoWidget", "QWidget"},
        {"widgetX", "QWidget"},
        {"widget", "QWidget"},
        {"channelSettingWidget", "QWidget"},
        {"widget_28", "QWidget"},
        {"widgetHead", "QWidget"},
        {"widget_3", "QWidget"},
        {"widgetCH", "QWidget"},
        {"widgetDriverSetting", "QWidget"},
        {"widget_26", "QWidget"},
        {"widget_27", "QWidget"},
        {"labelX1", "QLabel"},
        {"labelX2", "QLabel"},
        {"label_dX", "QLabel"},
        {"label_1_dX", "QLabel"},
        {"labelValueX1", "QLabel"},
        {"labelValueX2", "QLabel"},
        {"labelValue_dX", "QLabel"},
        {"labelValue_1_dX", "QLabel"},
        {"labelXmin", "QLabel"},
        {"labelXmax_2", "QLabel"},
        {"labelValeXmin", "QLabel"},
        {"labelValeXmax", "QLabel"},
        {"labelSwitch", "QLabel"},
        {"pushButtonSave", "QPushButton"},
        {"pushButtonOpenFile", "QPushButton"},
        {"pushButtonCopy", "QPushButton"},
        {"pushButtonHelp", "QPushButton"},
        {"labelMode", "QLabel"},
        {"comboBoxSampleMode", "QComboBox"},
        {"pushButtonStart", "QPushButton"},
        {"pushButtonReread", "QPushButton"},
        {"checkBoxSingle", "QCheckBox"},
        {"pushButton_x1", "QPushButton"},
        {"pushButton_x2", "QPushButton"},
        {"pushButton_y1", "QPushButton"},
        {"pushButton_y2", "QPushButton"},
        {"label_26", "QLabel"},
        {"pushButtonXGridSpacingUp", "QPushButton"},
        {"pushButtonXGridSpacingDown", "QPushButton"},
        {"restoreButton", "QPushButton"},
        {"label_20", "QLabel"},
        {"lineEditSamples", "MyLineEdit"},
        {"labelSampleTime", "QLabel"},
        {"label_19", "QLabel"},
        {"lineEditSampleTime", "MyLineEdit"},
        {"comboBoxComparison", "QComboBox"},
        {"label_18", "QLabel"},
        {"checkBoxTriggerSource", "QCheckBox"},
        {"comboBoxTriggerSource", "QComboBox"},
        {"pushButtonAddOD5", "QPushButton"},
        {"label_23", "QLabel"},
        {"lineEditTrigLevel", "MyLineEdit"},
        {"label_24", "QLabel"},
        {"comboBoxTrigLevelUnit", "QComboBox"},
        {"pushButtonTriggerEdge", "QPushButton"},
        {"label_21", "QLabel"},
        {"lineEditTrigOffset", "MyLineEdit"},
        {"checkBoxMask", "QCheckBox"},
        {"lineEditMask", "MyLineEdit"},
    };
    // These label names follow no channel number, so they are looked up by index n - 1. Channel 1
    // takes label, label_7 and label_30; channel 4 takes label_8, label_17 and label_27. The
    // offset names run downwards while the channels run upwards, so the order of the entries
    // matters.
    const char *const titles[] = {"label", "label_5", "label_6", "label_8"};
    const char *const units[] = {"label_7", "label_11", "label_15", "label_17"};
    const char *const offsets[] = {"label_30", "label_29", "label_28", "label_27"};
    // Adds the names that repeat per channel with the number put in: n = 2 gives labelCh2Y1 and
    // comboBoxScope_OD2. widgetCH2 and widget_ch2 are two different widgets, told apart by the
    // underscore and the case.
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        objects += {
            {"widgetCH" + N, "QWidget"},
            {"labelCh" + N, "QLabel"},
            {"labelCh" + N + "Y1", "QLabel"},
            {"labelCh" + N + "Y2", "QLabel"},
            {"labelCh" + N + "_dY", "QLabel"},
            {"labelValueCh" + N + "Y1", "QLabel"},
            {"labelValueCh" + N + "Y2", "QLabel"},
            {"labelValueCh" + N + "_dY", "QLabel"},
            {"widget_ch" + N, "QWidget"},
            {"chAndUnit_" + N, "QWidget"},
            {"widget_YOffsetCH" + N, "QWidget"},
            {"widget_scaleCH" + N, "QWidget"},
            {"widget_RestoreCH" + N, "QWidget"},
            {QLatin1String(titles[n - 1]), "QLabel"},
            {"comboBoxColor" + N, "MyColorComboBox"},
            {QLatin1String(units[n - 1]), "QLabel"},
            {"comboBoxUnit" + N, "UnitComboBox"},
            {"checkBoxCH" + N, "QCheckBox"},
            {"comboBoxScope_OD" + N, "QComboBox"},
            {"pushButtonAddOD" + N, "QPushButton"},
            {QLatin1String(offsets[n - 1]), "QLabel"},
            {"lineEditYOffset" + N, "QLineEdit"},
            {"pushButtonYOffsetUp" + N, "QPushButton"},
            {"pushButtonYOffsetDown" + N, "QPushButton"},
            {"checkBoxSmallScale" + N, "QCheckBox"},
            {"lineEditYGridSpacing" + N, "QLineEdit"},
            {"pushButtonYGridSpacingUp" + N, "QPushButton"},
            {"pushButtonYGridSpacingDown" + N, "QPushButton"},
            {"checkBoxTag" + N, "QCheckBox"},
            {"restoreButton" + N, "QPushButton"},
            {"checkBoxLineVisible" + N, "QCheckBox"},
        };
    }
    return objects;
}

// The text a user reads on a widget (tool tip for the icon buttons).
QString shownText(QObject *object)
{
    if (auto *label = qobject_cast<QLabel *>(object))
        return label->text();
    // The text wins over the tool tip, so a button that has both is compared by its text alone.
    // Check boxes take this path too, being abstract buttons.
    if (auto *button = qobject_cast<QAbstractButton *>(object))
        return button->text().isEmpty() ? button->toolTip() : button->text();
    if (auto *edit = qobject_cast<QLineEdit *>(object))
        return edit->text();
    // Any other class yields a null string, which allTexts() leaves out of its map.
    return QString();
}

// Every text of the form by object name (combo items as name#index).
QMap<QString, QString> allTexts(QWidget *window)
{
    // The map keeps its keys sorted, so two snapshots compare without regard to the order of the
    // children. It holds one text per name: a second object of the same name would overwrite the
    // first.
    QMap<QString, QString> texts;
    texts.insert(QStringLiteral("windowTitle"), window->windowTitle());
    // The search goes through all levels below the window, not only its direct children, so
    // widgets nested in the channel panels are found too.
    for (QObject *object : window->findChildren<QObject *>()) {
        if (auto *combo = qobject_cast<QComboBox *>(object)) {
            for (int i = 0; i < combo->count(); ++i)
                texts.insert(combo->objectName() + QLatin1Char('#') + QString::number(i), combo->itemText(i));
            // A combo box contributes its items only, as comboBoxSampleMode#0 and
            // comboBoxSampleMode#1; one without items leaves no entry.
            continue;
        }
        const QString text = shownText(object);
        // Empty texts get no key. A text that is lost or gained in a translation thus shows up as
        // a difference between the key lists in chineseTexts().
        if (!text.isEmpty())
            texts.insert(object->objectName(), text);
    }
    return texts;
}

} // namespace

// Checks the generated form on a plain QWidget, without the scope window's own logic.
// initTestCase() builds the form once and the slots share it. The _data slots supply the rows for
// the slot of the same name, and Qt Test runs that slot once per row. Slots that read texts call
// retranslateUi() first, so they start from the source texts whatever ran before them.
class TstScopeForm : public QObject
{
    Q_OBJECT
private slots:
    // One form for all: the checks read it, and a language switch ends in English again.
    void initTestCase();
    void cleanupTestCase();
    void objects_data();
    void objects();
    void plotIsPromoted();
    void texts_data();
    void texts();
    void itemsAndEmptyFields();
    void icons_data();
    void icons();
    void styleSheets_data();
    void styleSheets();
    void chineseTexts();

private:
    // The three objects have no parent and belong to this test; cleanupTestCase() deletes them.
    TestWorkDir *m_dir = nullptr;
    QWidget *m_window = nullptr;
    // Holds plain pointers to the widgets; m_window owns the widgets themselves, so the pointers
    // are valid only as long as m_window lives.
    Ui_ScopeWidget *m_ui = nullptr;
};

// The work directory is set up before any widget exists and goes last in cleanupTestCase(), so it
// is there for the form's whole life. setupUi() then creates the widgets as descendants of
// m_window and fills in the pointers of m_ui.
void TstScopeForm::initTestCase()
{
    m_dir = new TestWorkDir;
    m_window = new QWidget;
    m_ui = new Ui_ScopeWidget;
    m_ui->setupUi(m_window);
}

void TstScopeForm::cleanupTestCase()
{
    // Deleting the window deletes all its child widgets. m_ui only points to them, so it can go
    // afterwards, but none of its pointers may be used in between.
    delete m_window;
    delete m_ui;
    delete m_dir;
    m_window = nullptr;
    m_ui = nullptr;
    m_dir = nullptr;
}

void TstScopeForm::objects_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    for (const auto &object : formObjects())
        QTest::newRow(qPrintable(object.first)) << object.first << object.second;
}

void TstScopeForm::objects()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    // Searching for QObject finds an object of any class with this name. A size of 0 means the
    // name is gone, 2 or more that it is no longer unique, and a lookup by name would then be
    // ambiguous.
    const QList<QObject *> found = m_window->findChildren<QObject *>(name);
    QCOMPARE(found.size(), 1);
    // className() gives the most derived class, so a subclass does not pass for its base: a
    // MyLineEdit in a row that says QLineEdit fails.
    QCOMPARE(QString::fromLatin1(found.first()->metaObject()->className()), className);
}

void TstScopeForm::plotIsPromoted()
{
    ScopePlotWidget *plot = m_ui->customplotWidget;
    QVERIFY(plot);
    QCOMPARE(plot->parentWidget() == m_window || m_window->isAncestorOf(plot), true);
    // A minimum width of 0 sets no lower limit on the width; only the height is held at 350 pixels
    // or more.
    QCOMPARE(plot->minimumSize(), QSize(0, 350));
    // Only this one declaration has to be present; the plot's sheet may hold more around it,
    // unlike the sheets in styleSheets(), which must match in full.
    QCOMPARE(plot->styleSheet().contains(QLatin1String("background-color: #075075;")), true);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Form"));
}

void TstScopeForm::texts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    // The texts are compared character by character, so the leading blank of " Xmax:" and the
    // trailing blank of "CH1 " count. For labelSwitch the row holds the markup, because a label
    // returns its rich text as it was set. The href value "here" is what the label passes on when
    // the link is activated.
    const struct { const char *name, *text; } rows[] = {
        {"labelX1", "X1:"}, {"labelX2", "X2:"}, {"label_dX", "dX:"}, {"label_1_dX", "1/dX:"},
        {"labelXmin", "Xmin:"}, {"labelXmax_2", " Xmax:"},
        {"labelSwitch", "Scope Mode: Import. Switch to Normal Mode press <a href='here' style='color:red;'>here</a>."},
        {"pushButtonSave", "Save"}, {"pushButtonOpenFile", "Open"}, {"pushButtonCopy", "Copy"},
        {"pushButtonHelp", "Help"}, {"labelMode", "Mode"}, {"pushButtonStart", "Start"},
        {"pushButtonReread", "Reread"}, {"checkBoxSingle", "Single"}, {"pushButton_x1", "X1"},
        {"pushButton_x2", "X2"}, {"pushButton_y1", "Y1"}, {"pushButton_y2", "Y2"}, {"label_26", "X Scale"},
        {"restoreButton", "Restore"}, {"label_20", "Samples"}, {"labelSampleTime", "62.5us"},
        {"label_19", "Sample Time"}, {"label_18", "Comparison"}, {"checkBoxTriggerSource", "Trig Source"},
        {"pushButtonAddOD5", ">"}, {"label_23", "Trig level"}, {"label_24", "Unit"}, {"label_21", "Trig Offset"},
        {"checkBoxMask", "Using Mask"}, {"label", "CH1 "}, {"label_5", "CH2 "}, {"label_6", "CH3 "},
        {"label_8", "CH4 "}, {"label_7", "Unit"}, {"label_11", "Unit"}, {"label_15", "Unit"}, {"label_17", "Unit"},
        {"label_30", "Y Offset "}, {"label_29", "Y Offset "}, {"label_28", "Y Offset "}, {"label_27", "Y Offset "},
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << QString::fromLatin1(row.name) << QString::fromLatin1(row.text);
    for (int n = 1; n <= 4; ++n) {
        const QString N = QString::number(n);
        // With n = 3 this gives labelCh3 showing "3" and labelCh3Y1 showing "Y1:". The channel
        // number appears only in the label's own text; the captions are the same for every
        // channel.
        const QList<QPair<QString, QString>> channel = {
            {"labelCh" + N, N}, {"labelCh" + N + "Y1", "Y1:"}, {"labelCh" + N + "Y2", "Y2:"},
            {"labelCh" + N + "_dY", "dY:"}, {"pushButtonAddOD" + N, ">"}, {"checkBoxSmallScale" + N, "Small Scale"},
            {"checkBoxTag" + N, "Tag"}, {"restoreButton" + N, "Restore"}, {"checkBoxLineVisible" + N, "Visible"},
        };
        for (const auto &row : channel)
            QTest::newRow(qPrintable(row.first)) << row.first << row.second;
    }
}

void TstScopeForm::texts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    // Sets the source texts again, so that no row depends on what an earlier slot left on the
    // widgets.
    m_ui->retranslateUi(m_window);
    QObject *object = m_window->findChild<QObject *>(name);
    QVERIFY(object);
    QCOMPARE(shownText(object), text);
}

void TstScopeForm::itemsAndEmptyFields()
{
    m_ui->retranslateUi(m_window);
    QCOMPARE(m_ui->comboBoxSampleMode->count(), 2);
    QCOMPARE(m_ui->comboBoxSampleMode->itemText(0), QStringLiteral("Driver"));
    QCOMPARE(m_ui->comboBoxSampleMode->itemText(1), QStringLiteral("Computer"));
    QCOMPARE(m_ui->comboBoxComparison->count(), 2);
    QCOMPARE(m_ui->comboBoxComparison->itemText(0), QStringLiteral("Signed"));
    QCOMPARE(m_ui->comboBoxComparison->itemText(1), QStringLiteral("Unsigned"));
    for (QComboBox *combo : m_window->findChildren<QComboBox *>()) {
        if (combo == m_ui->comboBoxSampleMode || combo == m_ui->comboBoxComparison)
            continue;
        // Apart from the two boxes with fixed items, the form must leave every combo box empty.
        // The loop covers a newly added box too, so one with preset items has to be excepted
        // above.
        QVERIFY2(combo->count() == 0, qPrintable(combo->objectName()));
    }
    // Read-outs and edit fields start empty; the icon buttons and the channel switches
    // carry no text.
    for (QLabel *label : m_window->findChildren<QLabel *>()) {
        // The short prefix is deliberate in its effect: it matches labelValueX1 as well as
        // labelValeXmin and labelValeXmax, which are spelled without the u.
        if (label->objectName().startsWith(QLatin1String("labelVal")))
            QVERIFY2(label->text().isEmpty(), qPrintable(label->objectName()));
    }
    int valueLabels = 0;
    for (QLabel *label : m_window->findChildren<QLabel *>())
        valueLabels += label->objectName().startsWith(QLatin1String("labelVal")) ? 1 : 0;
    // The loop above would also pass if no label matched the prefix, so the number is checked as
    // well: 4 for X1, X2, dX and 1/dX, 2 for Xmin and Xmax, and 3 for each of 4 channels, 18 in
    // all.
    QCOMPARE(valueLabels, 4 + 2 + 4 * 3);
    for (QLineEdit *edit : m_window->findChildren<QLineEdit *>()) {
        if (edit->parent() && qobject_cast<QComboBox *>(edit->parent()))
            continue; // the colour swatch of a colour box
        QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
    }
    // text() is read directly here, since shownText() would fall back to the tool tip and report a
    // button without text as having one.
    for (int n = 1; n <= 4; ++n)
        QVERIFY(m_window->findChild<QCheckBox *>(QStringLiteral("checkBoxCH%1").arg(n))->text().isEmpty());
    for (const char *name : {"pushButtonXGridSpacingUp", "pushButtonXGridSpacingDown", "pushButtonTriggerEdge"})
        QVERIFY(m_window->findChild<QPushButton *>(QLatin1String(name))->text().isEmpty());
}

void TstScopeForm::icons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("picture");
    QTest::newRow("save") << "pushButtonSave" << ":/Pictures/save32x32.png";
    QTest::newRow("open") << "pushButtonOpenFile" << ":/Pictures/open.png";
    QTest::newRow("copy") << "pushButtonCopy" << ":/Pictures/copy.png";
    QTest::newRow("help") << "pushButtonHelp" << ":/Pictures/help.ico";
    QTest::newRow("x up") << "pushButtonXGridSpacingUp" << ":/Pictures/ptup.ico";
    QTest::newRow("x down") << "pushButtonXGridSpacingDown" << ":/Pictures/ptdown.ico";
    QTest::newRow("edge") << "pushButtonTriggerEdge" << ":/Pictures/down.png";
    // Each channel has an up and a down button for both offset and grid spacing, which adds 4 x 2
    // x 2 = 16 rows. For kind YOffset and n = 1 the names are pushButtonYOffsetUp1 and
    // pushButtonYOffsetDown1.
    for (int n = 1; n <= 4; ++n) {
        for (const char *kind : {"YOffset", "YGridSpacing"}) {
            const QString up = QStringLiteral("pushButton%1Up%2").arg(QLatin1String(kind)).arg(n);
            const QString down = QStringLiteral("pushButton%1Down%2").arg(QLatin1String(kind)).arg(n);
            QTest::newRow(qPrintable(up)) << up << ":/Pictures/ptup.ico";
            QTest::newRow(qPrintable(down)) << down << ":/Pictures/ptdown.ico";
        }
    }
}

void TstScopeForm::icons()
{
    QFETCH(QString, name);
    QFETCH(QString, picture);
    auto *button = m_window->findChild<QPushButton *>(name);
    QVERIFY(button);
    // An icon does not tell which file it came from, so both the button's icon and the named
    // picture are rendered at 16 x 16 and compared by pixels.
    const QImage shown = button->icon().pixmap(16, 16).toImage();
    QVERIFY2(!shown.isNull(), qPrintable(name));
    const QImage expected = QIcon(picture).pixmap(16, 16).toImage();
    // A picture missing from the resources gives a null image. Without the two null checks, a
    // picture missing on both sides would compare as equal.
    QVERIFY(!expected.isNull());
    // Both images are brought to one pixel format first, so that a mere difference in storage does
    // not count as a different picture.
    QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
}

void TstScopeForm::styleSheets_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("styleSheet");
    // The sheets of the X row and the four channel rows differ only in the selector, so they are
    // built from the widget's name: n = CH2 gives the widget widgetCH2 and the selector
    // #widgetCH2. Line breaks and indentation are part of the comparison.
    for (const QString &n : {QStringLiteral("X"), QStringLiteral("CH1"), QStringLiteral("CH2"), QStringLiteral("CH3"),
                             QStringLiteral("CH4")}) {
        QTest::newRow(qPrintable("widget" + n))
            << "widget" + n
            << "#widget" + n + " {\n    background-color: #075075;\n    border-bottom: 1px solid white;\n}\n\nQLabel {\n    color: white;\n}";
    }
    QTest::newRow("widget") << "widget" << "QWidget {\n    background-color: #075075;\n}\n\nQLabel {\n    color: white;\n}";
    QTest::newRow("widgetHead") << "widgetHead" << "#widget_2{border: 2px solid gray;}";
    QTest::newRow("widgetDriverSetting") << "widgetDriverSetting" << "#widgetDriverSetting{border: 2px solid gray;}";
    for (int n = 1; n <= 4; ++n)
        QTest::newRow(qPrintable(QStringLiteral("widget_ch%1").arg(n)))
            << QStringLiteral("widget_ch%1").arg(n) << QStringLiteral("#widget_ch%1{border: 2px solid gray;}").arg(n);
    // This sheet has no selector, so Qt applies it to the widget and to its children as well.
    QTest::newRow("scopeInfoWidget") << "scopeInfoWidget" << "background-color: #075075;";
}

void TstScopeForm::styleSheets()
{
    QFETCH(QString, name);
    QFETCH(QString, styleSheet);
    auto *widget = m_window->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->styleSheet(), styleSheet);
}

// With the Chinese catalogue every word changes; the cursor and channel names, the read-out
// captions and the one-character buttons stay.
void TstScopeForm::chineseTexts()
{
    m_ui->retranslateUi(m_window);
    // The baseline for both comparisons: against the Chinese texts, and against the form after it
    // is switched back.
    const QMap<QString, QString> english = allTexts(m_window);

    QTranslator translator;
    QVERIFY(translator.load(QStringLiteral(":/VorinTune3_CN.qm")));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // The plain QWidget does not retranslate itself when a translator is installed, so the texts
    // change only with this call.
    m_ui->retranslateUi(m_window);
    const QMap<QString, QString> chinese = allTexts(m_window);
    // Removed as soon as the texts are taken, so a check that fails and returns below leaves no
    // translator installed for the application.
    QCoreApplication::removeTranslator(&translator);

    QCOMPARE(chinese.keys(), english.keys());
    // Collects the texts that are the same in both languages, by value and not by name. The ">" of
    // the five add buttons therefore becomes one entry, and both lists are sorted because the map
    // runs in order of the object names.
    QStringList kept;
    for (auto it = english.cbegin(); it != english.cend(); ++it) {
        if (chinese.value(it.key()) == it.value())
            kept << it.value();
    }
    kept.removeDuplicates();
    kept.sort();
    // The list works both ways: a word left untranslated appears in kept without being listed, and
    // a listed text that gets translated is missing from it. "Form", the window title, is not
    // listed, so it has to change too.
    QStringList expected = {"1", "2", "3", "4", ">", "1/dX:", "dX:", "dY:", "X1", "X1:", "X2", "X2:", "Y1",
                            "Y1:", "Y2", "Y2:", "Xmin:", " Xmax:", "CH1 ", "CH2 ", "CH3 ", "CH4 ", "62.5us"};
    expected.sort();
    QCOMPARE(kept, expected);

    // The widgets keep the Chinese texts after the translator is removed, until retranslateUi()
    // runs again, so they can still be read here.
    QCOMPARE(m_ui->comboBoxSampleMode->itemText(0), QStringLiteral("驱动器"));
    QCOMPARE(m_ui->comboBoxSampleMode->itemText(1), QStringLiteral("电脑"));
    QCOMPARE(m_ui->pushButtonStart->text(), QStringLiteral("开始"));
    QCOMPARE(m_ui->pushButtonSave->toolTip(), QStringLiteral("保存"));
    QVERIFY(m_ui->labelSwitch->text().contains(QLatin1String("<a href='here'")));

    // Back to English.
    m_ui->retranslateUi(m_window);
    // Comparing the whole map shows that retranslateUi() sets every text again, and that none
    // stays Chinese after the switch.
    QCOMPARE(allTexts(m_window), english);
}

// Creates the application object before the test object, which the widgets need, and runs the test
// slots in the order they are declared.
QTEST_MAIN(TstScopeForm)
#include "tst_scopeform.moc"
