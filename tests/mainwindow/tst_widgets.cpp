/*
 * Exercises the custom Qt widgets one at a time through Qt Test: each test builds its own widgets,
 * drives them by calls, simulated input or hand-sent events, and compares what they show and which
 * signals QSignalSpy counted. A slot ending in _data fills a table first, and the slot of the same
 * name then runs once per row, fetching the columns with QFETCH. Tests that need real focus show a
 * window and wait for it to be exposed or active before touching the fields, because focus and
 * activation arrive through the event loop. QTRY checks wait for such results, while plain checks
 * demand them at once.
 */
#include "core/myinifile.h"
#include "mainwindow/mycolorcombobox.h"
#include "mainwindow/mycolorlineedit.h"
#include "mainwindow/mycombobox.h"
#include "mainwindow/mylineedit.h"
#include "mainwindow/mymdisubwindow.h"
#include "mainwindow/myprogressbar.h"
#include "mainwindow/shakedialog.h"
#include "mainwindow/unitcombobox.h"
#include "mainwindow/widgetsingleton.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"

#include <QFocusEvent>
#include <QListView>
#include <QMdiArea>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

class TstWidgets : public QObject
{
    Q_OBJECT
private slots:
    void lineEditShowsText_data();
    void lineEditShowsText();
    void lineEditKeepsTypedText();
    void lineEditFocusSignals();
    void lineEditEndsTheUsersEdit_data();
    void lineEditEndsTheUsersEdit();
    void lineEditReadOnlyIgnoresFocus();
    void lineEditShowsFromDrive_data();
    void lineEditShowsFromDrive();
    void unitComboBoxPopupIsNotLeaving();
    void comboBoxSetItemsIsSilent();
    void colorComboBox_data();
    void colorComboBox();
    void progressBarColours_data();
    void progressBarColours();
    void mdiSubWindowMaximizeToggles();
    void shakeDialogOnlyWhenModalAndShown();
    void widgetSingletonRebuildsWhenGone();
};

// A text with one decimal point that reads as a number is shown with two decimals: 1.5 gains a
// zero and -3.14159 is rounded to -3.14. Anything else passes through unchanged, including an
// integer, an empty text and texts such as 1.2.3 that hold a point without being a number.
void TstWidgets::lineEditShowsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("integer") << "12" << "12";
    QTest::newRow("one decimal") << "1.5" << "1.50";
    QTest::newRow("rounded") << "-3.14159" << "-3.14";
    QTest::newRow("version text") << "V1.23" << "V1.23";
    QTest::newRow("two points") << "1.2.3" << "1.2.3";
    QTest::newRow("error name") << "abc.d" << "abc.d";
    QTest::newRow("empty") << "" << "";
}

// The field is never shown and so has no focus, which is the case where setText formats;
// lineEditKeepsTypedText covers the other one.
void TstWidgets::lineEditShowsText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    MyLineEdit edit;
    edit.setText(text);
    QCOMPARE(edit.text(), shown);
    // alignment() also carries the vertical flag, so the mask is needed before comparing.
    QCOMPARE(edit.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
}

// With the focus in the field, setText must leave the text as given: 1.5 stays 1.5 here, where the
// same call on an unfocused field gives 1.50. Otherwise the text would be reshaped under the
// user's cursor.
void TstWidgets::lineEditKeepsTypedText()
{
    QWidget window;
    auto *edit = new MyLineEdit(&window);
    auto *other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->setText(QStringLiteral("1.5"));
    QCOMPARE(edit->text(), QStringLiteral("1.5"));
    // Return ends the editing: the field gives the focus away.
    QTest::keyClick(edit, Qt::Key_Return);
    // No waiting here: the focus has to be gone by the time the key event has been handled.
    QVERIFY(!edit->hasFocus());
    Q_UNUSED(other);
}

