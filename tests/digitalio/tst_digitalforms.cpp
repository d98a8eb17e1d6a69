// The two Designer forms of the digital I/O pages: names, sizes, texts in both
// languages, pictures and the alignment of the header over the rows.
#include "digitalio/digitalinwidget.h"
#include "digitalio/digitaloutwidget.h"
#include "tests/support/testworkdir.h"
#include "ui_digitalinwidget.h"
#include "ui_digitaloutwidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTranslator>
#include <QtTest>

namespace {
// What the tests expect of one form. The same slots run for both forms and pick kIn or kOut by the
// output flag, so a difference between the forms belongs here or in a branch on that flag.
struct Form
{
    bool output;
    // Rows that exist in the form, not rows a page shows: hiddenRowsTakeNoSpace expects 7 of the
    // 16 inputs and 5 of the 8 outputs to be visible.
    int rows;
    QSize size;
    const char *clearAll;
    QStringList header;       // header labels, left to right
    QStringList stateColumns; // row widgets under header labels 3.. (by name pattern)
};
// Header labels 0 and 1 stand over the row name and the function field; label 2 + c belongs to
// stateColumns[c], so label_7 goes with the simulate buttons and label_10 with labelInternal.
const Form kIn{false, 16, QSize(554, 443), "pushButtonDeleteInput",
               {"label_5", "label_6", "label_7", "label_8", "label_9", "label_10"},
               {"pushButtonSimulate_%1", "labelReal_%1", "pushButtonPolarity_%1", "labelInternal_%1"}};
// Outputs have no labelInternal column, hence one header label and one state column fewer than the
// inputs.
const Form kOut{true, 8, QSize(507, 281), "pushButtonDeleteOutput",
                {"label_11", "label_12", "label_13", "label_14", "label_15"},
                {"pushButtonSimulate_%1", "labelReal_%1", "pushButtonPolarity_%1"}};

// A bare widget with one of the forms on it.
class FormHost
{
public:
    // The preset name has to be set before setupUi, because generated setupUi code names the
    // widget only when its object name is still empty.
    explicit FormHost(bool output, const QString &presetName = QString())
    {
        if (!presetName.isEmpty())
            widget.setObjectName(presetName);
        if (output) {
            out.reset(new Ui::DigitalOutWidget);
            out->setupUi(&widget);
        } else {
            in.reset(new Ui::DigitalInWidget);
            in->setupUi(&widget);
        }
    }
    // The constructor fills exactly one of the two pointers, so testing out is enough to know
    // which form is there.
    void retranslate()
    {
        if (out)
            out->retranslateUi(&widget);
        else
            in->retranslateUi(&widget);
    }
    // Owns all the controls that setupUi creates; the two Ui objects hold plain pointers to them.
    QWidget widget;
    std::unique_ptr<Ui::DigitalInWidget> in;
    std::unique_ptr<Ui::DigitalOutWidget> out;
};

// Searches the whole tree below w and returns null when no object has both this name and this
// type, so a label where a button is expected counts as missing.
template<typename T> T *child(QWidget *w, const QString &name)
{
    return w->findChild<T *>(name);
}

// QIcon has no comparison of its own, so icons are compared as images rendered at one size, the 21
// by 21 the buttons use.
QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(21, 21)).toImage();
}
} // namespace

// Qt Test runs the private slots in the order of their declaration and feeds each one from the
// _data slot of the same name. Most tests use the bare form through FormHost;
// hiddenRowsTakeNoSpace and noLabelTextCut need the real pages, as hiding rows and shrinking fonts
// is done there.
class TstDigitalForms : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rowObjects_data();
    void rowObjects();
    void sizes_data() { bothForms(); }
    void sizes();
    void objectName();
    void retranslateEmptiesFunctionFields_data() { bothForms(); }
    void retranslateEmptiesFunctionFields();
    void chineseHeader_data();
    void chineseHeader();
    void hiddenRowsTakeNoSpace_data() { bothForms(); }
    void hiddenRowsTakeNoSpace();
    void noLabelTextCut_data();
    void noLabelTextCut();
    void headerOverColumns_data();
    void headerOverColumns();

