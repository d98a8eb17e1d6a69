// Not a test: the main window against the in-process simulated drive with the transfer
// window after runs that had failures (all rows and failures only, both tabs) and the
// command page, each written as a PNG of the whole screen. Run under Xvfb:
//   xvfb-run -a -s "-screen 0 1366x768x24" shot_transfer --lang 1 --out DIR
#include "comm/commdialog.h"
#include "comm/myserialport.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "params/readsettingswidget.h"
#include "params/transfersettingswidget.h"
#include "params/writesettingswidget.h"
#include "sim/simdrivehost.h"
#include "tests/support/promptrecorder.h"
#include "tests/support/testworkdir.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <mutex>
#include <functional>

namespace {
// Runs the event loop until pred holds or ms have passed, so timers, port traffic and repaints go
// on while main waits. pred is called repeatedly and once more at the end, so it must be cheap and
// free of side effects.
bool waitFor(const std::function<bool()> &pred, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asks again, so a condition met during the last round of events still counts as success.
    return pred();
}
// The predicate is never true, so this uses up the full time handling events.
void settle(int ms) { waitFor([] { return false; }, ms); }
bool shoot(const QString &path)
{
    // Gives pending repaints time to reach the screen, since grabWindow(0) copies what the screen
    // shows and not a widget's own content.
    settle(300);
    const bool ok = QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}
} // namespace

