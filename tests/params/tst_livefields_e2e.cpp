// Fields the drive refreshes, through the main window against the simulated drive on a
// pseudo-terminal: a value typed into a table cell, the dictionary window, the scope's
// trigger level or sample count is written exactly as typed, once, whatever happens while
// it is typed (a scope capture, a recording uploaded, a slow drive, another window active
// while replies arrive), and no field is taken out of service meanwhile. A value's age
// shows by its look: a slow drive's old values look stale, a healthy link's never do with
// every window open.
#include "mainwindow/mylineedit.h"
#include "mainwindow/myreadouts.h"
#include "mainwindow/unitcombobox.h"
#include "params/dictionarywidget.h"
#include "params/specialisttable.h"
#include "tests/scope/scopewindowe2e.h"
#include "tests/support/seriale2elink.h"

#include <QGraphicsEffect>
#include <QTableView>

#include <algorithm>

namespace {

// Counts the times a widget is taken out of service.
class DisabledWatch : public QObject
{
public:
    explicit DisabledWatch(QWidget *widget) : m_widget(widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (watched == m_widget && e->type() == QEvent::EnabledChange && !m_widget->isEnabled())
            ++count;
        return false;
    }

private:
    QWidget *m_widget;
};

} // namespace

class TstLiveFieldsE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void typedValueWrittenOnce_data();
    void typedValueWrittenOnce();
    void typedNumberReachesTheDrive_data();
    void typedNumberReachesTheDrive();
    void slowDriveValuesLookStale();
    void healthyLinkKeepsEveryWindowCurrent();

private:
    SpecialistTable *openTable(QAction *action)
    {
        action->trigger();
        QMdiSubWindow *window = m_window->getSubWindowByActionName(action->objectName());
        return window ? qobject_cast<SpecialistTable *>(window->widget()) : nullptr;
    }
    static int rowOf(SpecialistTable *table, uint od)
    {
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->rowOD(row) == od)
                return row;
        }
        return -1;
    }
    // The writes of od from the log entry first on are one write of raw: a single request,
    // or that request repeated by the supervision while the drive had not answered it (a
    // drive slower than its tick), with no other request in between.
    bool oneWrite(uint od, quint32 raw, int first, QString *detail)
    {
        const QList<Request> all = requests(first);
        int from = -1, to = -1;
        for (int i = 0; i < all.size(); ++i) {
            if (!all.at(i).isWrite() || all.at(i).od != od)
                continue;
            if (all.at(i).data != raw) {
                *detail = QStringLiteral("a write of %1").arg(all.at(i).data, 8, 16, QLatin1Char('0'));
                return false;
            }
            from = from < 0 ? i : from;
            to = i;
        }
        for (int i = from; i >= 0 && i <= to; ++i) {
            if (!all.at(i).isWrite() || all.at(i).od != od) {
                *detail = QStringLiteral("two writes, requests %1 and %2").arg(from).arg(to);
                return false;
            }
        }
        *detail = QStringLiteral("no write");
        return from >= 0;
    }
    int readsOf(uint od, int first)
    {
        int count = 0;
        for (const Request &r : requests(first))
            count += r.isRead() && r.od == od;
        return count;
    }
    // The drive's log: the longest time between two reads of one object, over the objects
    // read at least twice from the entry first on, and that object.
    QPair<qint64, uint> longestReadInterval(int first)
    {
        const QVector<SimDrive::LogEntry> log = m_host->requestLog();
        QHash<uint, qint64> last;
        QPair<qint64, uint> longest{0, 0};
        const QList<Request> all = requests(0);
        // requests() skips entries it cannot decode: walk the log and the decoded list together.
        int decoded = 0;
        for (int i = 0; i < log.size(); ++i) {
            const SimDrive::LogEntry &e = log.at(i);
            if (!(e.link == QLatin1String("serial") && e.bytes.size() == 10))
                continue;
            const Request &r = all.at(decoded++);
            if (i < first || !r.isRead())
                continue;
            const auto seen = last.constFind(r.od);
            if (seen != last.constEnd() && e.ms - seen.value() > longest.first)
                longest = {e.ms - seen.value(), r.od};
            last.insert(r.od, e.ms);
        }
        return longest;
    }
    // When the drive last received a read of od (its clock), -1 when never.
    qint64 lastReadMs(uint od)
    {
        qint64 at = -1;
        for (const SimDrive::LogEntry &e : m_host->requestLog()) {
            if (e.link == QLatin1String("serial") && e.bytes.size() == 10 && quint8(e.bytes[1]) == 0x40
                && ((uint(quint8(e.bytes[3])) << 16) | (uint(quint8(e.bytes[2])) << 8) | quint8(e.bytes[4])) == od)
                at = e.ms;
        }
        return at;
    }
    QList<QWidget *> staleWidgets() const
    {
        QList<QWidget *> out;
        for (QWidget *w : m_window->findChildren<QWidget *>()) {
            if (MyReadOuts::looksStale(w))
                out << w;
        }
        return out;
    }
    void activateMainWindow()
    {
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    SerialE2ELink m_link;
    int m_replies = 0;
    QMetaObject::Connection m_replyCount;
};

