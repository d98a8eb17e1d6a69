// The command page: each button queues its write and pauses supervision with the
// buttons off; a reboot reads the unit-formula inputs again when the pause ends.
#include "params/initsaverebootwidget.h"
#include "params/writesettingswidget.h"
#include "tests/params/transferfixture.h"

class TstInitSaveReboot : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultPause();
    void commands_data();
    void commands();
    void noLink_data();
    void noLink();
    void texts();
    void overlappingPauses_data();
    void overlappingPauses();
    void pauseStartedTwiceHoldsOnce();
    void holdInsidePause();
    void otherStartsWaitForThePause();

private:
    std::unique_ptr<TransferFixture> f;
};

void TstInitSaveReboot::init()
{
    f.reset(new TransferFixture);
    QVERIFY(f->isValid());
    SupervisionPause::setPauseOverride(300);
}

void TstInitSaveReboot::cleanup()
{
    f.reset();
    SupervisionPause::setPauseOverride(0);
}

void TstInitSaveReboot::defaultPause()
{
    SupervisionPause::setPauseOverride(0);
    QCOMPARE(SupervisionPause::pauseMs(), 2000);
}

void TstInitSaveReboot::commands_data()
{
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<uint>("od");
    QTest::addColumn<quint32>("raw");
    QTest::addColumn<bool>("reboot");
    QTest::addColumn<quint32>("abort"); // the drive's answer to the write: 0 carried out
    QTest::addColumn<QString>("said");  // what the user is told
    QTest::newRow("save control") << "pushButtonSaveControl" << 0x2FF001u << 1u << false << 0u << QString();
    QTest::newRow("save motor") << "pushButtonSaveMotor" << 0x2FF003u << 1u << false << 0u << QString();
    QTest::newRow("init control") << "pushButtonInitControl" << 0x2FF001u << 10u << false << 0u << QString();
    QTest::newRow("reboot") << "pushButtonReboot" << 0x2FFF00u << 0xAA55u << true << 0u << QString();
    QTest::newRow("save control refused")
        << "pushButtonSaveControl" << 0x2FF001u << 1u << false << 0x08000022u
        << "Save Control Parameters was refused by the drive: Fail_Device_State";
    QTest::newRow("save motor refused") << "pushButtonSaveMotor" << 0x2FF003u << 1u << false << 0x08000000u
                                        << "Save Motor Parameters was refused by the drive: General_Error";
    // A code the table has no name for: shown beside the general name.
    QTest::newRow("save control refused, code without a name")
        << "pushButtonSaveControl" << 0x2FF001u << 1u << false << 0x06040042u
        << "Save Control Parameters was refused by the drive: Unknown_Error (0x06040042)";
}

void TstInitSaveReboot::commands()
{
    QFETCH(QString, buttonName);
    QFETCH(uint, od);
    QFETCH(quint32, raw);
    QFETCH(bool, reboot);
    QFETCH(quint32, abort);
    QFETCH(QString, said);
    Global *g = Global::instance();
    InitSaveRebootWidget page;
    const QList<QPushButton *> buttons = page.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 4);
    page.findChild<QPushButton *>(buttonName)->click();
    QCOMPARE(g->pendingWrites(), (QList<QPair<uint, quint32>>{{od, raw}}));
    QVERIFY(f->prompts.messages.isEmpty());
    for (QPushButton *b : buttons)
        QVERIFY(!b->isEnabled());
    QVERIFY(!SupervisedPrompts::supervisionRunning());
    // Nothing read again while the drive may be silent.
    QCOMPARE(g->m_protocolMode.load(), int(NormalMode));
    QCOMPARE(f->engine.requests().size(), 0);
    // The drive answers the write: a success says nothing, a refusal is said with its name.
    f->engine.writeReply(od, abort ? abort : raw, abort == 0);
    if (!said.isEmpty()) {
        QTRY_COMPARE(f->prompts.texts(), QStringList{said});
        QCOMPARE(f->prompts.messages.first().kind, Prompt::Warning);
    }

    QTRY_VERIFY(buttons.first()->isEnabled());
    QCOMPARE(f->prompts.texts(), said.isEmpty() ? QStringList() : QStringList{said});
    for (QPushButton *b : buttons)
        QVERIFY(b->isEnabled());
    QVERIFY(SupervisedPrompts::supervisionRunning());
    QCOMPARE(g->m_protocolMode.load(), int(reboot ? FormulaMode : NormalMode));
    // After a reboot reading starts again: the formula inputs from the first (the engine
    // reads them), or without inputs list A's first object.
    const QList<FakeEngine::Request> reads = f->engine.writes();
    const int starts = f->engine.count(FakeEngine::Request::ReadFormulaInputs);
    if (!reboot) {
        QCOMPARE(reads.size() + starts, 0);
    } else if (g->m_formulaODList.isEmpty()) {
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().cmd, quint8(0x40));
    } else {
        QCOMPARE(reads.size(), 0);
        QCOMPARE(starts, 1);
    }
    g->m_protocolMode = NormalMode;
}

