// The program's windows against a drive slower than supervision's tick (0, 250 and 450 ms per
// answer): supervision sends a request again while the drive still answers it, and that
// request's other answer never answers the next one. Values typed in a row into a table cell
// and into the scope's Samples field are each told with their own value, the field ends on
// the last value, no read of the object fails, and the drive received each value once in
// turn; the recorder's start is sent once per Start and the recording is whole. Built twice:
// on a pseudo-terminal (tst_slowdrive_window_e2e) and on a virtual CAN bus
// (tst_slowdrive_window_can_e2e, VT_SCOPE_TEST_CAN).
#include "mainwindow/mylineedit.h"
#include "mainwindow/unitcombobox.h"
#include "params/specialisttable.h"
#include "tests/scope/scopewindowe2e.h"
#ifdef VT_SCOPE_TEST_CAN
#include "tests/scope/scopecane2elink.h"
using ScopeTestLink = ScopeCanE2ELink;
#else
#include "tests/support/seriale2elink.h"
using ScopeTestLink = SerialE2ELink;
#endif

class TstSlowDriveWindowE2E : public QObject, public ScopeWindowE2E
{
    Q_OBJECT
private slots:
    void initTestCase() { startLink(m_link); }
    void cleanupTestCase() { stopLink(m_link); }
    void init() { openScope(); }
    void cleanup()
    {
        m_host->command(QStringLiteral("delay 0"));
        if (m_scope && m_scope->captureState() != ScopeWidget::CaptureIdle) {
            startButton()->click();
            waitIdleAndPolling();
        }
        closeScope();
    }
    void writesInARow_data();
    void writesInARow();
    void armOncePerStart();

private:
    // The values of od the drive was written, in order (a value repeated by supervision is one).
    QList<quint32> valuesWritten(uint od, int first)
    {
        QList<quint32> out;
        for (const Request &r : requests(first)) {
            if (r.isWrite() && r.od == od && (out.isEmpty() || out.last() != (r.data & 0xFFFF)))
                out << (r.data & 0xFFFF);
        }
        return out;
    }

    ScopeTestLink m_link;
};

void TstSlowDriveWindowE2E::writesInARow_data()
{
    QTest::addColumn<QString>("place"); // table or samples
    QTest::addColumn<int>("delayMs");
    for (const char *place : {"table", "samples"}) {
        for (int delay : {0, 250, 450}) {
            QTest::addRow("%s, %d ms", place, delay) << QString::fromLatin1(place) << delay;
        }
    }
}