void TstWidgets::lineEditFocusSignals()
{
    QWidget window;
    auto *edit = new MyLineEdit(&window);
    auto *other = new QLineEdit(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Parks the focus elsewhere before the spies exist, so a focus event caused by showing the
    // window cannot be counted as the one under test.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QSignalSpy got(edit, &MyLineEdit::getFocus);
    QSignalSpy lost(edit, &MyLineEdit::lostFocus);
    edit->setText(QStringLiteral("123"));
    edit->setFocus();
    QTRY_COMPARE(got.count(), 1);
    // The whole text is selected once the click that gave the focus is done.
    QTRY_COMPARE(edit->selectedText(), QStringLiteral("123"));
    other->setFocus();
    QTRY_COMPARE(lost.count(), 1);
}

// The program shows 1.50 and the user types 7 over it, so "7" in the second column means the
// typing was kept and "1.50" that it was dropped. The first column is a keyword the test branches
// on; the empty one matches no branch.
void TstWidgets::lineEditEndsTheUsersEdit_data()
{
    QTest::addColumn<QString>("end");   // what follows the typing
    QTest::addColumn<QString>("shown"); // the text afterwards
    QTest::addColumn<bool>("edited");   // still the user's edit
    QTest::newRow("nothing") << "" << "7" << true;
    QTest::newRow("another window activated") << "window" << "7" << true;
    // The one ending that keeps the typed text and still clears the modified flag: the edit is
    // finished, not dropped.
    QTest::newRow("Return") << "Return" << "7" << false;
    QTest::newRow("Escape") << "Escape" << "1.50" << false;
    QTest::newRow("Tab to the next field") << "Tab" << "1.50" << false;
    QTest::newRow("Shift+Tab") << "Backtab" << "1.50" << false;
    QTest::newRow("click on another field") << "click" << "1.50" << false;
    QTest::newRow("field disabled") << "disable" << "1.50" << false;
}

// What the user typed stays theirs, through another window's activation too, until
// Return, Escape, leaving the field or the field going out of service; dropped, it gives
// way to the text the program showed.
void TstWidgets::lineEditEndsTheUsersEdit()
{
    QFETCH(QString, end);
    QFETCH(QString, shown);
    QFETCH(bool, edited);
    QWidget window;
    // The creation order of the three fields is also their tab order, so Tab leads from the middle
    // one to after and Shift+Tab to before. The layout keeps them apart, so the click lands on the
    // field meant.
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *edit = new MyLineEdit(&window);
    auto *after = new QLineEdit(&window);
    layout->addWidget(before);
    layout->addWidget(edit);
    layout->addWidget(after);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setText(QStringLiteral("1.5"));
    // The field is not being edited yet, so the text is formatted; this 1.50 is what a dropped
    // edit must bring back.
    QCOMPARE(edit->text(), QStringLiteral("1.50"));
    edit->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(edit->hasFocus());
    // Taking the focus alone must not count as an edit; the flag may only come from the typing
    // below.
    QVERIFY(!edit->isModified());
    // Selected so that the 7 replaces the text instead of being added to 1.50.
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7"));
    QVERIFY(edit->isModified());

    if (end == QLatin1String("window")) {
        QWidget another;
        another.show();
        another.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&another));
        // Checked while the other window is active, since coming back could otherwise hide a text
        // lost in between.
        QCOMPARE(edit->text(), QStringLiteral("7"));
        another.close();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Qt returns the focus to the field with the activation, so the final checks see the edit
        // still going on.
        QTRY_VERIFY(edit->hasFocus());
    } else if (end == QLatin1String("Return")) {
        QTest::keyClick(edit, Qt::Key_Return);
    } else if (end == QLatin1String("Escape")) {
        QTest::keyClick(edit, Qt::Key_Escape);
    } else if (end == QLatin1String("Tab")) {
        QTest::keyClick(edit, Qt::Key_Tab);
        QTRY_VERIFY(after->hasFocus());
    } else if (end == QLatin1String("Backtab")) {
        QTest::keyClick(edit, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(before->hasFocus());
    } else if (end == QLatin1String("click")) {
        QTest::mouseClick(after, Qt::LeftButton);
        QTRY_VERIFY(after->hasFocus());
    } else if (end == QLatin1String("disable")) {
        edit->setEnabled(false);
    }
    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->isModified(), edited);
}

// The focus alone blocks a value read, even with nothing typed, and typed text blocks it even
// without the focus. A read-only field cannot be edited, so its focus blocks nothing.
void TstWidgets::lineEditShowsFromDrive_data()
{
    QTest::addColumn<QString>("state");  // the field when a value read arrives
    QTest::addColumn<bool>("shown");     // the value read replaces the text
    QTest::newRow("untouched") << "untouched" << true;
    QTest::newRow("typed, focus in another window") << "typed away" << false;
    QTest::newRow("focus in the field, nothing typed") << "focused" << false;
    QTest::newRow("read-only with the focus") << "read-only focused" << true;
}