void TstLiveFieldsE2E::initTestCase() { startLink(m_link); }

void TstLiveFieldsE2E::cleanupTestCase() { stopLink(m_link); }

void TstLiveFieldsE2E::init()
{
    // The trigger source the drive holds: the actual position, 32 bits.
    sim(QStringLiteral("set 23000C 0x60630020"));
    openScope();
    QTRY_VERIFY_WITH_TIMEOUT(Global::instance()->m_versionChecked.load(), 10000);
    m_replies = 0;
    m_replyCount = QObject::connect(MySubject::instance(), &MySubject::updateData, MySubject::instance(),
                                    [this] { ++m_replies; });
}

void TstLiveFieldsE2E::cleanup()
{
    QObject::disconnect(m_replyCount);
    m_host->command(QStringLiteral("delay 0"));
    m_host->command(QStringLiteral("wire off"));
    if (m_scope && m_scope->captureState() != ScopeWidget::CaptureIdle) {
        startButton()->click();
        waitIdleAndPolling();
    }
    closeScope();
}

void TstLiveFieldsE2E::typedValueWrittenOnce_data()
{
    QTest::addColumn<QString>("place");     // table, dictionary, level or samples
    QTest::addColumn<QString>("condition"); // pc, upload, away, or the drive's delay in ms
    const QStringList places{"table", "dictionary", "level", "samples"};
    for (const QString &place : places) {
        for (const char *condition : {"pc", "upload", "away", "0", "60", "250", "450"}) {
            // The scope holds its own recorder settings while it captures.
            const bool scopeField = place == QLatin1String("level") || place == QLatin1String("samples");
            if (scopeField && (qstrcmp(condition, "pc") == 0 || qstrcmp(condition, "upload") == 0))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(place, QLatin1String(condition))))
                << place << QString::fromLatin1(condition);
        }
    }
}