// Four values typed in a row, each once the drive has the one before and the program was told
// so (answers to repeats may still be on their way); the object is polled. From the moment
// the drive holds a value until the next is typed, the field shows that value and nothing
// else.
void TstSlowDriveWindowE2E::writesInARow()
{
    QFETCH(QString, place);
    QFETCH(int, delayMs);
    QLineEdit *field = nullptr;
    uint od = 0;
    QStringList typed;
    QList<quint32> raw;
    if (place == QLatin1String("table")) {
        m_window->form()->actionBasicOperationSpecialist->trigger();
        QMdiSubWindow *window =
            m_window->getSubWindowByActionName(m_window->form()->actionBasicOperationSpecialist->objectName());
        auto *table = window ? qobject_cast<SpecialistTable *>(window->widget()) : nullptr;
        QVERIFY(table);
        int row = -1;
        for (int r = 0; r < table->model()->rowCount() && row < 0; ++r)
            row = table->rowOD(r) == 0x607100 ? r : -1;
        QVERIFY(row >= 0);
        table->unitChooser(row)->setCurrentText(QStringLiteral("DEC"));
        field = table->valueEditor(row);
        od = 0x607100;
        typed = QStringList{"111", "112", "113", "114"};
    } else {
        field = child<QLineEdit>(QStringLiteral("lineEditSamples"));
        od = 0x23000A;
        typed = QStringList{"101", "102", "103", "104"};
    }
    for (const QString &t : typed)
        raw << t.toUInt();
    QVERIFY(field);
    QTRY_VERIFY_WITH_TIMEOUT(!field->text().isEmpty(), 10000);
    QStringList told;
    QList<QPair<QString, bool>> relayed;
    const QMetaObject::Connection c1 = QObject::connect(
        MySubject::instance(), &MySubject::writeReplied, m_scope, [&](uint o, const QString &text, bool ok) {
            if (o == od)
                told << text + (ok ? QString() : QStringLiteral(" (failed)"));
        });
    const QMetaObject::Connection c2 = QObject::connect(
        MySubject::instance(), &MySubject::updateData, m_scope, [&](uint o, const QString &text, bool ok) {
            if (o == od)
                relayed << qMakePair(text, ok);
        });
    // Every text the field shows while the user is not typing, watched all along.
    bool typing = false;
    QStringList shown;
    const QMetaObject::Connection c3 = QObject::connect(field, &QLineEdit::textChanged, m_scope, [&](const QString &text) {
        if (!typing)
            shown << text;
    });
    sim(QStringLiteral("delay %1").arg(delayMs));
    const int first = logSize();
    for (int i = 0; i < typed.size(); ++i) {
        QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
        QTRY_VERIFY(field->hasFocus());
        typing = true;
        typeOver(field, typed.at(i));
        QTest::keyClick(field, Qt::Key_Return);
        typing = false;
        // From the moment the drive holds the value until the next is typed (once the
        // program was told and a few requests later), the field shows it and nothing else.
        QTRY_VERIFY_WITH_TIMEOUT(writesOf(od, raw.at(i), first) >= 1, 20000);
        const int shownFrom = shown.size();
        QCOMPARE(field->text(), typed.at(i));
        QTRY_VERIFY_WITH_TIMEOUT(told.size() >= i + 1, 20000);
        const int asked = logSize();
        // A few requests later the answers still due for the write have come.
        QTRY_VERIFY_WITH_TIMEOUT(requests(asked).size() >= 4, 20000);
        QCOMPARE(field->text(), typed.at(i));
        const QStringList since = shown.mid(shownFrom);
        QVERIFY2(since.count(typed.at(i)) == since.size(),
                 qPrintable(QStringLiteral("after %1 the field showed: %2").arg(typed.at(i), since.join(QLatin1Char(' ')))));
    }
    QObject::disconnect(c3);
    QTRY_VERIFY_WITH_TIMEOUT(told.size() >= typed.size(), 20000);
    // A read of the object more: the answers still due have come by then.
    const int reads = relayed.size();
    QTRY_VERIFY_WITH_TIMEOUT(relayed.size() >= reads + 1, 60000);
    QObject::disconnect(c1);
    QObject::disconnect(c2);

    QCOMPARE(told, typed);
    QStringList failed;
    for (const auto &r : relayed) {
        if (!r.second)
            failed << r.first;
    }
    QVERIFY2(failed.isEmpty(), qPrintable(failed.join(QLatin1Char(' '))));
    for (int i = reads; i < relayed.size(); ++i)
        QCOMPARE(relayed.at(i).first, typed.last());
    QTRY_COMPARE_WITH_TIMEOUT(field->text(), typed.last(), 10000);
    QCOMPARE(valuesWritten(od, first), raw);
    QCOMPARE(Global::instance()->m_connectionState.load(), int(Opened));
    QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
}

// The drive answers 450 ms late: each Start writes the recorder's start once, and the
// recording it gives is whole.
void TstSlowDriveWindowE2E::armOncePerStart()
{
    pickFourChannels();
    child<QCheckBox>(QStringLiteral("checkBoxSingle"))->setChecked(true);
    setSamples(5);
    if (QTest::currentTestFailed())
        return;
    sim(QStringLiteral("delay 450"));
    for (int start = 0; start < 2; ++start) {
        const int first = logSize();
        startButton()->click();
        waitIdleAndPolling(60000);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(writesOf(kArm, 1, first), 1);
        verifyFourChannelRamp(5);
        QVERIFY2(m_prompts->messages.isEmpty(), qPrintable(m_prompts->messages.value(0).text));
    }
}

QTEST_MAIN(TstSlowDriveWindowE2E)
#include "tst_slowdrive_window_e2e.moc"