void TstInitSaveReboot::noLink_data()
{
    QTest::addColumn<int>("state");
    QTest::newRow("closed") << int(Closed);
    QTest::newRow("offline") << int(Offline);
}

void TstInitSaveReboot::noLink()
{
    QFETCH(int, state);
    Global *g = Global::instance();
    InitSaveRebootWidget page;
    g->m_connectionState = state;
    for (QPushButton *b : page.findChildren<QPushButton *>()) {
        b->click();
        QVERIFY(b->isEnabled());
    }
    QCOMPARE(f->prompts.texts(), QVector<QString>(4, "Please connect driver first!").toList());
    QCOMPARE(f->prompts.titles(), QVector<QString>(4, "Warning").toList());
    QCOMPARE(g->writeQueueSize(), 0);
    // Supervision (still running from before) is left as it was.
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

void TstInitSaveReboot::texts()
{
    InitSaveRebootWidget page;
    QCOMPARE(page.findChild<QPushButton *>("pushButtonSaveControl")->text(), QStringLiteral("Save Control Parameters"));
    QCOMPARE(page.findChild<QPushButton *>("pushButtonSaveMotor")->text(), QStringLiteral("Save Motor Parameters"));
    QCOMPARE(page.findChild<QPushButton *>("pushButtonInitControl")->text(), QStringLiteral("Init Control Parameters"));
    QCOMPARE(page.findChild<QPushButton *>("pushButtonReboot")->text(), QStringLiteral("Reboot"));
    QCOMPARE(page.minimumSize(), QSize(230, 250));
}

void TstInitSaveReboot::overlappingPauses_data()
{
    QTest::addColumn<int>("rebootPauseMs");
    QTest::addColumn<int>("savePauseMs");
    QTest::newRow("the later pause ends last") << 200 << 600;
    QTest::newRow("the earlier pause ends last") << 600 << 200;
}

// A reboot on this page and Save in EEPROM on the write page while the first pause runs:
// supervision stays off until the last of the two pauses ends, and starts only then, with
// the reboot's re-read of the formula inputs.
void TstInitSaveReboot::overlappingPauses()
{
    QFETCH(int, rebootPauseMs);
    QFETCH(int, savePauseMs);
    Global *g = Global::instance();
    g->m_formulaODList = {0x607A00};
    InitSaveRebootWidget commands;
    WriteSettingsWidget writePage;
    QPushButton *reboot = commands.findChild<QPushButton *>("pushButtonReboot");
    QPushButton *save = writePage.findChild<QPushButton *>("pushButtonSaveEEPROM");

    // What the user would find at the moment each page's buttons come back.
    struct End
    {
        bool supervision;
        bool otherPauseRunning;
        int requests;
    };
    QList<End> rebootEnd, saveEnd;
    connect(commands.pause(), &SupervisionPause::sigFinished, this, [&] {
        rebootEnd.append({SupervisedPrompts::supervisionRunning(), writePage.pause()->isRunning(),
                          f->engine.requests().size()});
    });
    connect(writePage.pause(), &SupervisionPause::sigFinished, this, [&] {
        saveEnd.append({SupervisedPrompts::supervisionRunning(), commands.pause()->isRunning(),
                        f->engine.requests().size()});
    });

    SupervisionPause::setPauseOverride(rebootPauseMs);
    reboot->click();
    QVERIFY(!SupervisedPrompts::supervisionRunning());
    SupervisionPause::setPauseOverride(savePauseMs);
    save->click();
    QVERIFY(!save->isEnabled());
    QVERIFY(!SupervisedPrompts::supervisionRunning());

    QTRY_COMPARE(rebootEnd.size() + saveEnd.size(), 2);
    QVERIFY(reboot->isEnabled() && save->isEnabled());
    const End first = rebootPauseMs < savePauseMs ? rebootEnd.first() : saveEnd.first();
    const End last = rebootPauseMs < savePauseMs ? saveEnd.first() : rebootEnd.first();
    QVERIFY(first.otherPauseRunning);
    QVERIFY2(!first.supervision, "supervision resumed while another page's pause still ran");
    QCOMPARE(first.requests, 0);
    QVERIFY(!last.otherPauseRunning);
    QVERIFY(last.supervision);
    // The formula inputs are read once, when supervision resumes.
    QCOMPARE(f->engine.requests().size(), 1);
    QCOMPARE(f->engine.requests().first().kind, FakeEngine::Request::ReadFormulaInputs);
    QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));
    g->m_protocolMode = NormalMode;
    g->m_formulaODList.clear();
}