private:
    // Declared outside the slots section, so Qt Test does not take it for a test.
    static void bothForms()
    {
        QTest::addColumn<bool>("output");
        QTest::newRow("in") << false;
        QTest::newRow("out") << true;
    }
    std::unique_ptr<TestWorkDir> m_dir;
};

// Runs once before the other slots; if the check fails, Qt Test runs none of them.
void TstDigitalForms::initTestCase()
{
    m_dir.reset(new TestWorkDir);
    QVERIFY(m_dir->isValid());
}

void TstDigitalForms::rowObjects_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<int>("row");
    for (const Form *f : {&kIn, &kOut}) {
        // Row 1 has a differently named label, 7 is the last input row a page shows, and f->rows
        // is the last in the form: 16 or 8.
        for (int n : {1, 2, 7, f->rows})
            QTest::addRow("%s row %d", f->output ? "out" : "in", n) << f->output << n;
    }
}

void TstDigitalForms::rowObjects()
{
    QFETCH(bool, output);
    QFETCH(int, row);
    FormHost host(output);
    QWidget *w = &host.widget;
    const QString n = QString::number(row);
    auto *container = child<QWidget>(w, "widget_" + n);
    QVERIFY(container);
    // child() finds a control at any depth, so the parent is compared too: a control that slipped
    // into another row's container fails. A null pointer gives false.
    const auto in = [&](QObject *o) { return o && o->parent() == container; };
    QVERIFY(in(child<QLineEdit>(w, "lineEditSelect_" + n)));
    QVERIFY(child<QLineEdit>(w, "lineEditSelect_" + n)->isReadOnly());
    QVERIFY(in(child<QPushButton>(w, "pushButtonSelect_" + n)));
    QVERIFY(in(child<QPushButton>(w, "pushButtonDelete_" + n)));
    QVERIFY(in(child<QPushButton>(w, "pushButtonSimulate_" + n)));
    QVERIFY(in(child<QPushButton>(w, "pushButtonPolarity_" + n)));
    QVERIFY(in(child<QLabel>(w, "labelReal_" + n)));
    // For outputs the expected value is false, which a label that does not exist satisfies.
    QCOMPARE(in(child<QLabel>(w, "labelInternal_" + n)), !output);
    // The first row's label carries no number; the last check of this test makes sure that
    // labelName_1 does not exist beside it.
    auto *name = child<QLabel>(w, row == 1 ? QStringLiteral("labelName") : "labelName_" + n);
    QVERIFY(in(name));
    QCOMPARE(name->text(), (output ? QStringLiteral("OUT") : QStringLiteral("DIN")) + n);
    QCOMPARE(child<QPushButton>(w, "pushButtonSelect_" + n)->text(), QStringLiteral(">>"));
    QCOMPARE(child<QPushButton>(w, "pushButtonDelete_" + n)->text(), QString(QChar(0x00D7)));
    QVERIFY(!child<QLabel>(w, QStringLiteral("labelName_1")));
}

