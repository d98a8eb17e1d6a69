// The scope window against a fake engine: channel panels and recorder mapping, the
// capture control in both modes, the trigger settings and the read-outs.
#include "core/apppaths.h"
#include "core/formula.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mycolorcombobox.h"
#include "params/dictionarywidget.h"
#include "scope/scopeplotwidget.h"
#include "scope/scoperecording.h"
#include "scope/scopewidget.h"
#include "tests/support/fakeengine.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "tests/support/typing.h"
#include "tests/scope/scopewindowtest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>
#include <climits>
#include <cmath>
#include <memory>

namespace {

const uint kStatus = 0x604100;  // Unsigned16
const uint kPos = 0x606300;     // Integer32
const uint kVel = 0x606C00;     // Integer32
const uint kCurrent = 0x607800; // Integer16, unit A: N*[65100310]/100000
const uint kPhaseU = 0x60F614;   // Integer16, unit A: N*[60F61310]/[60F61110]/100

using Writes = QList<QPair<uint, quint32>>;

} // namespace

class TstScopeWindow : public ScopeWindowTest
{
    Q_OBJECT
private:
    QPushButton *button(const QString &name) const { return child<QPushButton>(name); }

    void clearWrites()
    {
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        g->m_writeQueue.clear();
    }
    Writes writes() const { return g->pendingWrites(); }
    // A reply as the engine gives it: the value cache first, then the relay.
    void reply(uint od, uint raw)
    {
        g->setODValue(od, QString::number(raw));
        m_engine.reply(od, raw);
    }
    // Channel n on with object od, as the user picks it (no write: Computer mode or not).
    void pick(int n, uint od)
    {
        QComboBox *c = combo(n);
        c->setCurrentIndex(c->findData(od));
        if (!check(n)->isChecked())
            check(n)->click();
    }
    // The recorder reports slots 1..6 as given (the cache the window compares with).
    void reportSlots(const QList<uint> &values)
    {
        for (int i = 0; i < 6; ++i)
            g->setODValue(0x230001 + uint(i), QString::number(values.value(i)));
    }
    // The relayed replies handled.
    void settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // The drive takes every queued write and answers it; it reads back what it took.
    void driveTakesWrites()
    {
        const Writes queued = writes();
        clearWrites();
        for (const auto &write : queued) {
            g->setODValue(write.first, QString::number(write.second));
            m_engine.writeReply(write.first, write.second);
        }
        settle();
    }
    // Reads of all six slots answered with these values.
    void readBack(const QList<uint> &values)
    {
        for (int i = 0; i < 6; ++i)
            reply(0x230001 + uint(i), values.value(i));
        settle();
    }
    // The drive's slots as the cache holds them.
    QList<uint> driveSlots() const
    {
        QList<uint> values;
        for (uint od = 0x230001; od <= 0x230006; ++od)
            values << g->getODValue(od).toUInt();
        return values;
    }
    // Channel panels as given: the object of a checked channel, 0 for an unchecked one.
    QList<uint> panels() const
    {
        QList<uint> shown;
        for (int n = 1; n <= 4; ++n)
            shown << (check(n)->isChecked() ? combo(n)->currentData().toUInt() : 0u);
        return shown;
    }
    // PC sampling of the channels on, one round for each row of values (a row's value for
    // channel n at n - 1; kFails: that read fails), the capture stopped.
    void pcCapture(const QList<uint> &ods, const QList<QList<int>> &rounds)
    {
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        button("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        for (const QList<int> &round : rounds) {
            for (int n = 0; n < ods.size(); ++n) {
                if (round.at(n) == kFails)
                    m_engine.abort(ods.at(n), 0x08000020);
                else
                    m_engine.reply(ods.at(n), uint(round.at(n)));
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->rawValues(int(ods.size())).size(), rounds.size(), 15000);
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
    }
    static constexpr int kFails = INT_MIN;
    // The keys of channel n's points.
    // The keys of channel n's points that have a value (a NaN point is a break, no value).
    QList<double> pointKeys(int n) const
    {
        QList<double> keys;
        const QCPGraph *graph = w->plot()->graph(n - 1);
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (!std::isnan(it->value))
                keys << it->key;
        }
        return keys;
    }
    // Channel n's line as drawn: its points "key:value" in order, and " | " where the line
    // breaks (at NaN points: the plot draws no stroke to or from one).
    QString drawnLine(int n) const
    {
        QStringList runs;
        QStringList run;
        const QCPGraph *graph = w->plot()->graph(n - 1);
        for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
            if (std::isnan(it->value)) {
                if (!run.isEmpty())
                    runs << run.join(QLatin1Char(' '));
                run.clear();
                continue;
            }
            run << QStringLiteral("%1:%2").arg(it->key).arg(it->value);
        }
        if (!run.isEmpty())
            runs << run.join(QLatin1Char(' '));
        return runs.join(QStringLiteral(" | "));
    }
    void selectUnit(int n, const QString &text)
    {
        auto *unit = child<QComboBox>(QStringLiteral("comboBoxUnit%1").arg(n));
        const int index = unit->findText(text);
        QVERIFY2(index >= 0, qPrintable(text));
        unit->setCurrentIndex(index);
    }
    // Channel 1 on with an object the channel list may lack, as the dictionary adds it.
    void pickAny(uint od)
    {
        if (combo(1)->findData(od) >= 0)
            pick(1, od);
        else
            emit DictionaryWidget::instance()->sigAddOD(od, 1, QStringLiteral("ScopeWidget"));
        QCOMPARE(combo(1)->currentData().toUInt(), od);
    }
    // A ".scope3" of PC sampling with channel 1 holding od's samples (NaN: an empty field)
    // and the formula inputs given, opened in the window.
    void openOneChannelFile(uint od, const QVector<double> &samples, const QList<ScopeRecording::FormulaInput> &inputs,
                            QTemporaryDir &dir)
    {
        ScopeRecording::Record record;
        record.computer = true;
        record.formula = inputs;
        record.channels[0] = {g->getODNameEn(od), od};
        record.samples[0] = samples;
        const QString path = dir.filePath(QStringLiteral("gaps.scope3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ScopeRecording::toScope3(record));
        file.close();
        QVERIFY(w->openRecording(path));
        QVERIFY(w->isImportView());
    }
    // Channel 1 with od recorded by the drive and uploaded with these values.
    void driveCapture(uint od, const QList<int> &values)
    {
        child<QCheckBox>("checkBoxSingle")->setChecked(true);
        button("pushButtonStart")->click();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        driveTakesWrites();
        QTRY_COMPARE(g->m_driverScopeState.load(), int(ControlRead));
        g->m_protocolMode = DriverScopeMode;
        g->m_driverScopeState = Read60;
        m_engine.reply(ScopeWidget::kBufferOD, 240);
        for (int v : values)
            m_engine.reply(od, uint(v));
        QTRY_COMPARE_WITH_TIMEOUT(w->rawValues(1).size(), values.size(), 15000);
        m_engine.driverSampleFinished();
        QTRY_COMPARE_WITH_TIMEOUT(w->captureState(), ScopeWidget::CaptureIdle, 15000);
    }

    // One recording of the drive uploaded to channel 2: the buffer's reply, a row per value,
    // the end of the upload.
    void uploadToChannel2(const QList<int> &values)
    {
        g->m_protocolMode = DriverScopeMode;
        g->m_driverScopeState = Read70;
        m_engine.reply(0x230010, 2); // the upload begins
        for (int v : values)
            m_engine.reply(kStatus, uint(v));
        QTRY_COMPARE(w->rawValues(2).size(), values.size());
        m_engine.driverSampleFinished();
    }
    // How a channel gets its points.
    enum Way { PcSampling, DriveRecording, UnitChange, OpenedFile };

    // The panels set up as given, the drive holding what they mapped.
    void setPanels(const QList<uint> &ods)
    {
        for (int n = 1; n <= 4; ++n) {
            if (ods.value(n - 1) != 0)
                pick(n, ods.value(n - 1));
        }
        driveTakesWrites();
    }

private slots:
    void initTestCase() { QVERIFY(setUpOnce(kStatus)); }
    void cleanupTestCase() { tearDownOnce(); }
    void init()
    {
        resetLink(Opened);
        g->m_driverScopeState = Idle;
        {
            std::lock_guard<MySpinLock> guard(g->m_spinLock);
            g->m_pollListA.clear();
            g->m_pollListB.clear();
            g->m_readOnceList.clear();
            g->m_pollIndexA = 0;
            g->m_pollIndexB = 0;
            g->m_writeQueue.clear();
        }
        for (uint od = 0x230001; od <= 0x23000E; ++od)
            g->setODValue(od, QString());
        m_engine.clear();
        QVERIFY(openWindow());
    }
    void cleanup() { closeWindow(); }

    // ---- channels ---------------------------------------------------------------------

    void panelsFromSettingsFile()
    {
        // Every shipped channel object, by name, with the object as item data.
        const QStringList keys = {"606300", "606C00", "607800", "604100", "606200", "606B00",
                                  "607700", "60F400", "20100A", "20100B", "260100"};
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(combo(n)->count(), keys.size());
            for (int i = 0; i < keys.size(); ++i) {
                const uint od = keys[i].toUInt(nullptr, 16);
                QCOMPARE(combo(n)->itemData(i).toUInt(), od);
                QCOMPARE(combo(n)->itemText(i), g->getODName(od));
            }
        }
        auto *source = child<QComboBox>("comboBoxTriggerSource");
        QCOMPARE(source->count(), 6);
        QCOMPARE(source->itemData(0).toUInt(), 0x604100u);
        // The source widgets follow the source box.
        QVERIFY(!source->isEnabled());
        QVERIFY(!child<QWidget>("widget_27")->isEnabled());
    }

    void settingsRunOnceInListB()
    {
        const QList<uint> run = w->scopeSettingsList();
        QCOMPARE(run.size(), 13);
        QCOMPARE(g->pollList(Global::ListB), run);
        w->close();
        QVERIFY(g->pollList(Global::ListB).isEmpty());
        w->show();
        w->show();
        QCOMPARE(g->pollList(Global::ListB), run);
    }

    void mappingWrites_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<uint>("od");
        QTest::addColumn<bool>("on");
        QTest::addColumn<uint>("target");
        QTest::addColumn<quint32>("raw");
        QTest::newRow("16-bit ch2") << 2 << kStatus << true << 0x230002u << quint32(0x60410010);
        QTest::newRow("32-bit ch3") << 3 << kPos << true << 0x230006u << quint32(0x60630020);
        QTest::newRow("32-bit ch1") << 1 << kVel << true << 0x230005u << quint32(0x606C0020);
        QTest::newRow("16-bit ch4 off") << 4 << kCurrent << false << 0x230004u << quint32(0);
    }
    void mappingWrites()
    {
        QFETCH(int, line);
        QFETCH(uint, od);
        QFETCH(bool, on);
        QFETCH(uint, target);
        QFETCH(quint32, raw);
        QCOMPARE(ScopeWidget::channelMapping(kPos), QStringLiteral("60630020"));
        {
            const QSignalBlocker b(combo(line));
            combo(line)->setCurrentIndex(combo(line)->findData(od));
        }
        if (!on) {
            check(line)->click(); // on
            clearWrites();
        }
        check(line)->click();
        QCOMPARE(check(line)->isChecked(), on);
        QCOMPARE(writes(), Writes({{target, raw}}));
        // Computer mode writes nothing.
        clearWrites();
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        check(line)->click();
        combo(line)->setCurrentIndex(0);
        QVERIFY(writes().isEmpty());
    }

    void mappingReadBacks()
    {
        // A read-back selects and checks the channel and writes nothing.
        reply(0x230002, 0x60410010);
        QTRY_VERIFY(check(2)->isChecked());
        QCOMPARE(combo(2)->currentData().toUInt(), kStatus);
        QCOMPARE(combo(2)->currentText(), g->getODName(kStatus));
        // A wide object in sub 6 feeds channel 3.
        reply(0x230006, 0x60630020);
        QTRY_VERIFY(check(3)->isChecked());
        QCOMPARE(combo(3)->currentData().toUInt(), kPos);
        // An object missing from the list is added by name.
        reply(0x230001, 0x60FF0020 >> 8 << 8 | 0x20);
        QTRY_COMPARE(combo(1)->currentData().toUInt(), 0x60FF00u);
        QCOMPARE(combo(1)->currentText(), g->getODName(0x60FF00));
        // 0 unchecks; no empty name is added.
        const int count = combo(2)->count();
        reply(0x230002, 0);
        QTRY_VERIFY(!check(2)->isChecked());
        QCOMPARE(combo(2)->count(), count);
        // Sub 3 reads 0 while channel 3 records its wide object through sub 6: kept.
        reply(0x230003, 0);
        QTest::qWait(20);
        QVERIFY(check(3)->isChecked());
        // A failed reply changes nothing.
        m_engine.abort(0x230003, 0x06020000);
        QTest::qWait(20);
        QVERIFY(check(3)->isChecked());
        QVERIFY(writes().isEmpty());
    }

    void channelMovesBetweenWidths_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<uint>("from");
        QTest::addColumn<uint>("to");
        QTest::addColumn<Writes>("expected");
        QTest::newRow("CH1 16 to 32 bits") << 1 << kCurrent << kPos
                                           << Writes({{0x230005u, quint32(0x60630020)}, {0x230001u, 0u}});
        QTest::newRow("CH1 32 to 16 bits") << 1 << kPos << kCurrent
                                           << Writes({{0x230001u, quint32(0x60780010)}, {0x230005u, 0u}});
        QTest::newRow("CH2 16 to 32 bits") << 2 << kStatus << kVel
                                           << Writes({{0x230005u, quint32(0x606C0020)}, {0x230002u, 0u}});
        QTest::newRow("CH4 32 to 16 bits") << 4 << kVel << kStatus
                                           << Writes({{0x230004u, quint32(0x60410010)}, {0x230006u, 0u}});
    }
    // A channel moved between a 16-bit and a 32-bit object: the old slot is emptied, reads
    // answered before the drive took the writes change no panel, the pair's other channel
    // stays off, and Start records the channel as the user left it.
    void channelMovesBetweenWidths()
    {
        QFETCH(int, line);
        QFETCH(uint, from);
        QFETCH(uint, to);
        QFETCH(Writes, expected);
        QList<uint> shown{0, 0, 0, 0};
        shown[line - 1] = from;
        setPanels(shown);
        const QList<uint> before = driveSlots();
        combo(line)->setCurrentIndex(combo(line)->findData(to));
        QCOMPARE(writes(), expected);
        shown[line - 1] = to;
        readBack(before);
        QCOMPARE(panels(), shown);
        driveTakesWrites();
        readBack(driveSlots());
        QCOMPARE(panels(), shown);
        child<QCheckBox>("checkBoxSingle")->setChecked(true);
        button("pushButtonStart")->click();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        QCOMPARE(g->m_scopeODList, shown);
        button("pushButtonStart")->click();
    }

    void sharedWideSlot_data()
    {
        QTest::addColumn<QList<uint>>("before"); // checked channels' objects, 0 off
        QTest::addColumn<int>("line");
        QTest::addColumn<uint>("od");
        QTest::addColumn<bool>("on");
        QTest::addColumn<Writes>("expected");
        QTest::addColumn<QList<uint>>("after");
        QTest::newRow("CH2 unchecked beside wide CH1")
            << QList<uint>{kPos, kVel, 0, 0} << 2 << kVel << false << Writes({{0x230005u, quint32(0x60630020)}})
            << QList<uint>{kPos, 0, 0, 0};
        QTest::newRow("CH3 unchecked beside wide CH4")
            << QList<uint>{0, 0, kPos, kVel} << 3 << kPos << false << Writes({{0x230006u, quint32(0x606C0020)}})
            << QList<uint>{0, 0, 0, kVel};
        QTest::newRow("wide object picked in unchecked CH2")
            << QList<uint>{kPos, 0, 0, 0} << 2 << kVel << false << Writes({{0x230005u, quint32(0x60630020)}})
            << QList<uint>{kPos, 0, 0, 0};
        QTest::newRow("wide object picked in unchecked CH3")
            << QList<uint>{0, 0, 0, kVel} << 3 << kVel << false << Writes({{0x230006u, quint32(0x606C0020)}})
            << QList<uint>{0, 0, 0, kVel};
    }
    // Channels 1/2 and 3/4 share one 32-bit slot: a channel switched off or given a wide
    // object while off never empties the slot its partner records through, and the
    // read-backs leave the partner on.
    void sharedWideSlot()
    {
        QFETCH(QList<uint>, before);
        QFETCH(int, line);
        QFETCH(uint, od);
        QFETCH(bool, on);
        QFETCH(Writes, expected);
        QFETCH(QList<uint>, after);
        setPanels(before);
        const QList<uint> slotsBefore = driveSlots();
        combo(line)->setCurrentIndex(combo(line)->findData(od));
        if (check(line)->isChecked() != on)
            check(line)->click();
        QCOMPARE(writes(), expected);
        readBack(slotsBefore);
        QCOMPARE(panels(), after);
        driveTakesWrites();
        readBack(driveSlots());
        QCOMPARE(panels(), after);
    }

    void mappingReadBackRules_data()
    {
        QTest::addColumn<QList<uint>>("before");
        QTest::addColumn<uint>("slot");
        QTest::addColumn<uint>("value");
        QTest::addColumn<QList<uint>>("after");
        QTest::newRow("another object in CH2's wide slot: CH2 follows, CH1 stays off")
            << QList<uint>{0, kVel, 0, 0} << 0x230005u << 0x60630020u << QList<uint>{0, kPos, 0, 0};
        QTest::newRow("both channels of the pair wide: neither gives way")
            << QList<uint>{kPos, kVel, 0, 0} << 0x230005u << 0u << QList<uint>{kPos, kVel, 0, 0};
        QTest::newRow("empty wide slot: its one wide channel goes off")
            << QList<uint>{kCurrent, kVel, 0, 0} << 0x230005u << 0u << QList<uint>{kCurrent, 0, 0, 0};
        QTest::newRow("wide slot of an unchecked pair: the first channel")
            << QList<uint>{0, 0, 0, 0} << 0x230006u << 0x60630020u << QList<uint>{0, 0, kPos, 0};
        QTest::newRow("object the dictionary lacks: nothing shown")
            << QList<uint>{0, 0, 0, 0} << 0x230001u << 0x2FFF0110u << QList<uint>{0, 0, 0, 0};
        QTest::newRow("off: nothing shown") << QList<uint>{0, 0, 0, 0} << 0x230001u << 0u << QList<uint>{0, 0, 0, 0};
    }
    // Read-backs of the mapping that no write of the window awaits: a channel follows its
    // own slot; no item without a name is added to a channel's object list.
    void mappingReadBackRules()
    {
        QFETCH(QList<uint>, before);
        QFETCH(uint, slot);
        QFETCH(uint, value);
        QFETCH(QList<uint>, after);
        QVERIFY(!g->hasOD(0x2FFF01));
        setPanels(before);
        QList<int> counts;
        for (int n = 1; n <= 4; ++n)
            counts << combo(n)->count();
        reply(slot, value);
        settle();
        QCOMPARE(panels(), after);
        for (int n = 1; n <= 4; ++n) {
            QCOMPARE(combo(n)->count(), counts.at(n - 1));
            QVERIFY(combo(n)->currentIndex() >= 0);
        }
        QVERIFY(writes().isEmpty());
    }

    void addODFromDictionary()
    {
        emit DictionaryWidget::instance()->sigAddOD(kCurrent, 4, QStringLiteral("ScopeWidget"));
        QVERIFY(check(4)->isChecked());
        QCOMPARE(combo(4)->currentData().toUInt(), kCurrent);
        QCOMPARE(writes(), Writes({{0x230004u, quint32(0x60780010)}}));
        // Another window's request is not ours.
        clearWrites();
        emit DictionaryWidget::instance()->sigAddOD(kPos, 1, QStringLiteral("F002 Specialist"));
        QVERIFY(!check(1)->isChecked());
        // Line 5 is the trigger source.
        emit DictionaryWidget::instance()->sigAddOD(kPos, 5, QStringLiteral("ScopeWidget"));
        QVERIFY(child<QCheckBox>("checkBoxTriggerSource")->isChecked());
        QVERIFY(child<QComboBox>("comboBoxTriggerSource")->isEnabled());
        QCOMPARE(writes(), Writes({{0x23000Cu, quint32(0x60630020)}}));
    }

    void colours()
    {
        MyIniFile::writeValue("./sys/sys.ini", "/scope/ch2_color", "#00ff00");
        w.reset();
        w = std::make_unique<ScopeWidget>();
        QCOMPARE(w->plot()->graph(1)->pen().color(), QColor("#00ff00"));
        QCOMPARE(w->plot()->graph(0)->pen().color(), QColor("#ff0000"));
        QVERIFY(child<QLabel>("labelCh2")->styleSheet().contains("background-color: #00ff00"));
        QCOMPARE(child<QLabel>("labelCh2Y1")->styleSheet(), QStringLiteral("color: #00ff00;"));
    }

    // ---- capture ------------------------------------------------------------------------

    void warnings_data()
    {
        QTest::addColumn<int>("setup");
        QTest::addColumn<QString>("text");
        QTest::newRow("no link") << 0 << "You should connect driver first!";
        QTest::newRow("duplicates") << 1
                                    << QString("Duplicate channels detected: %1 in channels CH1, CH3.")
                                           .arg(Global::instance()->getODName(0x604100));
        QTest::newRow("two wide in one pair") << 2 << "CH1 and CH2 cannot both record a 32-bit object: the drive "
                                                      "records one 32-bit object for CH1 and CH2 and one for CH3 and CH4.";
    }
    void warnings()
    {
        QFETCH(int, setup);
        QFETCH(QString, text);
        PromptRecorder &prompts = *m_prompts;
        if (setup == 0) {
            g->m_connectionState = Closed;
        } else if (setup == 1) {
            pick(1, kStatus);
            pick(3, kStatus);
            pick(2, kPos);
        } else {
            pick(1, kPos);
            pick(2, kVel);
        }
        clearWrites();
        button("pushButtonStart")->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].title, QStringLiteral("Warning"));
        QCOMPARE(prompts.messages[0].text, text);
        QCOMPARE(button("pushButtonStart")->text(), QStringLiteral("Start"));
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QTest::qWait(20);
        QVERIFY(writes().isEmpty());
    }

    void noChannel()
    {
        PromptRecorder &prompts = *m_prompts;
        // Reread: at once, keeps "Reread".
        button("pushButtonReread")->click();
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages[0].text, QStringLiteral("You should select at least one channel"));
        QCOMPARE(button("pushButtonReread")->text(), QStringLiteral("Reread"));
        // Start: a warning at once, and the window stays idle (no running look until Stop).
        button("pushButtonStart")->click();
        QCOMPARE(prompts.messages.size(), 2);
        QCOMPARE(prompts.messages[1].kind, Prompt::Warning);
        QCOMPARE(prompts.messages[1].text, QStringLiteral("You should select at least one channel"));
        QCOMPARE(button("pushButtonStart")->text(), QStringLiteral("Start"));
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QVERIFY(child<QComboBox>("comboBoxSampleMode")->isEnabled());
        QVERIFY(child<QPushButton>("pushButtonOpenFile")->isEnabled());
    }

    void driverSingle()
    {
        pick(1, kStatus);
        pick(3, kPos);
        child<QCheckBox>("checkBoxSingle")->setChecked(true);
        // The drive still reports channel 1's slot right, sub 2 holds an old object.
        reportSlots({0x60410010, 0x60780010, 0, 0, 0, 0});
        clearWrites();
        button("pushButtonStart")->click();
        QCOMPARE(button("pushButtonStart")->text(), QStringLiteral("Stop"));
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        // Slots made to match (sub 1 already right), then the arm.
        QCOMPARE(writes(), Writes({{0x230002u, 0u}, {0x230006u, quint32(0x60630020)}, {0x230007u, 1u}}));
        QCOMPARE(g->pollList(Global::ListA), QList<uint>({0x230007}));
        QCOMPARE(g->m_scopeRowBytes.load(), 6);
        QCOMPARE(g->m_scopeODList, QList<uint>({kStatus, 0, kPos, 0}));
        // Armed only once the drive answered the arm write.
        QCOMPARE(g->m_driverScopeState.load(), int(Idle));
        m_engine.writeReply(0x230007, 1);
        QTRY_COMPARE(g->m_driverScopeState.load(), int(ControlRead));
        // The upload: rows come as samples; a failed reply is not one.
        g->m_protocolMode = DriverScopeMode;
        g->m_driverScopeState = Read60;
        // A channel object polled before the upload began, relayed after the engine moved
        // on: not a sample. The buffer's reply comes before the first sample.
        m_engine.reply(kStatus, 55);
        m_engine.reply(0x230010, 240);
        for (int row = 0; row < 2; ++row) {
            m_engine.reply(kStatus, 100 + row);
            m_engine.reply(kPos, 300 + row);
        }
        QTRY_COMPARE(w->rawValues(3).size(), 2);
        // The engine has interleaved a queued request into the upload before the window got
        // the last row: its samples arrive while that request is out.
        m_engine.reply(kStatus, 102);
        m_engine.reply(kPos, 302);
        g->m_driverScopeState = ReadWrite;
        QTRY_COMPARE(w->rawValues(3).size(), 3);
        g->m_driverScopeState = Read60;
        m_engine.abort(kPos, 0x08000020);
        m_engine.reply(kVel, 5); // not a channel
        m_engine.driverSampleFinished();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QCOMPARE(w->rawValues(1), QVector<double>({100, 101, 102}));
        QCOMPARE(w->rawValues(3), QVector<double>({300, 301, 302}));
        QCOMPARE(w->plot()->graph(0)->dataCount(), 3);
        QCOMPARE(w->plot()->graph(2)->dataCount(), 3);
        QCOMPARE(button("pushButtonStart")->text(), QStringLiteral("Start"));
        QVERIFY(button("pushButtonStart")->isEnabled());
        QCOMPARE(g->m_driverScopeState.load(), int(Idle));
        QCOMPARE(g->m_protocolMode.load(), int(FormulaMode));
        QVERIFY(!g->pollList(Global::ListA).contains(0x230007));
        QCOMPARE(m_engine.count(FakeEngine::Request::ResetScopeBuffers), 1);
        // The cursors read the recording.
        button("pushButton_x1")->click();
        button("pushButton_y1")->click();
        QTRY_VERIFY(!child<QLabel>("labelValueX1")->text().isEmpty());
        QTRY_VERIFY(!child<QLabel>("labelValueCh1Y1")->text().isEmpty());
        // A late finish while idle only empties the buffers.
        m_engine.driverSampleFinished();
        QTRY_COMPARE(m_engine.count(FakeEngine::Request::ResetScopeBuffers), 2);
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
    }

    // Two 16-bit objects share a pair: each records through its own slot, the pair's wide
    // slot is emptied.
    void driverTwoNarrowInOnePair()
    {
        pick(1, kStatus);
        pick(2, kCurrent);
        reportSlots({0, 0, 0, 0, 0x60630020, 0});
        clearWrites();
        button("pushButtonStart")->click();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        QVERIFY(m_prompts->messages.isEmpty());
        QCOMPARE(writes(), Writes({{0x230001u, quint32(0x60410010)},
                                   {0x230002u, quint32(0x60780010)},
                                   {0x230005u, 0u},
                                   {0x230007u, 1u}}));
        QCOMPARE(g->m_scopeODList, QList<uint>({kStatus, kCurrent, 0, 0}));
        QCOMPARE(g->m_scopeRowBytes.load(), 4);
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
    }

    // Each recording of a continuous capture is armed by a write of its own. The recording
    // uploaded stays drawn while the drive records the next, until the next begins to
    // arrive; a Stop meanwhile leaves it drawn, and Save writes it.
    void driverContinuousRearms()
    {
        pick(2, kStatus);
        child<QCheckBox>("checkBoxSingle")->setChecked(false);
        reportSlots({0, 0x60410010, 0, 0, 0, 0});
        clearWrites();
        button("pushButtonStart")->click();
        QTRY_COMPARE(writes(), Writes({{0x230007u, 1u}}));
        m_engine.writeReply(0x230007, 1);
        QTRY_COMPARE(g->m_driverScopeState.load(), int(ControlRead));
        clearWrites();
        QSignalSpy replots(w->plot(), &QCustomPlot::afterReplot);
        uploadToChannel2({7, 8, 9});
        QTRY_COMPARE(writes(), Writes({{0x230007u, 1u}}));
        QCOMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        QCOMPARE(g->m_driverScopeState.load(), int(Idle));
        // Looked at while the drive records the next: redrawn by the capture's timer, which
        // takes longer than the window ever waited before letting a recording go.
        replots.clear();
        QTRY_VERIFY_WITH_TIMEOUT(replots.count() >= 2, 10000);
        QCOMPARE(drawnLine(2), QStringLiteral("0:7 1:8 2:9"));
        m_engine.writeReply(0x230007, 1);
        QTRY_COMPARE(g->m_driverScopeState.load(), int(ControlRead));
        QCOMPARE(drawnLine(2), QStringLiteral("0:7 1:8 2:9"));
        // The next recording replaces it as it arrives.
        clearWrites();
        g->m_protocolMode = DriverScopeMode;
        g->m_driverScopeState = Read70;
        m_engine.reply(0x230010, 2);
        QTRY_VERIFY(drawnLine(2).isEmpty());
        QVERIFY(w->rawValues(2).isEmpty());
        m_engine.reply(kStatus, 17);
        m_engine.reply(kStatus, 18);
        QTRY_COMPARE(w->rawValues(2).size(), 2);
        m_engine.driverSampleFinished();
        QTRY_COMPARE(writes(), Writes({{0x230007u, 1u}}));
        m_engine.writeReply(0x230007, 1);
        QTRY_COMPARE(g->m_driverScopeState.load(), int(ControlRead));
        replots.clear();
        QTRY_VERIFY_WITH_TIMEOUT(replots.count() >= 2, 10000);
        // Stop while the drive records the third: the second stays, and is what Save writes.
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QCOMPARE(g->m_driverScopeState.load(), int(Idle));
        QVERIFY(!g->pollList(Global::ListA).contains(0x230007));
        QCOMPARE(drawnLine(2), QStringLiteral("0:17 1:18"));
        QVERIFY(m_prompts->messages.isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("continuous.scope3");
        m_prompts->files << path;
        button("pushButtonSave")->click();
        const ScopeRecording::ParseResult saved = ScopeRecording::parseFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.detail));
        QCOMPARE(saved.record.samples[1], QVector<double>({17, 18}));
        QCOMPARE(saved.record.rowCount(), 2);
    }

    void stopDuringStartDelay()
    {
        pick(1, kStatus);
        reportSlots({0x60410010, 0, 0, 0, 0, 0});
        // A stop right after a start: the next start waits a second.
        button("pushButtonStart")->click();
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        clearWrites();
        button("pushButtonStart")->click();
        QTest::qWait(300);
        QCOMPARE(w->captureState(), ScopeWidget::CapturePending);
        button("pushButtonStart")->click(); // stop inside the 1000 ms delay
        QTest::qWait(1200);
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QVERIFY(writes().isEmpty());
        QVERIFY(g->m_protocolMode.load() != PcScopeMode);
    }

    void mappingReadBackWhileCapturing()
    {
        pick(1, kStatus);
        child<QCheckBox>("checkBoxSingle")->setChecked(true);
        reportSlots({0x60410010, 0, 0, 0, 0, 0});
        // A stop right after a start: the next start waits a second, long enough for
        // read-backs of the mapping to arrive meanwhile.
        button("pushButtonStart")->click();
        button("pushButtonStart")->click();
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CapturePending);
        // A read of sub 2 answered before the drive took a mapping write (here: the same
        // object in channel 2) leaves the channels Start checked as they are.
        reply(0x230002, 0x60410010);
        QTest::qWait(20);
        QVERIFY(!check(2)->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(w->captureState(), ScopeWidget::CaptureRunning, 5000);
        QCOMPARE(g->m_scopeODList, QList<uint>({kStatus, 0, 0, 0}));
        QCOMPARE(g->m_scopeRowBytes.load(), 2);
        reply(0x230003, 0x60780010);
        QTest::qWait(20);
        QVERIFY(!check(3)->isChecked());
        // Once the capture is over, read-backs show again (those after the drive took the
        // start's mapping writes).
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        driveTakesWrites();
        reply(0x230002, 0x60780010);
        QTRY_VERIFY(check(2)->isChecked());
        QCOMPARE(combo(2)->currentData().toUInt(), 0x607800u);
    }

    void rereadUploadsWithoutWrite()
    {
        pick(1, kStatus);
        clearWrites();
        button("pushButtonReread")->click();
        QCOMPARE(button("pushButtonReread")->text(), QStringLiteral("Stop"));
        QCOMPARE(g->m_driverScopeState.load(), int(ControlRead));
        QCOMPARE(g->pollList(Global::ListA), QList<uint>({0x230007}));
        QVERIFY(writes().isEmpty());
        g->m_protocolMode = DriverScopeMode;
        g->m_driverScopeState = Read60;
        m_engine.reply(0x230010, 240); // the upload begins
        m_engine.reply(kStatus, 9);
        m_engine.driverSampleFinished();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QCOMPARE(w->rawValues(1), QVector<double>({9}));
        QCOMPARE(button("pushButtonReread")->text(), QStringLiteral("Reread"));
    }

    void computerCapture()
    {
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        QVERIFY(!button("pushButtonReread")->isVisible());
        pick(1, kStatus);
        pick(2, kPos);
        QVERIFY(writes().isEmpty());
        button("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        QVERIFY(writes().isEmpty());
        m_engine.reply(kStatus, 1);
        m_engine.reply(kPos, 2);
        // Settings are not shown meanwhile.
        reply(0x23000A, 777);
        QTRY_COMPARE(w->rawValues(2), QVector<double>({2}));
        QVERIFY(child<QLineEdit>("lineEditSamples")->text() != QStringLiteral("777"));
        // The link is lost: the capture ends.
        g->m_connectionState = Offline;
        w->dealConnect();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QVERIFY(g->m_protocolMode.load() != PcScopeMode);
        QCOMPARE(w->rawValues(1), QVector<double>({1}));
    }

    void closeWhileCapturing()
    {
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        pick(1, kStatus);
        button("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        w->close();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        QVERIFY(g->m_protocolMode.load() != PcScopeMode);
        QVERIFY(!g->m_isScopeRunning.load());
    }

    void languageSwitchKeepsCapture()
    {
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        pick(3, kVel);
        button("pushButtonStart")->click();
        QTRY_COMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        w->changeLanguage();
        QCOMPARE(child<QComboBox>("comboBoxSampleMode")->currentIndex(), 1);
        QCOMPARE(combo(3)->currentData().toUInt(), kVel);
        QCOMPARE(button("pushButtonStart")->text(), QStringLiteral("Stop"));
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
    }

    // ---- trigger settings -----------------------------------------------------------------

    void edgeCycle()
    {
        auto *edge = button("pushButtonTriggerEdge");
        // Nothing is written before the drive's word is known.
        edge->click();
        QVERIFY(writes().isEmpty());
        reply(0x23000B, 8);
        QTRY_COMPARE(edge->property("edgeIcon").toString(), QStringLiteral(":/Pictures/up_down.png"));
        const QList<QPair<quint32, QString>> cycle = {
            {1, ":/Pictures/up.png"}, {0, ":/Pictures/down.png"}, {8, ":/Pictures/up_down.png"}};
        for (const auto &step : cycle) {
            clearWrites();
            edge->click();
            QCOMPARE(edge->property("edgeIcon").toString(), step.second);
            QCOMPARE(writes(), Writes({{0x23000Bu, step.first}}));
            g->setODValue(0x23000B, QString::number(step.first));
        }
        // Bit 3 wins over bit 0.
        reply(0x23000B, 9);
        QTRY_COMPARE(edge->property("edgeIcon").toString(), QStringLiteral(":/Pictures/up_down.png"));
    }

    void comparisonAndMaskBits()
    {
        reply(0x23000C, 0x60630020); // a source: its row is usable
        reply(0x23000B, 1);
        QTRY_COMPARE(button("pushButtonTriggerEdge")->property("edgeIcon").toString(), QStringLiteral(":/Pictures/up.png"));
        clearWrites();
        child<QComboBox>("comboBoxComparison")->setCurrentIndex(1);
        QCOMPARE(writes(), Writes({{0x23000Bu, 3u}}));
        clearWrites();
        child<QCheckBox>("checkBoxMask")->click();
        QCOMPARE(writes(), Writes({{0x23000Bu, 5u}})); // from the cached word 1
        // Read-backs set the widgets and write nothing.
        clearWrites();
        reply(0x23000B, 6);
        QTRY_COMPARE(child<QComboBox>("comboBoxComparison")->currentIndex(), 1);
        QVERIFY(child<QCheckBox>("checkBoxMask")->isChecked());
        QTest::qWait(20);
        QVERIFY(writes().isEmpty());
    }

    void sourceReadBack()
    {
        auto *box = child<QCheckBox>("checkBoxTriggerSource");
        reply(0x23000C, 0x60630020);
        QTRY_VERIFY(box->isChecked());
        QCOMPARE(child<QComboBox>("comboBoxTriggerSource")->currentData().toUInt(), kPos);
        QVERIFY(child<QWidget>("widget_27")->isEnabled());
        QCOMPARE(child<QComboBox>("comboBoxTrigLevelUnit")->currentText(), g->getODDefaultUnit(kPos));
        reply(0x23000C, 0);
        QTRY_VERIFY(!box->isChecked());
        QVERIFY(!child<QWidget>("widget_27")->isEnabled());
        // Enabled again when a source comes back.
        reply(0x23000C, 0x60410010);
        QTRY_VERIFY(box->isChecked());
        QVERIFY(child<QWidget>("widget_27")->isEnabled());
        QVERIFY(child<QComboBox>("comboBoxTriggerSource")->isEnabled());
        QVERIFY(writes().isEmpty());
        // The user's click writes.
        box->click();
        QCOMPARE(writes(), Writes({{0x23000Cu, 0u}}));
    }

    void maskAndNumbers_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("written");
        QTest::addColumn<quint32>("raw");
        QTest::addColumn<QString>("told"); // the notice of a value not written
        const QString notHex = QStringLiteral("Please input a Hex Value, and the value cannot greater than FFFFFFFF!");
        QTest::newRow("mask hex") << "lineEditMask" << "ff" << true << quint32(0xFF) << "";
        QTest::newRow("mask empty is 0") << "lineEditMask" << "" << true << quint32(0) << "";
        QTest::newRow("mask not hex") << "lineEditMask" << "fg" << false << quint32(0) << notHex;
        QTest::newRow("mask too long") << "lineEditMask" << "1FFFFFFFF" << false << quint32(0) << notHex;
        QTest::newRow("samples") << "lineEditSamples" << "500" << true << quint32(500) << "";
        QTest::newRow("samples max") << "lineEditSamples" << "65535" << true << quint32(65535) << "";
        QTest::newRow("samples empty") << "lineEditSamples" << "" << false << quint32(0)
                                       << "Please enter a whole number from 0 to 65535.";
        QTest::newRow("samples too big")
            << "lineEditSamples" << "70000" << false << quint32(0)
            << "Scope Samples (23000A): 70000 DEC is out of range. The object takes 0 to 65535 DEC.";
        QTest::newRow("samples text") << "lineEditSamples" << "abc" << false << quint32(0)
                                      << "Scope Samples (23000A): \"abc\" is not a whole number.";
        QTest::newRow("offset negative") << "lineEditTrigOffset" << "-5" << true << quint32(0xFFFFFFFB) << "";
        QTest::newRow("offset too small")
            << "lineEditTrigOffset" << "-32769" << false << quint32(0)
            << "Scope Trigger Offset (230009): -32769 DEC is out of range. The object takes -32768 to 32767 DEC.";
        QTest::newRow("sample time") << "lineEditSampleTime" << "4" << true << quint32(4) << "";
    }
    void maskAndNumbers()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(bool, written);
        QFETCH(quint32, raw);
        QFETCH(QString, told);
        PromptRecorder &prompts = *m_prompts;
        reply(0x23000C, 0x60630020); // a source: the mask row is usable
        auto *line = child<QLineEdit>(edit);
        const uint od = edit == "lineEditMask" ? 0x23000E
                        : edit == "lineEditSamples" ? 0x23000A
                        : edit == "lineEditTrigOffset" ? 0x230009 : 0x230008;
        reply(od, edit == "lineEditMask" ? 0x1234 : 42);
        QTRY_VERIFY(!line->text().isEmpty());
        const QString shown = line->text();
        line->setFocus();
        typeOver(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        if (written) {
            QVERIFY(prompts.messages.isEmpty());
            QCOMPARE(writes().size(), 1);
            QCOMPARE(writes().first().first, od);
            QCOMPARE(writes().first().second & (od == 0x230009 ? 0xFFFFu : 0xFFFFFFFFu),
                     raw & (od == 0x230009 ? 0xFFFFu : 0xFFFFFFFFu));
        } else {
            QVERIFY(writes().isEmpty());
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages[0].title, QStringLiteral("Notice"));
            QCOMPARE(prompts.messages[0].text, told);
            QCOMPARE(line->text(), shown);
        }
    }

    void maskReadBack()
    {
        reply(0x23000E, 0xFF);
        QTRY_COMPARE(child<QLineEdit>("lineEditMask")->text(), QStringLiteral("FF"));
        reply(0x23000E, 0);
        QTRY_COMPARE(child<QLineEdit>("lineEditMask")->text(), QString());
        // Typing is protected.
        auto *samples = child<QLineEdit>("lineEditSamples");
        samples->setFocus();
        QTRY_VERIFY(samples->hasFocus());
        typeOver(samples, "12");
        reply(0x23000A, 99);
        QTest::qWait(20);
        QCOMPARE(samples->text(), QStringLiteral("12"));
    }

    // Before the drive's trigger source is known a level typed is not written: the user is
    // told why, and the field does not keep the text as if it were the drive's level.
    void levelWaitsForSource_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("told");
        QTest::newRow("link open") << int(Opened)
                                   << "The trigger source has not been read from the drive yet: nothing was written.";
        QTest::newRow("no link") << int(Closed) << "No link to the drive is open: nothing was written.";
    }
    void levelWaitsForSource()
    {
        QFETCH(int, state);
        QFETCH(QString, told);
        g->m_connectionState = state;
        auto *level = child<QLineEdit>("lineEditTrigLevel");
        const QString shown = level->text();
        typeOver(level, "10");
        QTest::keyClick(level, Qt::Key_Return);
        QVERIFY(writes().isEmpty());
        QCOMPARE(m_prompts->texts(), QStringList{told});
        QCOMPARE(level->text(), shown);
    }

    // The level is typed in the trigger source's units and converted as every other value
    // typed: what does not convert or fit is refused with the level's range in the unit
    // typed, never in raw numbers.
    void levelWrites_data()
    {
        QTest::addColumn<quint32>("source"); // the trigger source as read back
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("written"); // -1: nothing written
        QTest::addColumn<QString>("told");   // the notice, empty: none
        const quint32 velocity = 0x606C0020; // rpm: raw in 0.1 rpm
        const quint32 status = 0x60410010;
        const quint32 position = 0x60630020; // inc: raw
        const QString level = QStringLiteral("Scope Trigger Level (23000D): ");
        const QString rpmRange = QStringLiteral("is out of range. The object takes -214748364.8 to 214748364.7 rpm.");
        QTest::newRow("rpm") << velocity << "rpm" << "12.56" << qint64(126) << "";
        QTest::newRow("rpm negative") << velocity << "rpm" << "-12.5" << qint64(0xFFFFFF83) << "";
        QTest::newRow("rpm beyond the range") << velocity << "rpm" << "214748364.8" << qint64(-1)
                                              << level + "214748364.8 rpm " + rpmRange;
        QTest::newRow("rpm 1e30") << velocity << "rpm" << "1e30" << qint64(-1) << level + "1e30 rpm " + rpmRange;
        QTest::newRow("rpm words") << velocity << "rpm" << "x" << qint64(-1) << level + "\"x\" is not a number.";
        QTest::newRow("rpm empty") << velocity << "rpm" << "" << qint64(-1) << "";
        QTest::newRow("inc") << position << "inc" << "-1000" << qint64(0xFFFFFC18) << "";
        QTest::newRow("inc rounds") << position << "inc" << "12.5" << qint64(13) << "";
        QTest::newRow("HEX") << status << "HEX" << "1A" << qint64(0x1A) << "";
        QTest::newRow("HEX 0X prefix") << status << "HEX" << "0X1a" << qint64(0x1A) << "";
        QTest::newRow("HEX full width") << status << "HEX" << "FFFFFFFF" << qint64(0xFFFFFFFF) << "";
        QTest::newRow("HEX words") << status << "HEX" << "GG" << qint64(-1)
                                   << level + "\"GG\" is not a hexadecimal number.";
        QTest::newRow("HEX no digit") << status << "HEX" << "0x" << qint64(-1)
                                      << level + "\"0x\" is not a hexadecimal number.";
        QTest::newRow("HEX too wide") << status << "HEX" << "1FFFFFFFF" << qint64(-1)
                                      << level + "1FFFFFFFF HEX is out of range. The object takes 00000000 to "
                                                 "FFFFFFFF HEX.";
        QTest::newRow("DEC") << status << "DEC" << "-5" << qint64(0xFFFFFFFB) << "";
        QTest::newRow("DEC beyond the range")
            << status << "DEC" << "2147483648" << qint64(-1)
            << level + "2147483648 DEC is out of range. The object takes -2147483648 to 2147483647 DEC.";
        QTest::newRow("DEC fraction") << status << "DEC" << "12.6" << qint64(-1)
                                      << level + "\"12.6\" is not a whole number.";
    }
    void levelWrites()
    {
        QFETCH(quint32, source);
        QFETCH(QString, unit);
        QFETCH(QString, typed);
        QFETCH(qint64, written);
        QFETCH(QString, told);
        auto *level = child<QLineEdit>("lineEditTrigLevel");
        auto *units = child<QComboBox>("comboBoxTrigLevelUnit");
        reply(0x23000C, source);
        QTRY_VERIFY(child<QCheckBox>("checkBoxTriggerSource")->isChecked());
        {
            const QSignalBlocker b(units);
            if (units->findText(unit) < 0)
                units->addItem(unit);
            units->setCurrentText(unit);
        }
        reply(0x23000D, 70);
        QTRY_VERIFY(!level->text().isEmpty());
        const QString shown = level->text();
        clearWrites();
        typeOver(level, typed);
        QTest::keyClick(level, Qt::Key_Return);
        if (written >= 0) {
            QCOMPARE(writes(), Writes({{0x23000Du, quint32(written)}}));
        } else {
            QVERIFY(writes().isEmpty());
            // The level read comes back.
            QCOMPARE(level->text(), shown);
        }
        QCOMPARE(m_prompts->texts(), told.isEmpty() ? QStringList() : QStringList{told});
        if (!told.isEmpty())
            QCOMPARE(m_prompts->messages.first().title, QStringLiteral("Notice"));
    }

    // The level is shown in the source's unit, rounded to two decimals: a Return without
    // typing writes nothing, however the field got the focus.
    void untouchedLevelWritesNothing()
    {
        reply(0x23000C, 0x606C0020); // velocity: shown in rpm with one decimal
        QTRY_VERIFY(child<QCheckBox>("checkBoxTriggerSource")->isChecked());
        auto *unit = child<QComboBox>("comboBoxTrigLevelUnit");
        int rounding = -1;
        for (int i = 0; i < unit->count() && rounding < 0; ++i) {
            if (Formula::toDisplay(kVel, unit->itemText(i), QStringLiteral("12345")).contains(QLatin1Char('.')))
                rounding = i;
        }
        QVERIFY(rounding >= 0);
        unit->setCurrentIndex(rounding);
        reply(0x23000D, 12345);
        auto *level = child<QLineEdit>("lineEditTrigLevel");
        QTRY_VERIFY(level->text().contains(QLatin1Char('.')));
        const QString shown = level->text();
        clearWrites();
        QTest::mouseClick(level, Qt::LeftButton, {}, level->rect().center());
        QTest::keyClick(level, Qt::Key_Return);
        level->setFocus(Qt::TabFocusReason);
        QTest::keyClick(level, Qt::Key_Return);
        QVERIFY(writes().isEmpty());
        QCOMPARE(level->text(), shown);
        // Typed, the same value goes out as typed.
        typeOver(level, QStringLiteral("1"));
        QTest::keyClick(level, Qt::Key_Return);
        QCOMPARE(writes().size(), 1);
        QVERIFY(m_prompts->messages.isEmpty());
    }

    // The drive's settings a Return confirms without typing: nothing is written, however
    // the field got the focus; a value typed goes out once, as typed, also when a read-back
    // came while the window waited in the background.
    void untouchedSettingsWriteNothing_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("raw");
        QTest::newRow("sample time") << "lineEditSampleTime" << 0x230008u << "4" << quint32(4);
        QTest::newRow("offset") << "lineEditTrigOffset" << 0x230009u << "-5" << quint32(0xFFFFFFFB);
        QTest::newRow("samples") << "lineEditSamples" << 0x23000Au << "500" << quint32(500);
        QTest::newRow("mask") << "lineEditMask" << 0x23000Eu << "ff" << quint32(0xFF);
    }
    void untouchedSettingsWriteNothing()
    {
        QFETCH(QString, edit);
        QFETCH(uint, od);
        QFETCH(QString, typed);
        QFETCH(quint32, raw);
        reply(0x23000C, 0x60630020); // a source: the mask row is usable
        auto *line = child<QLineEdit>(edit);
        reply(od, 42);
        QTRY_VERIFY(!line->text().isEmpty());
        const QString shown = line->text();
        clearWrites();
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        QTRY_VERIFY(line->hasFocus());
        QTest::keyClick(line, Qt::Key_Return);
        line->setFocus(Qt::TabFocusReason);
        QTest::keyClick(line, Qt::Key_Return);
        QVERIFY(writes().isEmpty());
        QCOMPARE(line->text(), shown);
        // Typed, then the window loses the focus and a read-back comes: the text stays.
        line->setFocus(Qt::MouseFocusReason);
        typeOver(line, typed);
        line->clearFocus();
        reply(od, 43);
        QTest::qWait(20);
        QCOMPARE(line->text(), typed);
        line->setFocus(Qt::ActiveWindowFocusReason);
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(writes().size(), 1);
        QCOMPARE(writes().first().first, od);
        QCOMPARE(writes().first().second & (od == 0x230009 ? 0xFFFFu : 0xFFFFFFFFu),
                 raw & (od == 0x230009 ? 0xFFFFu : 0xFFFFFFFFu));
        QVERIFY(m_prompts->messages.isEmpty());
    }

    void noWritesWhileIdle()
    {
        // Many poll passes of every setting: nothing goes back to the drive.
        for (int pass = 0; pass < 20; ++pass) {
            reply(0x230001, 0x60410010);
            reply(0x230006, 0x60630020);
            reply(0x230008, 4);
            reply(0x230009, 10);
            reply(0x23000A, 200);
            reply(0x23000B, 5);
            reply(0x23000C, 0x60630020);
            reply(0x23000D, 1000);
            reply(0x23000E, 0xFF);
        }
        QTRY_COMPARE(child<QLineEdit>("lineEditSampleTime")->text(), QStringLiteral("4"));
        QCOMPARE(child<QLabel>("labelSampleTime")->text(), QStringLiteral("250.0us"));
        QCOMPARE(w->samplePeriodUs(), 250.0);
        QVERIFY(writes().isEmpty());
    }

    // ---- read-outs ----------------------------------------------------------------------------

    void cursorReadOuts_data()
    {
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("channelOn");
        QTest::addColumn<QStringList>("shown"); // X1, X2, dX, 1/dX, Y1, Y2, dY non-empty?
        QTest::newRow("only x1") << QStringList{"pushButton_x1"} << true
                                 << QStringList{"X1"};
        QTest::newRow("both x") << QStringList{"pushButton_x1", "pushButton_x2"} << true
                                << QStringList{"X1", "X2", "dX", "1/dX"};
        QTest::newRow("only y2") << QStringList{"pushButton_y2"} << true << QStringList{"Y2"};
        QTest::newRow("both y") << QStringList{"pushButton_y1", "pushButton_y2"} << true
                                << QStringList{"Y1", "Y2", "dY"};
        QTest::newRow("channel off") << QStringList{"pushButton_y1", "pushButton_y2"} << false << QStringList{};
    }
    void cursorReadOuts()
    {
        QFETCH(QStringList, buttons);
        QFETCH(bool, channelOn);
        QFETCH(QStringList, shown);
        if (channelOn)
            pick(1, kStatus);
        reply(0x230008, 2); // 125 us per sample
        QTRY_COMPARE(child<QLabel>("labelSampleTime")->text(), QStringLiteral("125.0us"));
        for (const QString &b : buttons) {
            button(b)->click();
            QCOMPARE(button(b)->styleSheet(), QStringLiteral("background-color: rgb(0, 255, 0);"));
        }
        const QMap<QString, QString> labels = {{"X1", "labelValueX1"},      {"X2", "labelValueX2"},
                                               {"dX", "labelValue_dX"},     {"1/dX", "labelValue_1_dX"},
                                               {"Y1", "labelValueCh1Y1"},   {"Y2", "labelValueCh1Y2"},
                                               {"dY", "labelValueCh1_dY"}};
        QTest::qWait(20);
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            QCOMPARE(child<QLabel>(it.value())->text().isEmpty(), !shown.contains(it.key()));
        if (shown.contains("1/dX")) {
            // x1 at 125, x2 at 375 of 0..500 samples: 250 samples of 125 us.
            QCOMPARE(child<QLabel>("labelValueX1")->text(), QStringLiteral("15625.0us"));
            QCOMPARE(child<QLabel>("labelValueX2")->text(), QStringLiteral("46875.0us"));
            QCOMPARE(child<QLabel>("labelValue_dX")->text(), QStringLiteral("31250.0us"));
            QCOMPARE(child<QLabel>("labelValue_1_dX")->text(), QStringLiteral("32.0Hz"));
        }
        // Off again clears.
        for (const QString &b : buttons)
            button(b)->click();
        QTest::qWait(20);
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            QVERIFY(child<QLabel>(it.value())->text().isEmpty());
    }

    // A language switch sets the form's texts again, the empty read-outs among them: the
    // cursors stay where they are and their read-outs come back with the same values.
    void languageSwitchKeepsReadOuts()
    {
        pick(1, kStatus);
        reply(0x230008, 2);
        QTRY_COMPARE(child<QLabel>("labelSampleTime")->text(), QStringLiteral("125.0us"));
        for (const char *b : {"pushButton_x1", "pushButton_x2", "pushButton_y1", "pushButton_y2"})
            button(b)->click();
        const QStringList names{"labelValueX1", "labelValueX2", "labelValue_dX", "labelValue_1_dX",
                                "labelValueCh1Y1", "labelValueCh1Y2", "labelValueCh1_dY"};
        auto texts = [&] {
            QStringList t;
            for (const QString &n : names)
                t << child<QLabel>(n)->text();
            return t;
        };
        QTRY_VERIFY(!texts().contains(QString()));
        const QStringList before = texts();
        QCOMPARE(before.at(3), QStringLiteral("32.0Hz"));
        w->changeLanguage();
        QTRY_COMPARE(texts(), before);
        QCOMPARE(button("pushButton_y2")->styleSheet(), QStringLiteral("background-color: rgb(0, 255, 0);"));
    }

    // At the window's smallest size, as on a 1366 x 768 screen, each Y spacing edit shows the
    // widest text the window writes there whole (the first digit was cut off).
    void spacingTextShownWhole()
    {
        w->resize(w->minimumSizeHint());
        for (int n = 1; n <= 4; ++n) {
            QLineEdit *edit = child<QLineEdit>(QStringLiteral("lineEditYGridSpacing%1").arg(n));
            QTRY_COMPARE(w->size(), w->minimumSizeHint());
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.rect = edit->rect();
            option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
            const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
            // The edit keeps 2 px on either side of its text.
            const int room = contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
            const int needed = edit->fontMetrics().horizontalAdvance(QStringLiteral("8.8E+88"));
            QVERIFY2(needed <= room, qPrintable(QStringLiteral("channel %1: %2 px for %3").arg(n).arg(room).arg(needed)));
        }
    }

    // While a capture runs, the read-outs follow the samples with the plot's drawing: the x
    // window, the cursor values and the channel's offset and spacing describe the curves shown.
    void readOutsFollowCapture()
    {
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        pick(1, kStatus);
        button("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        for (const QString &b : QStringList{"pushButton_x1", "pushButton_x2", "pushButton_y1"})
            button(b)->click();
        auto label = [this](const char *name) { return child<QLabel>(name)->text(); };
        // 700 samples 0..699: the window follows to 200..700 (500 wide), the value axis spans
        // 0..699 with 30% margins (-209.7..908.7).
        for (uint v = 0; v < 700; ++v)
            m_engine.reply(kStatus, v);
        QTRY_COMPARE(w->rawValues(1).size(), 700);
        QTRY_COMPARE(label("labelValeXmax"), QStringLiteral("700 samples"));
        QCOMPARE(label("labelValeXmin"), QStringLiteral("200 samples"));
        QCOMPARE(label("labelValueX1"), QStringLiteral("325"));
        QCOMPARE(label("labelValueX2"), QStringLiteral("575"));
        QCOMPARE(label("labelValue_dX"), QStringLiteral("250"));
        QCOMPARE(label("labelValueCh1Y1"), QStringLiteral("629.100000"));
        QCOMPARE(child<QLineEdit>("lineEditYOffset1")->text(), QStringLiteral("-349.5000"));
        QCOMPARE(child<QLineEdit>("lineEditYGridSpacing1")->text(), QStringLiteral("2.2E+02"));
        // 300 more, 1000..1299: the read-outs follow again (value span 0..1299).
        for (uint v = 1000; v < 1300; ++v)
            m_engine.reply(kStatus, v);
        QTRY_COMPARE(label("labelValeXmax"), QStringLiteral("1000 samples"));
        QCOMPARE(label("labelValeXmin"), QStringLiteral("500 samples"));
        QCOMPARE(label("labelValueX1"), QStringLiteral("625"));
        QCOMPARE(label("labelValueCh1Y1"), QStringLiteral("1169.100000"));
        QCOMPARE(child<QLineEdit>("lineEditYOffset1")->text(), QStringLiteral("-649.5000"));
        QCOMPARE(w->captureState(), ScopeWidget::CaptureRunning);
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
    }

    void offsetSpacingRestore()
    {
        pick(1, kStatus); // the channel's rows are usable while it is on
        QCPAxis *axis = w->plot()->yAxis1;
        axis->setRange(-10, 10);
        w->updateInfo();
        auto *offset = child<QLineEdit>("lineEditYOffset1");
        auto *spacing = child<QLineEdit>("lineEditYGridSpacing1");
        QTRY_COMPARE(spacing->text(), QStringLiteral("4.0E+00"));
        QCOMPARE(offset->text(), QStringLiteral("0.0000"));
        button("pushButtonYOffsetUp1")->click();
        QCOMPARE(axis->range().lower, -11.0);
        QTRY_COMPARE(offset->text(), QStringLiteral("1.0000"));
        // A typed offset moves the centre; a text that is no number restores the shown one.
        offset->setText("5");
        emit offset->editingFinished();
        QCOMPARE(axis->range().center(), -5.0);
        QCOMPARE(axis->range().size(), 20.0);
        offset->setText("abc");
        emit offset->editingFinished();
        QTRY_COMPARE(offset->text(), QStringLiteral("5.0000"));
        // Spacing up by 1, down to never 0.
        button("pushButtonYGridSpacingUp1")->click();
        QCOMPARE(spacing->text(), QStringLiteral("5.0E+00"));
        QCOMPARE(axis->range().size(), 25.0);
        spacing->setText("0.5");
        button("pushButtonYGridSpacingDown1")->click();
        QVERIFY(axis->range().size() > 0);
        // Restore before any capture: the ranges of an empty plot.
        button("restoreButton1")->click();
        QCOMPARE(axis->range().lower, -0.0001);
        QCOMPARE(axis->range().upper, 0.0001);
        w->plot()->xAxis->setRange(3, 7);
        button("restoreButton")->click();
        QCOMPARE(w->plot()->xAxis->range().upper, 500.0);
    }

    // PC sampling reads the channels in turn; a read that fails leaves its place in that
    // round's row empty: every row holds values of one round (round r, channel n reads
    // n * 100 + r), in the plot and in the saved file.
    void pcSamplingFailedRead_data()
    {
        QTest::addColumn<int>("failed");
        QTest::newRow("CH1") << 1;
        QTest::newRow("CH3") << 3;
    }
    void pcSamplingFailedRead()
    {
        QFETCH(int, failed);
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        const uint ods[4] = {kStatus, kPos, kVel, kCurrent};
        for (int n = 1; n <= 4; ++n)
            pick(n, ods[n - 1]);
        button("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        for (int round = 0; round < 3; ++round) {
            for (int n = 1; n <= 4; ++n) {
                if (round == 1 && n == failed)
                    m_engine.abort(ods[n - 1], 0x08000020);
                else
                    m_engine.reply(ods[n - 1], uint(n * 100 + round));
            }
        }
        QTRY_COMPARE(w->rawValues(4).size(), 3);
        button("pushButtonStart")->click();
        QCOMPARE(w->captureState(), ScopeWidget::CaptureIdle);
        // The failed read is no value, and the line breaks there; the points after it stand
        // at their round's key.
        QCOMPARE(pointKeys(failed), QList<double>({0, 2}));
        QCOMPARE(drawnLine(failed).count(QStringLiteral(" | ")), 1);
        const QVector<double> raw = w->rawValues(failed);
        QCOMPARE(raw.size(), 3);
        QVERIFY(std::isnan(raw.at(1)));
        QCOMPARE(raw.at(2), double(failed * 100 + 2));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("failed.scope3");
        m_prompts->files << path;
        button("pushButtonSave")->click();
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QStringList rows;
        for (int round = 0; round < 3; ++round) {
            QStringList fields;
            for (int n = 1; n <= 4; ++n)
                fields << (round == 1 && n == failed ? QString() : QString::number(n * 100 + round));
            rows << fields.join(QLatin1Char(','));
        }
        QCOMPARE(QStringList({QString(lines.value(6)), QString(lines.value(7)), QString(lines.value(8))}), rows);
        QCOMPARE(lines.size(), 10); // six header lines, three rows, the last line break
    }

    // A failed read keeps its row where no other channel's read marks the round: in a
    // capture of one channel, and in a round where every channel failed.
    void pcFailedReadKeepsItsRow_data()
    {
        QTest::addColumn<QList<uint>>("ods");
        QTest::newRow("one channel") << QList<uint>({kVel});
        QTest::newRow("every channel failed") << QList<uint>({kVel, kPos});
    }
    void pcFailedReadKeepsItsRow()
    {
        QFETCH(QList<uint>, ods);
        for (int n = 1; n <= ods.size(); ++n)
            pick(n, ods.at(n - 1));
        QList<QList<int>> rounds;
        for (int round = 0; round < 4; ++round) {
            QList<int> row;
            for (int n = 1; n <= ods.size(); ++n)
                row << (round == 1 ? kFails : n * 100 + round);
            rounds << row;
        }
        pcCapture(ods, rounds);
        if (QTest::currentTestFailed())
            return;
        for (int n = 1; n <= ods.size(); ++n) {
            QCOMPARE(pointKeys(n), QList<double>({0, 2, 3}));
            const QVector<double> raw = w->rawValues(n);
            QCOMPARE(raw.size(), 4);
            QVERIFY(std::isnan(raw.at(1)));
            QCOMPARE(raw.at(3), double(n * 100 + 3));
        }
    }

    // A second capture in the same window draws its rows from the first key, as the first did.
    void pcSecondCaptureStartsAtTheFirstRow()
    {
        pick(1, kVel);
        pick(2, kPos);
        pcCapture({kVel, kPos}, {{100, 200}, {101, 201}, {102, 202}});
        if (QTest::currentTestFailed())
            return;
        pcCapture({kVel, kPos}, {{110, 210}, {111, 211}});
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(pointKeys(1), QList<double>({0, 1}));
        QCOMPARE(pointKeys(2), QList<double>({0, 1}));
        QCOMPARE(w->rawValues(1), QVector<double>({110, 111}));
        QCOMPARE(w->rawValues(2), QVector<double>({210, 211}));
    }

    // The unit changed after a capture with a failed read, and back: the failed read stays
    // a row without a value, in the formula unit and in DEC.
    void pcGapKeptThroughUnitChange()
    {
        pick(1, kVel);
        pick(2, kPos);
        pcCapture({kVel, kPos}, {{100, 200}, {kFails, 201}, {102, 202}});
        if (QTest::currentTestFailed())
            return;
        auto *unit = child<QComboBox>("comboBoxUnit1");
        const int dec = unit->findText(QStringLiteral("DEC"));
        const int rpm = unit->findText(QStringLiteral("rpm"));
        QVERIFY(dec >= 0 && rpm >= 0);
        for (int index : {rpm, dec, rpm}) {
            unit->setCurrentIndex(index);
            QCOMPARE(pointKeys(1), QList<double>({0, 2}));
            QCOMPARE(pointKeys(2), QList<double>({0, 1, 2}));
        }
        QCOMPARE(w->plot()->graph(0)->data()->at(2)->value, 10.2);
    }

    // A unit formula whose result is no number (its input object never read, or 0 so that
    // it divides by 0) draws no point, in PC sampling, in a drive recording and in the file
    // opened again; the read-out shows the engine's text and the file keeps what the drive
    // sent.
    void formulaWithoutNumberDrawsNoPoint_data()
    {
        QTest::addColumn<bool>("byDrive");
        QTest::addColumn<uint>("od");
        QTest::addColumn<QString>("shown"); // the start of the read-out in unit A
        QTest::newRow("PC sampling, input never read") << false << kCurrent << "SyntaxError";
        QTest::newRow("PC sampling, input 0") << false << kPhaseU << "Infinity";
        QTest::newRow("drive recording, input never read") << true << kCurrent << "SyntaxError";
        QTest::newRow("drive recording, input 0") << true << kPhaseU << "Infinity";
    }
    void formulaWithoutNumberDrawsNoPoint()
    {
        QFETCH(bool, byDrive);
        QFETCH(uint, od);
        QFETCH(QString, shown);
        g->setODValue(0x651003, QString());
        g->setODValue(0x60F613, QStringLiteral("500"));
        g->setODValue(0x60F611, QStringLiteral("0"));
        if (combo(1)->findData(od) >= 0)
            pick(1, od);
        else
            emit DictionaryWidget::instance()->sigAddOD(od, 1, QStringLiteral("ScopeWidget"));
        QCOMPARE(combo(1)->currentData().toUInt(), od);
        driveTakesWrites();
        QCOMPARE(child<QComboBox>("comboBoxUnit1")->currentText(), QStringLiteral("A"));
        const QList<int> values = {120, -35, 7};
        if (byDrive) {
            driveCapture(od, values);
        } else {
            QList<QList<int>> rounds;
            for (int v : values)
                rounds << QList<int>({v});
            pcCapture({od}, rounds);
        }
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(w->rawValues(1), QVector<double>({120, -35, 7}));
        QVERIFY(pointKeys(1).isEmpty());
        // A read-out of the value shows the engine's text.
        QVERIFY2(Formula::toDisplay(od, QStringLiteral("A"), QStringLiteral("120")).startsWith(shown),
                 qPrintable(Formula::toDisplay(od, QStringLiteral("A"), QStringLiteral("120"))));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("formula.scope3");
        m_prompts->files << path;
        button("pushButtonSave")->click();
        const ScopeRecording::ParseResult saved = ScopeRecording::parseFile(path);
        QVERIFY2(saved.ok(), qPrintable(saved.detail));
        QCOMPARE(saved.record.samples[0], QVector<double>({120, -35, 7}));

        // Opened again, in unit A: still no point; in DEC the drive's values.
        m_prompts->files << path;
        button("pushButtonOpenFile")->click();
        QVERIFY(w->isImportView());
        QCOMPARE(w->rawValues(1), QVector<double>({120, -35, 7}));
        QCOMPARE(child<QComboBox>("comboBoxUnit1")->currentText(), QStringLiteral("A"));
        QVERIFY(pointKeys(1).isEmpty());
        auto *unit = child<QComboBox>("comboBoxUnit1");
        unit->setCurrentIndex(unit->findText(QStringLiteral("DEC")));
        QCOMPARE(pointKeys(1).size(), 3);
        unit->setCurrentIndex(unit->findText(QStringLiteral("A")));
        QVERIFY(pointKeys(1).isEmpty());
    }

    // A row without a number (a failed read, an empty field of a file, a unit formula whose
    // result is no finite number) breaks the line on both sides of it, and the line breaks
    // nowhere else, however the channel got its points. Phase current U in A divides by
    // 60F611, which is 0 here: a value of 0 stays 0, any other value has no number.
    void rowWithoutNumberBreaksTheLine_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<QString>("unit");      // the unit the channel is drawn in
        QTest::addColumn<QList<int>>("values"); // kFails: the read failed, an empty field in a file
        QTest::addColumn<QString>("drawn");
        const QString inMiddle = QStringLiteral("0:0 1:0 | 3:0 4:0");
        const QString severalInMiddle = QStringLiteral("0:0 1:0 | 5:0 6:0");
        const QString atStart = QStringLiteral("2:0 3:0");
        const QString atEnd = QStringLiteral("0:0 1:0");
        const QString a = QStringLiteral("A");
        const QString dec = QStringLiteral("DEC");
        const struct
        {
            int way;
            const char *name;
        } ways[] = {{PcSampling, "PC sampling"}, {DriveRecording, "drive recording"}, {UnitChange, "unit change"},
                    {OpenedFile, "opened file"}};
        for (const auto &way : ways) {
            auto row = [&](const char *what) -> QTestData & {
                return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(way.name), QLatin1String(what))));
            };
            row("one in the middle") << way.way << a << QList<int>{0, 0, 7, 0, 0} << inMiddle;
            row("several in the middle") << way.way << a << QList<int>{0, 0, 7, -8, 9, 0, 0} << severalInMiddle;
            row("at the start") << way.way << a << QList<int>{7, 8, 0, 0} << atStart;
            row("at the end") << way.way << a << QList<int>{0, 0, 7} << atEnd;
        }
        QTest::newRow("PC sampling, failed reads") << int(PcSampling) << dec << QList<int>{10, kFails, 12, 13, kFails, kFails, 16, 17}
                                                   << "0:10 | 2:12 3:13 | 6:16 7:17";
        QTest::newRow("PC sampling, failed reads first and last") << int(PcSampling) << dec << QList<int>{kFails, 11, 12, kFails}
                                                                  << "1:11 2:12";
        QTest::newRow("PC sampling, failed read beside a formula gap") << int(PcSampling) << a << QList<int>{0, 0, kFails, 7, 0, 0}
                                                                       << "0:0 1:0 | 4:0 5:0";
        QTest::newRow("drive recording, every row a number") << int(DriveRecording) << dec << QList<int>{10, 11, -12}
                                                             << "0:10 1:11 2:-12";
        QTest::newRow("unit change, failed reads and formula gaps") << int(UnitChange) << a << QList<int>{kFails, 0, 0, kFails, 7, 0, 0}
                                                                    << "1:0 2:0 | 5:0 6:0";
        QTest::newRow("unit change to DEC, failed reads only") << int(UnitChange) << dec << QList<int>{0, kFails, 7, -8, 0}
                                                               << "0:0 | 2:7 3:-8 4:0";
        QTest::newRow("opened file, one empty field") << int(OpenedFile) << a << QList<int>{0, 0, kFails, 0, 0} << inMiddle;
        QTest::newRow("opened file, empty fields and formula gaps") << int(OpenedFile) << a << QList<int>{0, kFails, kFails, 7, 0}
                                                                    << "0:0 | 4:0";
        QTest::newRow("opened file, empty field first") << int(OpenedFile) << a << QList<int>{kFails, 7, 0, 0} << atStart;
    }
    void rowWithoutNumberBreaksTheLine()
    {
        QFETCH(int, way);
        QFETCH(QString, unit);
        QFETCH(QList<int>, values);
        QFETCH(QString, drawn);
        g->setODValue(0x60F613, QStringLiteral("500"));
        g->setODValue(0x60F611, QStringLiteral("0"));
        pickAny(kPhaseU);
        if (QTest::currentTestFailed())
            return;
        driveTakesWrites();
        // A unit change: captured in the other unit, then shown in this one.
        const QString other = unit == QLatin1String("A") ? QStringLiteral("DEC") : QStringLiteral("A");
        selectUnit(1, way == UnitChange ? other : unit);
        QList<QList<int>> rounds;
        QVector<double> samples;
        for (int v : values) {
            rounds << QList<int>{v};
            samples << (v == kFails ? qQNaN() : double(v));
        }
        QTemporaryDir dir;
        switch (way) {
        case PcSampling:
        case UnitChange:
            pcCapture({kPhaseU}, rounds);
            break;
        case DriveRecording:
            driveCapture(kPhaseU, values);
            break;
        case OpenedFile:
            QVERIFY(dir.isValid());
            openOneChannelFile(kPhaseU, samples, {{0x60F613, QStringLiteral("500"), true}, {0x60F611, QStringLiteral("0"), true}},
                               dir);
            QCOMPARE(child<QComboBox>("comboBoxUnit1")->currentText(), unit);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        if (way == UnitChange)
            selectUnit(1, unit);
        QCOMPARE(drawnLine(1), drawn);
    }

    // Gaps of a recording opened while its channel shows a formula unit stay gaps, between
    // values the formula turns into numbers, and through unit changes.
    void fileGapsStayGapsInFormulaUnit()
    {
        g->setODValue(0x651003, QString());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const double gap = qQNaN();
        openOneChannelFile(kCurrent, {100000, gap, -50000, gap, gap, 150000, 200000}, {{0x651003, QStringLiteral("2"), true}},
                           dir);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(child<QComboBox>("comboBoxUnit1")->currentText(), QStringLiteral("A"));
        QCOMPARE(drawnLine(1), QStringLiteral("0:2 | 2:-1 | 5:3 6:4"));
        selectUnit(1, QStringLiteral("DEC"));
        QCOMPARE(drawnLine(1), QStringLiteral("0:100000 | 2:-50000 | 5:150000 6:200000"));
        selectUnit(1, QStringLiteral("A"));
        QCOMPARE(drawnLine(1), QStringLiteral("0:2 | 2:-1 | 5:3 6:4"));
        g->setODValue(0x651003, QString());
    }

    // A file's formula input is the decimal number it reads as: "651003(010)" is ten, never
    // an octal eight.
    void fileInputWithLeadingZero()
    {
        ScopeRecording::Record record;
        record.computer = true;
        record.formula = {{0x651003, QStringLiteral("010"), true}};
        record.channels[0] = {g->getODNameEn(kCurrent), kCurrent};
        record.samples[0] = {100000, -50000};
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("input.scope3");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ScopeRecording::toScope3(record));
        file.close();
        m_prompts->files << path;
        button("pushButtonOpenFile")->click();
        QVERIFY(w->isImportView());
        QCOMPARE(child<QComboBox>("comboBoxUnit1")->currentText(), QStringLiteral("A"));
        QCOMPARE(g->getODValue(0x651003), QStringLiteral("010"));
        QCOMPARE(Formula::toDisplay(kCurrent, QStringLiteral("A"), QStringLiteral("100000")), QStringLiteral("10"));
        const QCPGraph *graph = w->plot()->graph(0);
        QCOMPARE(graph->dataCount(), 2);
        QCOMPARE(graph->data()->at(0)->value, 10.0);
        QCOMPARE(graph->data()->at(1)->value, -5.0);
        g->setODValue(0x651003, QString());
    }

    void unitChangeReplots()
    {
        child<QComboBox>("comboBoxSampleMode")->setCurrentIndex(1);
        pick(1, kVel);
        button("pushButtonStart")->click();
        QTRY_COMPARE(g->m_protocolMode.load(), int(PcScopeMode));
        for (int v : {100, 200, -300})
            m_engine.reply(kVel, uint(v));
        QTRY_COMPARE(w->rawValues(1).size(), 3);
        button("pushButtonStart")->click();
        auto *unit = child<QComboBox>("comboBoxUnit1");
        QVERIFY(unit->count() > 1);
        const int formulaIndex = [&] {
            for (int i = 0; i < unit->count(); ++i) {
                const QString u = unit->itemText(i);
                if (u != "DEC" && u != "HEX")
                    return i;
            }
            return -1;
        }();
        QVERIFY(formulaIndex >= 0);
        unit->setCurrentIndex(formulaIndex);
        QCPGraph *graph = w->plot()->graph(0);
        QCOMPARE(graph->dataCount(), 3);
        const QString u = unit->itemText(formulaIndex);
        int i = 0;
        for (int v : {100, 200, -300}) {
            const double expected = Formula::toDisplay(kVel, u, QString::number(v)).toDouble();
            QCOMPARE(graph->data()->at(i)->value, expected);
            ++i;
        }
    }
};

QTEST_MAIN(TstScopeWindow)
#include "tst_scopewindow.moc"