// The one rule of a field the drive refreshes: a value read shows unless the user edits
// the field. A refused read shows in red, a value no longer read in grey; the user's own
// text shows plain in either case, and once the edit ends the value's look returns.
void TstWidgets::lineEditShowsFromDrive()
{
    QFETCH(QString, state);
    QFETCH(bool, shown);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *edit = new MyLineEdit(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(edit);
    layout->addWidget(other);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Takes the focus away from the field under test, so that "untouched" really starts without
    // it.
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    // Reads the Active colour group explicitly, so the result does not depend on which window is
    // active at that moment.
    const auto color = [edit] { return edit->palette().color(QPalette::Active, QPalette::Text); };
    QVERIFY(edit->showFromDrive(QStringLiteral("12")));
    // The normal text colour comes from the platform's palette, so it is recorded here rather than
    // written as a constant.
    const QColor plain = color();
    if (state == QLatin1String("read-only focused"))
        edit->setReadOnly(true);
    if (state != QLatin1String("untouched")) {
        edit->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(edit->hasFocus());
    }
    // clearFocus gives Qt::OtherFocusReason, not a Tab or mouse reason, so the edit must survive
    // this loss of focus.
    if (state == QLatin1String("typed away")) {
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("7"));
        edit->clearFocus(); // another window took the focus for a while
    }
    const QString before = edit->text();
    // The second argument marks a refused read, and the result tells whether the text was taken.
    // In the "typed away" row the call returns false and leaves both the 7 and its plain colour.
    QCOMPARE(edit->showFromDrive(QStringLiteral("Fail_Device_Hardware"), false), shown);
    QCOMPARE(edit->text(), shown ? QStringLiteral("Fail_Device_Hardware") : before);
    QCOMPARE(color(), shown ? QColor(Qt::red) : plain);
    // No longer read: the value shown greys, the user's text does not.
    const bool typed = state == QLatin1String("typed away");
    // Only typed text escapes the grey. A field that is focused but untouched still shows the
    // earlier 12, so it greys although it turned the last read away.
    edit->setStale(true);
    QCOMPARE(color(), typed ? plain : edit->palette().color(QPalette::Disabled, QPalette::Text));
    // Grey wins over red: in the "untouched" row the last read was refused, yet a stale value must
    // not look like a fresh failure.
    QVERIFY(color() != QColor(Qt::red));
    edit->setStale(false);
    // The call stands first in the condition so that it runs in every row; its result matters only
    // where the field accepts values.
    QVERIFY(edit->showFromDrive(QStringLiteral("13")) || !shown);
    if (shown)
        QCOMPARE(color(), plain);
    // The grey is a matter of palette only; the field must remain editable.
    QVERIFY(edit->isEnabled());
}

// The field is never shown: the focus event is sent to it directly, which reaches the handler
// without a window.
void TstWidgets::lineEditReadOnlyIgnoresFocus()
{
    MyLineEdit edit;
    edit.setReadOnly(true);
    edit.setText(QStringLiteral("123"));
    QSignalSpy got(&edit, &MyLineEdit::getFocus);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(&edit, &in);
    // Selecting on focus happens after the event itself, so pending events must run before its
    // absence proves anything.
    QCoreApplication::processEvents();
    QCOMPARE(got.count(), 0);
    QVERIFY(!edit.hasSelectedText());
}

// Opening the list takes the focus from the box, and that must not be reported as the user leaving
// it. The real departure at the end brings lostFocus to exactly one, which also shows that the
// popup added none.
void TstWidgets::unitComboBoxPopupIsNotLeaving()
{
    QWidget window;
    auto *other = new QLineEdit(&window);
    auto *box = new UnitComboBox(&window);
    // QComboBox opens no popup when it has no items.
    box->addItems({QStringLiteral("DEC"), QStringLiteral("rpm")});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy lost(box, &UnitComboBox::lostFocus);
    QSignalSpy hid(box, &UnitComboBox::sig_hidPopup);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());

    box->showPopup();
    QCoreApplication::processEvents();
    auto *list = box->findChild<QListView *>();
    QVERIFY(list);
    QVERIFY(list->styleSheet().contains(QLatin1String("lightyellow")));
    // Sent by hand, so the check does not depend on the platform delivering a focus-out for the
    // popup.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QCoreApplication::sendEvent(box, &out);
    QCOMPARE(lost.count(), 0);

    box->hidePopup();
    QCOMPARE(hid.count(), 1);
    other->setFocus();
    QTRY_COMPARE(lost.count(), 1);
}