// Starts the simulated drive, connects the window to it, reads a prepared list, edits the saved
// result, writes it back and takes a shot at each stage. Returns 1 when the drive or the link does
// not come up.
int main(int argc, char **argv)
{
    // Qt requires this attribute to be set before the application object exists.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"lang", "0 Chinese, 1 English.", "n", "1"}, {"out", "Folder of the PNGs.", "dir", "."}});
    parser.process(app);
    const QString lang = parser.value("lang");
    const QString out = QDir(parser.value("out")).absolutePath();
    const QString suffix = lang == QLatin1String("0") ? QStringLiteral("_cn") : QStringLiteral("_en");

    // Declared ahead of sim and window, so it is destroyed after them and the folder outlasts
    // their use of it.
    TestWorkDir work;
    AppPaths::setProgramDirOverride(work.path());
    if (lang == QLatin1String("0"))
        Global::setLocaleNameOverride(QStringLiteral("zh_CN"));
    SimDriveHost sim;
    QString error;
    if (!sim.start(QStringLiteral("vorin.dat3"), &error) || !sim.openPty(QString(), &error)) {
        std::fprintf(stderr, "shot_transfer: %s\n", qPrintable(error));
        return 1;
    }
    // ptyPath() is needed here and in the ini file, so both steps follow openPty and come before
    // the window is built.
    qputenv(MySerialPort::kExtraPortsVariable, sim.ptyPath().toLocal8Bit());
    const QString ini = QStringLiteral("./sys/sys.ini");
    MyIniFile::writeValue(ini, QStringLiteral("/sys/language"), lang);
    MyIniFile::writeValue(ini, QStringLiteral("/sys/connection_type"), QStringLiteral("0"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/serial"), sim.ptyPath());
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/baudrate"), QStringLiteral("115200"));
    MyIniFile::writeValue(ini, QStringLiteral("/RS232/driverID"), QStringLiteral("1"));

    Global *g = Global::instance();
    g->loadDatabase();
    g->loadDigitIOSettings();
    PromptRecorder prompts;
    MainWindow window;
    window.show();
    if (QScreen *screen = window.screen())
        window.setGeometry(screen->availableGeometry());
    window.connectButton()->click();
    // click() alone does not prove a link: both the open state and normal protocol mode must be
    // reached within 10 seconds.
    if (!waitFor([g] { return g->m_connectionState == Opened && g->m_protocolMode == NormalMode; }, 10000)) {
        std::fprintf(stderr, "shot_transfer: the link did not open\n");
        return 1;
    }

    // A list of 30 objects, two of which the drive refuses, one the dictionary lacks.
    QStringList keys;
    QList<uint> ods;
    {
        // The lock covers only the copy; the loop below works on ods and calls g's getters with
        // the lock released.
        std::lock_guard<MySpinLock> guard(g->m_spinLock);
        ods = g->m_odList;
    }
    for (uint od : ods) {
        // Stops at 29 because the made-up key inserted below brings the list to 30.
        if (keys.size() == 29)
            break;
        // Read-only objects are left out because the same list is written back later.
        if (g->getODBitLength(od) == 0 || g->isODReadOnly(od) || g->getODIndex(od).startsWith(QLatin1String("1F")))
            continue;
        // A key is the object's text plus its bit length as two hex digits, so a 32-bit object
        // ends in 20 and an 8-bit one in 08.
        keys << g->getODText(od) + QStringLiteral("%1").arg(g->getODBitLength(od), 2, 16, QLatin1Char('0')).toUpper();
    }
    keys.insert(12, QStringLiteral("EEEE0008"));
    // left(6) drops the length digits from the key. Positions count after the insertion at 12, so
    // keys.at(17) was entry 16 of the dictionary's own keys, while keys.at(3) has not moved. Both
    // refusals must be in place before the read starts.
    sim.command(QStringLiteral("abort %1 0x06020000").arg(keys.at(3).left(6)));
    sim.command(QStringLiteral("abort %1 0x08000020").arg(keys.at(17).left(6)));
    QFile list(work.filePath("shot.cdo"));
    list.open(QIODevice::WriteOnly);
    list.write((keys.join("\r\n") + "\r\n").toLatin1());
    list.close();

    window.readSettingsButton()->click();
    TransferSettingsWidget *transfer = TransferSettingsWidget::instance();
    auto *sub = qobject_cast<QMdiSubWindow *>(transfer->parentWidget());
    if (sub)
        sub->move(20, 20);
    ReadSettingsWidget *reader = transfer->readPage();
    // The slot is called directly on the next line, so the file name has to be queued first.
    prompts.files << list.fileName();
    reader->on_pushButtonOpenFile_clicked();
    reader->findChild<QPushButton *>("pushButtonReadFromDriver")->click();
    waitFor([reader] { return reader->readState() == ReadSettingsWidget::Finished; }, 30000);
    shoot(out + "/transfer_read" + suffix + ".png");
    // The run is already over; only the filter changes between the two shots.
    reader->findChild<QCheckBox *>("checkBoxFailOnly")->click();
    shoot(out + "/transfer_read_failonly" + suffix + ".png");

    const QString saved = work.filePath("shot.cdi");
    prompts.files << saved;
    reader->on_pushButtonSave_clicked();
    // Written back with one value the queue refuses and one the drive answers differently.
    QFile set(saved);
    set.open(QIODevice::ReadOnly);
    // Skipping empty parts drops the piece after the final line break, so the join below ends the
    // file with exactly one.
    QStringList lines = QString::fromLatin1(set.readAll()).split("\r\n", Qt::SkipEmptyParts);
    set.close();
    // section keeps the text before the first comma and the rest is replaced: a line such as
    // 20000010,5,True would become 20000010,1.5,True.
    lines[6] = lines[6].section(',', 0, 0) + ",1.5,True";
    lines[9] = lines[9].section(',', 0, 0) + ",0100,True";
    // Truncate clears the old content, so no tail remains if the edited text is shorter.
    set.open(QIODevice::WriteOnly | QIODevice::Truncate);
    set.write((lines.join("\r\n") + "\r\n").toLatin1());
    set.close();
    transfer->setCurrentTabIndex(0);
    WriteSettingsWidget *writer = transfer->writePage();
    prompts.files << saved;
    writer->on_pushButtonOpenFile_clicked();
    writer->findChild<QPushButton *>("pushButtonWrite2Driver")->click();
    // Waits up to 30 seconds; the shot is taken after that in whatever state the page has reached.
    waitFor([writer] { return writer->writeState() == WriteSettingsWidget::Finished; }, 30000);
    shoot(out + "/transfer_write" + suffix + ".png");
    writer->findChild<QCheckBox *>("checkBoxFailOnly")->click();
    shoot(out + "/transfer_write_failonly" + suffix + ".png");

    window.form()->actionInit_Save_Reboot->trigger();
    shoot(out + "/init_save_reboot" + suffix + ".png");

    // Prints the recorded messages, so the console tells what the run reported besides the
    // pictures.
    for (const PromptRecorder::Message &m : prompts.messages)
        std::printf("message: %s / %s\n", qPrintable(m.title), qPrintable(m.text));
    window.connectButton()->click();
    // Lets the disconnect finish through the event loop, for at most 3 seconds, before the dialog
    // and protocol singletons are shut down.
    waitFor([g] { return g->m_connectionState != Opened; }, 3000);
    CommDialog::resetInstance();
    RS232Protocol::instance()->close();
    // Cleared while work still exists, so the override does not outlive the folder it names.
    AppPaths::setProgramDirOverride(QString());
    return 0;
}