void TstDigitalForms::sizes()
{
    QFETCH(bool, output);
    const Form &f = output ? kOut : kIn;
    FormHost host(output);
    QWidget *w = &host.widget;
    QCOMPARE(w->size(), f.size);
    QCOMPARE(child<QWidget>(w, "widget")->minimumHeight(), 23);
    QCOMPARE(child<QWidget>(w, "widget")->maximumHeight(), 23);
    // Output rows have no height limit and can stretch with the page, while input rows stop at 24.
    // hiddenRowsTakeNoSpace checks the result on the pages.
    QCOMPARE(child<QWidget>(w, "widget_1")->maximumHeight(), output ? QWIDGETSIZE_MAX : 24);
    QCOMPARE(child<QPushButton>(w, f.clearAll)->minimumSize(), QSize(21, 22));
    QCOMPARE(child<QPushButton>(w, f.clearAll)->maximumSize(), QSize(21, 22));
    QCOMPARE(child<QPushButton>(w, f.clearAll)->font().pointSize(), 11);
    QVERIFY(child<QPushButton>(w, f.clearAll)->font().bold());
    QCOMPARE(child<QLabel>(w, f.header.first())->font().pointSize(), 9);
    QCOMPARE(child<QLineEdit>(w, "lineEditSelect_3")->minimumSize(), QSize(220, 22));
    QCOMPARE(child<QLineEdit>(w, "lineEditSelect_3")->maximumSize(), QSize(QWIDGETSIZE_MAX, 22));
    QCOMPARE(child<QPushButton>(w, "pushButtonSelect_3")->maximumSize(), QSize(28, 22));
    QCOMPARE(child<QPushButton>(w, "pushButtonPolarity_3")->maximumSize(), QSize(21, 21));
    QCOMPARE(child<QPushButton>(w, "pushButtonPolarity_3")->iconSize(), QSize(21, 21));
    QCOMPARE(child<QLabel>(w, "labelReal_3")->maximumSize(), QSize(21, 21));
    QVERIFY(child<QLabel>(w, "labelReal_3")->hasScaledContents());
    QCOMPARE(child<QLabel>(w, f.header.at(3))->text(), QStringLiteral("  Real"));
    // Pictures the form starts with: simulate clear, polarity set, lamps off.
    const QImage set = iconImage(QIcon(QStringLiteral(":/Pictures/S_on.ico")));
    const QImage clear = iconImage(QIcon(QStringLiteral(":/Pictures/S_off.ico")));
    // Without this, missing resources would give null images on both sides and the icon
    // comparisons below would pass.
    QVERIFY(!set.isNull() && set != clear);
    QCOMPARE(iconImage(child<QPushButton>(w, "pushButtonSimulate_2")->icon()), clear);
    QCOMPARE(iconImage(child<QPushButton>(w, "pushButtonPolarity_2")->icon()), set);
    QCOMPARE(child<QLabel>(w, "labelReal_2")->pixmap(Qt::ReturnByValue).toImage(),
             QPixmap(QStringLiteral(":/Pictures/off.png")).toImage());
}

void TstDigitalForms::objectName()
{
    // A name given beforehand survives setupUi; the two hosts after it have none and get the
    // form's own.
    FormHost named(false, QStringLiteral("mine"));
    QCOMPARE(named.widget.objectName(), QStringLiteral("mine"));
    FormHost in(false), out(true);
    QCOMPARE(in.widget.objectName(), QStringLiteral("DigitalInWidget"));
    QCOMPARE(out.widget.objectName(), QStringLiteral("DigitalOutWidget"));
}

void TstDigitalForms::retranslateEmptiesFunctionFields()
{
    QFETCH(bool, output);
    const Form &f = output ? kOut : kIn;
    FormHost host(output);
    QWidget *w = &host.widget;
    const QImage on = QPixmap(QStringLiteral(":/Pictures/on.png")).toImage();
    // Differs from the off.png the form starts with, so a retranslation that put the form's
    // pictures back would show up in row 1. Row 2 is left alone as the counterpart.
    child<QLabel>(w, "labelReal_1")->setPixmap(QPixmap(QStringLiteral(":/Pictures/on.png")));
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/VorinTune3_CN.qm")));
    // Two passes, into Chinese and back. The fields are filled again in each, so empty ones prove
    // that this very switch cleared them.
    for (bool toChinese : {true, false}) {
        for (int n = 1; n <= f.rows; ++n)
            child<QLineEdit>(w, QStringLiteral("lineEditSelect_%1").arg(n))->setText(QStringLiteral("P + Q"));
        if (toChinese)
            QCoreApplication::installTranslator(&chinese);
        else
            QCoreApplication::removeTranslator(&chinese);
        // The host is a plain QWidget that does not react to a translator being installed or
        // removed, so the texts change only through this call.
        host.retranslate();
        for (int n = 1; n <= f.rows; ++n)
            QCOMPARE(child<QLineEdit>(w, QStringLiteral("lineEditSelect_%1").arg(n))->text(), QString());
        // Pictures survive the switch.
        QCOMPARE(child<QLabel>(w, "labelReal_1")->pixmap(Qt::ReturnByValue).toImage(), on);
        QCOMPARE(child<QLabel>(w, "labelReal_2")->pixmap(Qt::ReturnByValue).toImage(),
                 QPixmap(QStringLiteral(":/Pictures/off.png")).toImage());
    }
}