// Filling an empty QComboBox normally makes the first item current and emits currentIndexChanged;
// setItems has to keep that from listeners, on the first fill and on a refill.
void TstWidgets::comboBoxSetItemsIsSilent()
{
    MyComboBox box;
    QSignalSpy changed(&box, qOverload<int>(&QComboBox::currentIndexChanged));
    box.setItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    QCOMPARE(changed.count(), 0);
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(2), QStringLiteral("C"));
    QCOMPARE(box.itemData(1, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    // lineEdit() is null unless the box is editable, so the box must be editable with its field
    // closed to typing.
    QVERIFY(box.lineEdit()->isReadOnly());
    // A second call replaces the list: one item is left, not four.
    box.setItems({QStringLiteral("X")});
    QCOMPARE(box.count(), 1);
    QCOMPARE(changed.count(), 0);
}

// An invalid colour stands for a cancelled question. The rows use different channels, so a fixed
// channel number in the key or the signal would fail one of them.
void TstWidgets::colorComboBox_data()
{
    QTest::addColumn<QColor>("answer");
    QTest::addColumn<int>("channel");
    QTest::newRow("accepted") << QColor(0x12, 0xab, 0x34) << 3;
    QTest::newRow("cancelled") << QColor() << 2;
}

void TstWidgets::colorComboBox()
{
    QFETCH(QColor, answer);
    QFETCH(int, channel);
    TestWorkDir dir;
    QVERIFY(dir.isValid());
    PromptRecorder prompt;
    // Queued before the click, because the question is asked and answered within it.
    prompt.colors.append(answer);

    const QString ini = QStringLiteral("./sys/sys.ini");
    const QString key = QStringLiteral("/scope/ch%1_color").arg(channel);
    MyColorComboBox box;
    // Set before setColor, which stores the colour under the channel's key: channel 3 gives
    // /scope/ch3_color.
    box.m_num = channel;
    box.setColor(QColor(Qt::blue));
    QCOMPARE(MyIniFile::readValue(ini, key), QStringLiteral("#0000ff"));
    // Created after setColor, so only a change made through the click is counted.
    QSignalSpy changed(&box, &MyColorComboBox::sig_ColorChanged);

    // A click on the swatch asks with the colour shown.
    QTest::mouseClick(box.colorLineEdit(), Qt::LeftButton);
    // value(0) yields an invalid colour when nothing was asked, so the comparison fails instead of
    // reading past the list.
    QCOMPARE(prompt.colorAsked.value(0), QColor(Qt::blue));
    if (answer.isValid()) {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<QColor>(), answer);
        QCOMPARE(changed.at(0).at(1).toInt(), channel);
        QCOMPARE(box.color(), answer);
        QCOMPARE(box.colorLineEdit()->color(), answer);
        QCOMPARE(MyIniFile::readValue(ini, key), answer.name());
    } else {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(box.color(), QColor(Qt::blue));
        QCOMPARE(MyIniFile::readValue(ini, key), QStringLiteral("#0000ff"));
    }
}

// The bar runs to 100, so one unit is 2 pixels. The failed part lies within the value: 60 with 10
// failed gives (60 - 10) * 2 = 100 green and 20 red, and the remaining 80 stay grey. Values are
// held to 0..100 and failures to the value, so 80 failed of 30 done draws 60 red and no green.
void TstWidgets::progressBarColours_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("green");   // widths in pixels of a 200 px bar
    QTest::addColumn<int>("red");
    QTest::addColumn<int>("shownValue");
    QTest::newRow("done") << 100 << 0 << 200 << 0 << 100;
    QTest::newRow("partly failed") << 60 << 10 << 100 << 20 << 60;
    QTest::newRow("nothing yet") << 0 << 0 << 0 << 0 << 0;
    QTest::newRow("above maximum") << 150 << 0 << 200 << 0 << 100;
    QTest::newRow("below zero") << -20 << -5 << 0 << 0 << 0;
    QTest::newRow("more failed than done") << 30 << 80 << 0 << 60 << 30;
}