// A pause started again while it runs is still one hold: when it ends, supervision runs.
void TstInitSaveReboot::pauseStartedTwiceHoldsOnce()
{
    SupervisionPause pause;
    QSignalSpy finished(&pause, &SupervisionPause::sigFinished);
    pause.start();
    QVERIFY(!SupervisedPrompts::supervisionRunning());
    pause.start();
    QVERIFY(pause.isRunning());
    QVERIFY(!SupervisedPrompts::supervisionRunning());
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(!pause.isRunning());
    QVERIFY2(SupervisedPrompts::supervisionRunning(), "the pause ended but supervision stayed off");
    QTest::qWait(SupervisionPause::pauseMs() + 100);
    QCOMPARE(finished.count(), 1);
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

// A file dialog's hold that ends while a page's pause runs leaves supervision off until
// the pause ends; holds that nest end with the last of them.
void TstInitSaveReboot::holdInsidePause()
{
    SupervisionPause pause;
    QSignalSpy finished(&pause, &SupervisionPause::sigFinished);
    pause.start();
    {
        const SupervisionPause::Hold dialog;
        {
            const SupervisionPause::Hold nested;
        }
        QVERIFY(!SupervisedPrompts::supervisionRunning());
    }
    QVERIFY2(!SupervisedPrompts::supervisionRunning(), "a dialog's hold ended the page's pause");
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(SupervisedPrompts::supervisionRunning());
    {
        const SupervisionPause::Hold dialog;
        QVERIFY(!SupervisedPrompts::supervisionRunning());
    }
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

// Supervision started elsewhere while a pause runs (a capture's end, a dictionary switch,
// the unit-formula inputs read again) waits for the pause: a drive rebooting gets no
// repeated frames.
void TstInitSaveReboot::otherStartsWaitForThePause()
{
    SupervisionPause pause;
    QSignalSpy finished(&pause, &SupervisionPause::sigFinished);
    pause.start();
    Global::instance()->startConnectCheck();
    QVERIFY2(!SupervisedPrompts::supervisionRunning(), "supervision started inside a pause");
    QTRY_COMPARE(finished.count(), 1);
    QVERIFY(SupervisedPrompts::supervisionRunning());
}

QTEST_MAIN(TstInitSaveReboot)
#include "tst_initsavereboot.moc"