void TstDigitalForms::chineseHeader_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<QStringList>("texts"); // window title, then the header labels in order
    // The title plus six labels makes seven texts here; the output form has five labels and so six
    // texts.
    QTest::newRow("in") << false
                        << QStringList{"数字输入设置", "编号", "功能", "仿真", "实际输入", "电平", "有效输入"};
    QTest::newRow("out") << true << QStringList{"数字输出设置", "编号", "功能", "仿真", "有效输出", "电平"};
}

void TstDigitalForms::chineseHeader()
{
    QFETCH(bool, output);
    QFETCH(QStringList, texts);
    const Form &f = output ? kOut : kIn;
    FormHost host(output);
    // If a check fails, the test returns early; the destructor of QTranslator then takes it out of
    // the application, so later tests start without it.
    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/VorinTune3_CN.qm")));
    QCoreApplication::installTranslator(&chinese);
    host.retranslate();
    QWidget *w = &host.widget;
    // Texts are collected while the translator is installed and compared after its removal. The
    // checks further down still see the Chinese state, because nothing retranslates the host in
    // between.
    QStringList shown{w->windowTitle()};
    for (const QString &label : f.header)
        shown << child<QLabel>(w, label)->text();
    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(shown, texts);
    QCOMPARE(child<QPushButton>(w, f.clearAll)->text(), QString(QChar(0x00D7)));
    QCOMPARE(child<QLabel>(w, "labelName")->text(), output ? QStringLiteral("OUT1") : QStringLiteral("DIN1"));
    QCOMPARE(child<QPushButton>(w, "pushButtonSelect_1")->text(), QStringLiteral(">>"));
}

void TstDigitalForms::hiddenRowsTakeNoSpace()
{
    QFETCH(bool, output);
    // The casts give both branches of the conditional one common type.
    std::unique_ptr<QWidget> page(output ? static_cast<QWidget *>(new DigitalOutWidget)
                                         : static_cast<QWidget *>(new DigitalInWidget));
    const int used = output ? 5 : 7;
    page->resize(600, 500);
    page->show();
    // Geometry is read only after the window is exposed, when the layout has placed the rows.
    QVERIFY(QTest::qWaitForWindowExposed(page.get()));
    QWidget *header = child<QWidget>(page.get(), "widget");
    QCOMPARE(header->height(), 23);
    QWidget *last = child<QWidget>(page.get(), QStringLiteral("widget_%1").arg(used));
    const int bottom = last->geometry().bottom();
    const int margin = page->layout()->contentsMargins().bottom();
    // QRect::bottom() is top + height - 1, so a row that ends exactly at the margin already reads
    // one pixel less; the allowance of 2 covers that and one pixel of rounding.
    if (output) {
        // The visible rows share the page's height down to the margin.
        QVERIFY2(bottom >= page->height() - margin - 2, qPrintable(QString::number(bottom)));
        QVERIFY(last->height() > 24);
    } else {
        for (int n = 1; n <= used; ++n)
            QCOMPARE(child<QWidget>(page.get(), QStringLiteral("widget_%1").arg(n))->height(), 24);
        // The page needs the header and the seven rows only.
        const QMargins m = page->layout()->contentsMargins();
        const int spacing = page->layout()->spacing();
        // Header and seven rows are eight items with seven gaps: 23 + 7 * 24 = 191 pixels, plus
        // seven spacings and the margins. A hidden row that still took space would raise the
        // minimum.
        QCOMPARE(page->layout()->minimumSize().height(), m.top() + m.bottom() + 23 + used * (24 + spacing));
        QVERIFY(bottom <= page->height() - margin);
    }
    // The page is on screen by now, so isVisible() being false comes from the row itself and not
    // from an unshown parent.
    for (int n = used + 1; n <= (output ? 8 : 16); ++n)
        QVERIFY(!child<QWidget>(page.get(), QStringLiteral("widget_%1").arg(n))->isVisible());
}

void TstDigitalForms::noLabelTextCut_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<bool>("chinese");
    for (bool output : {false, true}) {
        QTest::addRow("%s en", output ? "out" : "in") << output << false;
        QTest::addRow("%s zh", output ? "out" : "in") << output << true;
    }
}