// The value typed reaches the drive exactly once, as typed, and the field stays in service
// with the typed text until Return, while replies arrive.
void TstLiveFieldsE2E::typedValueWrittenOnce()
{
    QFETCH(QString, place);
    QFETCH(QString, condition);
    Global *g = Global::instance();

    // The place: its field, the object written and the raw value the typed text gives.
    MyLineEdit *field = nullptr;
    uint od = 0;
    QString typed;
    quint32 raw = 0;
    if (place == QLatin1String("table")) {
        SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
        QVERIFY(table);
        const int row = rowOf(table, 0x607100);
        QVERIFY(row >= 0);
        table->unitChooser(row)->setCurrentText(QStringLiteral("%"));
        field = table->valueEditor(row);
        od = 0x607100;
        typed = QStringLiteral("12");
        raw = 120;
    } else if (place == QLatin1String("dictionary")) {
        m_window->form()->actionObject_Dictionary->trigger();
        DictionaryWidget *dictionary = DictionaryWidget::instance();
        dictionary->m_od = 0x100C00;
        dictionary->showCurrentOD();
        auto *view = dictionary->findChild<QTableView *>(QStringLiteral("tableViewCurrentOD"));
        field = qobject_cast<MyLineEdit *>(view->indexWidget(view->model()->index(0, 0)));
        auto *unitBox = qobject_cast<QComboBox *>(view->indexWidget(view->model()->index(0, 1)));
        QVERIFY(unitBox);
        unitBox->setCurrentText(QStringLiteral("s"));
        od = 0x100C00;
        typed = QStringLiteral("2");
        raw = 2000;
    } else if (place == QLatin1String("level")) {
        QTRY_VERIFY_WITH_TIMEOUT(child<QCheckBox>(QStringLiteral("checkBoxTriggerSource"))->isChecked(), 10000);
        child<QComboBox>(QStringLiteral("comboBoxTrigLevelUnit"))->setCurrentText(QStringLiteral("inc"));
        field = qobject_cast<MyLineEdit *>(child<QLineEdit>(QStringLiteral("lineEditTrigLevel")));
        od = 0x23000D;
        typed = QStringLiteral("-1000");
        raw = 0xFFFFFC18;
    } else {
        field = qobject_cast<MyLineEdit *>(child<QLineEdit>(QStringLiteral("lineEditSamples")));
        od = 0x23000A;
        typed = QStringLiteral("123");
        raw = 123;
    }
    QVERIFY(field);
    QTRY_VERIFY_WITH_TIMEOUT(!field->text().isEmpty(), 10000);
    DisabledWatch watch(field);

    // The condition while the value is typed.
    if (condition == QLatin1String("pc")) {
        child<QComboBox>(QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
        pick(1, kPos);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_scope->rawValues(1).size() >= 10, 20000);
    } else if (condition == QLatin1String("upload")) {
        pick(1, kPos);
        settleMapping({0, 0, 0, 0, 0x60630020, 0});
        child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
        setSamples(1500);
        startButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_scope->rawValues(1).size() >= 3, 20000);
        const int stage = g->m_driverScopeState.load();
        QVERIFY2(stage == Read60 || stage == Read70, qPrintable(QString::number(stage)));
    } else if (condition != QLatin1String("away")) {
        sim(QStringLiteral("delay %1").arg(condition));
    }
    if (QTest::currentTestFailed())
        return;
    activateMainWindow();
    const int first = logSize();

    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    QTRY_VERIFY(field->hasFocus());
    typeOver(field, typed);
    QCOMPARE(field->text(), typed);
    if (condition == QLatin1String("away")) {
        // Another window takes the activation while the drive answers reads of the object.
        QWidget other;
        other.setWindowTitle(QStringLiteral("Another window"));
        other.resize(240, 120);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        const int reads = readsOf(od, first);
        QTRY_VERIFY_WITH_TIMEOUT(readsOf(od, first) >= reads + 2, 20000);
        const int replies = m_replies;
        QTRY_VERIFY_WITH_TIMEOUT(m_replies >= replies + 2, 10000);
        QCOMPARE(field->text(), typed);
        other.close();
        activateMainWindow();
        QTRY_VERIFY(field->hasFocus());
    } else {
        // Replies arrive while the text waits for its Return.
        const int replies = m_replies;
        QTRY_VERIFY_WITH_TIMEOUT(m_replies >= replies + 3, 20000);
    }
    QCOMPARE(field->text(), typed);
    QVERIFY(field->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);

    QTRY_VERIFY_WITH_TIMEOUT(writesOf(od, raw, first) >= 1, 20000);
    // Some requests later still the one write.
    const int after = logSize();
    QTRY_VERIFY_WITH_TIMEOUT(logSize() >= after + 6, 20000);
    QString detail;
    QVERIFY2(oneWrite(od, raw, first, &detail), qPrintable(detail));
    QCOMPARE(watch.count, 0);
    QVERIFY(field->isEnabled());
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
    // The capture ends as the user ends it; the link polls again.
    if (m_scope->captureState() != ScopeWidget::CaptureIdle) {
        startButton()->click();
        waitIdleAndPolling();
    }
}

void TstLiveFieldsE2E::typedNumberReachesTheDrive_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("value"); // what the drive holds: the typed number, in 0.1 %
    QTest::newRow("-010") << "-010" << -100;
    QTest::newRow("+010") << "+010" << 100;
    QTest::newRow("-0010") << "-0010" << -100;
    QTest::newRow("blank before") << " 12" << 120;
    QTest::newRow("blank after") << "12 " << 120;
}