void TstWidgets::progressBarColours()
{
    QFETCH(int, value);
    QFETCH(int, failed);
    QFETCH(int, green);
    QFETCH(int, red);
    QFETCH(int, shownValue);
    MyProgressBar bar;
    bar.resize(200, 20);
    bar.setProgress(value, failed);
    QCOMPARE(bar.progress(), shownValue);
    QCOMPARE(bar.value(), shownValue);
    const QImage image = bar.grab().toImage();
    // On a scaled display the grabbed image is wider than 200 pixels: at 400 the ratio is 2, and
    // position 50 is read at pixel 100.
    const qreal ratio = image.width() / 200.0;
    // Sample the top row, away from the centred text.
    auto colourAt = [&](int x) { return image.pixelColor(int(x * ratio), 1); };
    // Each stretch is sampled in its middle, and one of zero width is skipped as it has no pixel.
    // "Partly failed" reads green at 50, red at 110 and grey at 160.
    if (green > 0)
        QCOMPARE(colourAt(green / 2), QColor(Qt::green));
    if (red > 0)
        QCOMPARE(colourAt(green + red / 2), QColor(Qt::red));
    if (green + red < 200 && shownValue != 100)
        QCOMPARE(colourAt((green + red + 200) / 2), QColor(Qt::gray));
}

void TstWidgets::mdiSubWindowMaximizeToggles()
{
    QMdiArea area;
    area.resize(600, 400);
    // Made with new because the area becomes its parent and deletes it.
    auto *window = new MyMdiSubWindow;
    area.addSubWindow(window);
    window->setTitle(QStringLiteral("Title"));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QCOMPARE(window->windowTitle(), QStringLiteral("Title"));
    auto *maximize = window->findChild<QToolButton *>(QStringLiteral("MaximizeButton"));
    QVERIFY(maximize);
    QVERIFY(window->findChild<QWidget *>(QStringLiteral("TitleBar")));
    maximize->click();
    QVERIFY(window->isMaximized());
    maximize->click();
    QVERIFY(!window->isMaximized());
    window->findChild<QToolButton *>(QStringLiteral("CloseButton"))->click();
    // The pointer is read after the click, so closing must hide the window without deleting it on
    // the spot.
    QVERIFY(window->isHidden());
}

// Losing the focus shakes the dialog only when it is both modal and visible; each condition is
// tested missing before both hold.
void TstWidgets::shakeDialogOnlyWhenModalAndShown()
{
    ShakeDialog dialog;
    dialog.resize(200, 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto sendFocusOut = [&dialog] {
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QCoreApplication::sendEvent(&dialog, &out);
    };
    // Non-modal: no shake, no animation.
    sendFocusOut();
    QCOMPARE(dialog.findChildren<QPropertyAnimation *>().size(), 0);
    // Modal but hidden: no shake either.
    dialog.hide();
    // Qt applies a changed modality only when the window is shown again, hence the hide before it
    // and the show after.
    dialog.setWindowModality(Qt::ApplicationModal);
    sendFocusOut();
    QCOMPARE(dialog.findChildren<QPropertyAnimation *>().size(), 0);
    // Modal and shown: it shakes, then ends centred on the screen (moved off centre first,
    // since showing a dialog centres it anyway).
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Far beyond the one pixel allowed below, so a dialog that never moved cannot pass.
    const QPoint offCentre = dialog.pos() + QPoint(37, 23);
    dialog.move(offCentre);
    QTRY_COMPARE(dialog.pos(), offCentre);
    sendFocusOut();
    // The animations are children of the dialog and exist as soon as the handler returns, so they
    // are counted before any has finished.
    QCOMPARE(dialog.findChildren<QPropertyAnimation *>().size(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(qAbs(dialog.frameGeometry().center().x() -
                                  dialog.screen()->geometry().center().x()) <= 1 &&
                                 qAbs(dialog.frameGeometry().center().y() -
                                      dialog.screen()->geometry().center().y()) <= 1,
                             2000);
}

namespace {
// A type of its own, with the inherited constructors, so that instance() can build it.
class Probe : public QWidget
{
public:
    using QWidget::QWidget;
};
} // namespace

void TstWidgets::widgetSingletonRebuildsWhenGone()
{
    // The QPointer turns null by itself when the widget is destroyed, which is how a later call
    // can tell that it must build again.
    static QPointer<Probe> slot;
    static QMutex mutex;
    Probe *first = WidgetSingleton::instance(slot, mutex);
    QVERIFY(first);
    QCOMPARE(WidgetSingleton::instance(slot, mutex), first);
    // A sub-window that owned it deletes it: the next call builds a new one.
    {
        QWidget owner;
        // The owner dies at the closing brace and takes its child along; first dangles from there
        // on and is not used again.
        first->setParent(&owner);
    }
    QVERIFY(slot.isNull());
    Probe *second = WidgetSingleton::instance(slot, mutex);
    // Not compared with first, since the allocator may hand out the same address again.
    QVERIFY(second);
    QCOMPARE(WidgetSingleton::instance(slot, mutex), second);
}

QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