// Labels of a fixed width ("OUT1" in 30 px, "Simulate" in 50 px) show their whole text in
// any font: the page makes their font smaller where needed, also after a language switch.
void TstDigitalForms::noLabelTextCut()
{
    QFETCH(bool, output);
    QFETCH(bool, chinese);
    // Set before the page is built, so that its labels start from a font wider than normal and the
    // fixed widths become tight.
    QFont wide = QApplication::font();
    wide.setStretch(QFont::SemiExpanded);
    QApplication::setFont(wide);
    std::unique_ptr<QWidget> page(output ? static_cast<QWidget *>(new DigitalOutWidget)
                                         : static_cast<QWidget *>(new DigitalInWidget));
    QTranslator translator;
    if (chinese) {
        QVERIFY(translator.load(QStringLiteral(":/VorinTune3_CN.qm")));
        QCoreApplication::installTranslator(&translator);
        // Called by name, since the pointer is a plain QWidget and the two page classes share no
        // other type here.
        QMetaObject::invokeMethod(page.get(), "changeLanguage");
    }
    int checked = 0;
    for (QLabel *label : page->findChildren<QLabel *>()) {
        // Lamps hold a picture and have no text, and a label without a width limit can grow, so
        // neither can be cut.
        if (label->text().isEmpty() || label->maximumWidth() >= QWIDGETSIZE_MAX)
            continue;
        // Counts the labels really measured. The minimum at the end keeps the test from passing
        // when the filter skips nearly everything; labels of hidden rows count too, as
        // findChildren returns them as well.
        ++checked;
        QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <= label->maximumWidth(),
                 qPrintable(label->objectName() + QStringLiteral(": ") + label->text()));
    }
    // Done before the last check, which may leave the function. In the English rows nothing was
    // installed and the call has no effect.
    QCoreApplication::removeTranslator(&translator);
    QApplication::setFont(QFont());
    QVERIFY(checked >= (output ? 8 : 20));
}

void TstDigitalForms::headerOverColumns_data()
{
    QTest::addColumn<bool>("output");
    QTest::addColumn<int>("width");
    // 554 is the input form's design width; the larger ones show whether header and rows stretch
    // alike.
    for (int width : {554, 700, 1000}) {
        QTest::addRow("in %d", width) << false << width;
        QTest::addRow("out %d", width) << true << width;
    }
}

void TstDigitalForms::headerOverColumns()
{
    QFETCH(bool, output);
    QFETCH(int, width);
    const Form &f = output ? kOut : kIn;
    FormHost host(output);
    QWidget *w = &host.widget;
    w->resize(width, f.size.height());
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Header labels and row cells have different parents, so their positions are comparable only
    // once mapped to the form.
    const auto centre = [w](QWidget *x) { return x->mapTo(w, QPoint(x->width() / 2, 0)).x(); };
    const auto right = [w](QWidget *x) { return x->mapTo(w, QPoint(x->width(), 0)).x(); };
    for (int c = 0; c < f.stateColumns.size(); ++c) {
        // Skips the number and function labels: for inputs c = 0 pairs label_7 with
        // pushButtonSimulate_1 and _2, and c = 3 pairs label_10 with labelInternal.
        QWidget *label = child<QWidget>(w, f.header.at(2 + c));
        for (int n : {1, 2}) {
            QWidget *cell = child<QWidget>(w, f.stateColumns.at(c).arg(n));
            // Halving whole pixels rounds down, so centres of columns that line up may differ
            // slightly; 2 pixels are allowed. The right edges below must match exactly.
            QVERIFY2(qAbs(centre(label) - centre(cell)) <= 2,
                     qPrintable(QStringLiteral("%1: %2 against %3").arg(label->objectName()).arg(centre(label)).arg(centre(cell))));
        }
    }
    // The clear-all button stands over the rows' clear buttons, Num over the row labels.
    QCOMPARE(right(child<QWidget>(w, f.clearAll)), right(child<QWidget>(w, "pushButtonDelete_1")));
    QCOMPARE(right(child<QWidget>(w, f.header.first())), right(child<QWidget>(w, "labelName")));
}

// Supplies main() with a QApplication. The moc file is included after it because the Q_OBJECT
// class is defined in this source and not in a header.
QTEST_MAIN(TstDigitalForms)
#include "tst_digitalforms.moc"