// A number typed in a formula unit reaches the drive as the decimal number it reads as,
// the blanks beside it dropped: Target Torque in %, written as N*10.
void TstLiveFieldsE2E::typedNumberReachesTheDrive()
{
    QFETCH(QString, typed);
    QFETCH(int, value);
    const uint od = 0x607100;
    sim(QStringLiteral("set 607100 0"));
    SpecialistTable *table = openTable(m_window->form()->actionBasicOperationSpecialist);
    QVERIFY(table);
    const int row = rowOf(table, od);
    QVERIFY(row >= 0);
    table->unitChooser(row)->setCurrentText(QStringLiteral("%"));
    MyLineEdit *field = table->valueEditor(row);
    QVERIFY(field);
    QTRY_VERIFY_WITH_TIMEOUT(!field->text().isEmpty() && field->isEnabled(), 10000);
    activateMainWindow();
    const int first = logSize();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    QTRY_VERIFY(field->hasFocus());
    typeOver(field, typed);
    QCOMPARE(field->text(), typed);
    QTest::keyClick(field, Qt::Key_Return);
    const auto written = [&] {
        for (const Request &r : requests(first)) {
            if (r.isWrite() && r.od == od)
                return true;
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(written(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(qint16(m_host->numericValue(od)), qint16(value), 10000);
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

// The drive answers every request 450 ms late: two tables and the scope open keep the
// status strip's actual position unread for longer than a value may be old and still look
// current, so it looks stale, stays in service, and looks current again with its next reply.
void TstLiveFieldsE2E::slowDriveValuesLookStale()
{
    QVERIFY(openTable(m_window->form()->actionBasicOperationSpecialist));
    QVERIFY(openTable(m_window->form()->actionDriver_Properties));
    QLineEdit *pos = m_window->form()->lineEditPosActual;
    QTRY_VERIFY_WITH_TIMEOUT(pos->isEnabled() && !pos->text().isEmpty(), 10000);
    DisabledWatch watch(pos);
    sim(QStringLiteral("delay 450"));
    QTRY_VERIFY_WITH_TIMEOUT(MyReadOuts::looksStale(pos), 60000);
    // The drive's log agrees: the object has not been read for about that long.
    QVERIFY2(driveMs() - lastReadMs(kPos) > MyReadOuts::kStaleMs - 1000,
             qPrintable(QString::number(driveMs() - lastReadMs(kPos))));
    QVERIFY(pos->isEnabled());
    QVERIFY(pos->palette().color(QPalette::Text) != QColor(Qt::black));
    QTRY_VERIFY_WITH_TIMEOUT(!MyReadOuts::looksStale(pos), 60000);
    QCOMPARE(watch.count, 0);
}

// A healthy link (115200 baud on the wire) with every window open: every parameter table,
// Driver Properties, both PDO pages, the dictionary window, the scope, both digital I/O
// pages and the error windows. For longer than the stale age no value looks stale; the
// longest time between two reads of one object is printed.
void TstLiveFieldsE2E::healthyLinkKeepsEveryWindowCurrent()
{
    sim(QStringLiteral("wire 115200"));
    QStringList actions{"actionMotorSettings",    "actionECANSettings",  "actionDriver_Properties",
                        "actionRPDO",             "actionTPDO",          "actionObject_Dictionary",
                        "actionDigital_In",       "actionDigital_Out",   "actionError_Display",
                        "actionError_History"};
    for (QAction *action : m_window->findChildren<QAction *>()) {
        if (action->objectName().endsWith(QLatin1String("Specialist")))
            actions << action->objectName();
    }
    for (const QString &name : actions) {
        auto *action = m_window->findChild<QAction *>(name);
        QVERIFY2(action, qPrintable(name));
        action->trigger();
    }
    DictionaryWidget::instance()->m_od = 0x606400;
    DictionaryWidget::instance()->showCurrentOD();
    // One whole round first: every window's values arrive.
    const int warm = logSize();
    QTRY_VERIFY_WITH_TIMEOUT(readsOf(kPos, warm) >= 2, 30000);
    QElapsedTimer round;
    round.start();
    QTRY_VERIFY_WITH_TIMEOUT(longestReadInterval(warm).first > 0 && round.elapsed() > 3000, 30000);
    const int first = logSize();
    QElapsedTimer watched;
    watched.start();
    QStringList stale;
    while (watched.elapsed() < MyReadOuts::kStaleMs + 2000) {
        for (QWidget *w : staleWidgets())
            stale << w->objectName() + QLatin1Char('/') + (w->parentWidget() ? w->parentWidget()->objectName() : QString())
                         + QLatin1Char('=') + (qobject_cast<QLineEdit *>(w) ? qobject_cast<QLineEdit *>(w)->text() : QString());
        QTest::qWait(200);
    }
    const QPair<qint64, uint> longest = longestReadInterval(first);
    Global *g = Global::instance();
    qInfo("longest interval between two reads of one object: %lld ms (%06X); stale age %d ms; polled %d + %d objects",
          longest.first, longest.second, MyReadOuts::kStaleMs, int(g->pollList(Global::ListA).size()),
          int(g->pollList(Global::ListB).size()));
    stale.removeDuplicates();
    QVERIFY2(stale.isEmpty(), qPrintable(stale.join(QLatin1Char(' '))));
    QVERIFY(longest.first < MyReadOuts::kStaleMs);
}

QTEST_MAIN(TstLiveFieldsE2E)
#include "tst_livefields_e2e.moc"
