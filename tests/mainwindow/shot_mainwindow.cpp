// Starts the program's main window for a screenshot: the working folder as the program
// would use it, optionally the link opened (connect button) and some windows open. It
// writes the file named by --ready once the window shows live values (or after the wait),
// then stays up until --hold seconds have passed, so an outside tool can capture the screen.
//
//   shot_mainwindow [--set /group/key=value]... [--connect] [--windows] [--more-windows]
//                   [--switch-language] [--dev-mode] [--tools-menu] [--password] [--error-window W]
//                   [--scope-form] [--scope-window driver|computer] [--scope-import FILE]
//                   [--dictionary OD [--chooser-list]] [--tables]
//                   [--download] [--download-start] [--download-until N]
//                   [--sim-control FIFO --silence-at N]
//                   [--wait S] [--hold S] [--ready FILE] [--grab FILE]
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "mainwindow/mainwindow.h"
#include "mainwindow/switchmodepassworddialog.h"
#include "params/dictionarywidget.h"
#include "params/opercombobox.h"
#include "params/specialisttable.h"
#include "ui_switchmodepassworddialog.h"
#include "ui_mainwindow.h"
#include "scope/scopeplotwidget.h"
#include "scope/scopewidget.h"
#include "tests/support/promptrecorder.h"
#include "ui_scopewidget.h"
#ifdef VT_HAVE_COMMDIALOG
#include "comm/commdialog.h"
#include "digitalio/digitalinwidget.h"
#include "digitalio/selectdialog.h"
#endif

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QScreen>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <cmath>

#include <cstdio>
#include <memory>

// The scene for each option is built from single-shot timers that are only queued here. None of
// them runs until the processEvents() loops near the end, so the delays act as one shared
// timetable: windows open at 200 ms, are placed at 1000 ms, and follow-up steps come later. A new
// step needs a delay that falls after the steps it builds on.
int main(int argc, char **argv)
{
    // The program's own start-up settings, so the shots show what the program shows.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    // Qt takes this policy and the scaling attribute only before the application object exists, so
    // both have to stay above the QApplication line. PassThrough keeps a fractional factor: a
    // screen at 1.5 is drawn at 1.5 and not rounded to 2.
    QApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps, true);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"set", "A key of ./sys/sys.ini written before start.", "key=value"},
                       {"connect", "Open the link of the stored connection type."},
                       {"windows", "Open a few tool windows."},
                       {"more-windows", "Open the table, transfer, error and list windows, tiled."},
                       {"switch-language", "Switch the language once the windows are open."},
                       {"dev-mode", "Enter developer mode through the password dialog."},
                       {"tools-menu", "Leave the Tools menu open."},
                       {"password", "Show the password dialog after a wrong code."},
                       {"scope-form", "Show the scope form with four synthetic channels, cursors and tags."},
                       {"scope-window", "With --connect: the scope after a four-channel drive recording with "
                                        "cursors and tags (driver), or during PC sampling (computer).", "mode"},
                       {"scope-import", "The scope with the recording FILE opened through its Open button "
                                        "(the import view), cursors and tags placed.", "file"},
                       {"dictionary", "Open the object dictionary on object OD (hexadecimal), the dictionary "
                                      "chooser and the Modbus list.", "od"},
                       {"chooser-list", "With --dictionary: open the chooser's list of files."},
                       {"tables", "Open Basic Operation (mode chooser open), F002 and the RPDO page."},
                       {"error-window", "Open the error window W (display or history).", "W"},
                       {"download", "Open the Load Firmware window, large."},
                       {"download-start", "Click Download once the link reads."},
                       {"download-until", "Ready when the download's bar reaches N.", "n"},
                       {"sim-control", "The simulated drive's control channel (a FIFO).", "path"},
                       {"silence-at", "Silence the drive when the bar reaches N; ready after the warning.", "n"},
                       {"digital-io", "Open the digital input and output pages side by side."},
                       {"chooser", "With --digital-io: show the function chooser of input row N.", "n"},
                       {"wait", "Seconds to wait for live values.", "s", "5"},
                       {"hold", "Seconds to stay up after ready.", "s", "5"},
                       {"ready", "File written when ready.", "file"},
                       {"grab", "PNG of the main window written when ready.", "file"}});
    // process() ends the program with a message on an unknown option or a missing value, so the
    // code below sees only well-formed options. The fifth field in the table is a default: without
    // --wait or --hold, value() returns "5".
    parser.process(app);
    // These writes come before Global is first used here and before the window is built, so both
    // start with the new settings in the file. The path is relative, so the file belongs to the
    // folder the program was started in.
    for (const QString &setting : parser.values("set")) {
        // Only the first equals sign splits the setting: "/a/b=c=d" writes "c=d" under "/a/b". A
        // setting without the sign (-1) or with an empty key (0) is skipped.
        const int eq = setting.indexOf(QLatin1Char('='));
        if (eq > 0)
            MyIniFile::writeValue(QStringLiteral("./sys/sys.ini"), setting.left(eq), setting.mid(eq + 1));
    }

    // Both loads come before the MainWindow constructor, so whatever it reads from Global is
    // already there.
    Global *g = Global::instance();
    g->loadDatabase();
    g->loadDigitIOSettings();
    // The timers below take window.get() as their context object, so a timer still pending when
    // the window is destroyed is dropped. Their lambdas hold a reference to this pointer, which
    // lives until main returns.
    std::unique_ptr<MainWindow> window(new MainWindow);
    window->show();
    // Without a window manager nothing maximises the window: give it the screen.
    if (QScreen *screen = window->screen())
        window->setGeometry(screen->availableGeometry());

    // Counts successful updates only. The count is the measure of a working link: the wait loop
    // compares it with wantReplies, and the download is not clicked before it reaches 10.
    int replies = 0;
    QObject::connect(MySubject::instance(), &MySubject::updateData, [&replies](uint, const QString &, bool ok) {
        replies += ok ? 1 : 0;
    });
    if (parser.isSet("connect")) {
#ifdef VT_HAVE_COMMDIALOG
        // Emits the signal itself and needs no button. The delay lets the windows opened at 200 ms
        // exist before the link is started.
        QTimer::singleShot(300, window.get(), [&window] { emit window->sigConnectClicked(); });
#else
        std::fprintf(stderr, "shot_mainwindow: this build has no connection dialog\n");
#endif
    }
    // Opening and placing are two steps because the sub-windows can be arranged only once they
    // exist and the MDI area has its real size.
    if (parser.isSet("windows")) {
        QTimer::singleShot(200, window.get(), [&window] {
            Ui_MainWindow *ui = window->form();
            ui->actionScope->trigger();
            ui->actionDigital_In->trigger();
            ui->actionBasicOperationSpecialist->trigger();
            ui->actionCommSetting->trigger();
        });
        // Once the window has its final size.
        QTimer::singleShot(1000, window.get(), [&window] {
            QMdiArea *area = window->form()->mdiArea;
            const int w = area->viewport()->width() - 4, h = area->viewport()->height() - 4;
            // With a viewport of 1204 x 804, w is 1200 and h is 800: Basic Operation gets the left
            // 600 x 800, the digital inputs the upper right 600 x 400 and the scope the 600 x 400
            // below. CommSetting lies over them at (150, 266). Writing w - w / 2 gives the spare
            // pixel of an odd width to the right half.
            const struct { const char *name; QRect rect; } places[] = {
                {"actionBasicOperationSpecialist", QRect(0, 0, w / 2, h)},
                {"actionDigital_In", QRect(w / 2, 0, w - w / 2, h / 2)},
                {"actionScope", QRect(w / 2, h / 2, w - w / 2, h - h / 2)},
                {"CommSetting", QRect(w / 8, h / 3, 450, 200)},
            };
            for (const auto &place : places) {
                // A window that did not open gives a null pointer and is passed over, so one
                // absent window does not spoil the rest of the layout.
                if (QMdiSubWindow *sub = window->getSubWindowByActionName(QLatin1String(place.name)))
                    sub->setGeometry(place.rect);
            }
            // CommSetting overlaps the others, so it is made active last to lie on top of them.
            if (QMdiSubWindow *sub = window->getSubWindowByActionName(QStringLiteral("CommSetting")))
                area->setActiveSubWindow(sub);
        });
    }

    if (parser.isSet("more-windows")) {
        QTimer::singleShot(200, window.get(), [&window] {
            Ui_MainWindow *ui = window->form();
            ui->actionDriver_Properties->trigger();
            ui->actionError_Display->trigger();
            ui->actionModBusList->trigger();
            ui->actionLoad_Firmware->trigger();
            ui->actionObject_Dictionary->trigger();
            window->readSettingsButton()->click();
        });
        QTimer::singleShot(1000, window.get(), [&window] {
            QMdiArea *area = window->form()->mdiArea;
            const int w = area->viewport()->width() - 4, h = area->viewport()->height() - 4;
            // Left positions are fixed and the Modbus list hangs on the right edge. The dictionary
            // ends at x = 1010 and the list starts at w - 540, so the two stay apart from w = 1550
            // up. The last entry starts at h - 420 and clears the row ending at 570 from h = 990
            // up.
            const struct { const char *name; QRect rect; } places[] = {
                {"actionDriver_Properties", QRect(0, 0, 580, 300)},
                {"actionModBusList", QRect(w - 540, 0, 540, h)},
                {"actionError_Display", QRect(0, 310, 420, 260)},
                {"actionLoad_Firmware", QRect(430, 310, 420, 260)},
                {"actionObject_Dictionary", QRect(590, 0, 420, 300)},
                {"", QRect(100, h - 420, 780, 400)},
            };
            for (const auto &place : places) {
                if (QMdiSubWindow *sub = window->getSubWindowByActionName(QLatin1String(place.name)))
                    sub->setGeometry(place.rect);
            }
        });
    }
    if (parser.isSet("dictionary")) {
        // Read in base 16, so "606000" gives 0x606000. Text that is not a hexadecimal number gives
        // 0.
        const uint od = parser.value("dictionary").toUInt(nullptr, 16);
        QTimer::singleShot(200, window.get(), [&window, od] {
            Ui_MainWindow *ui = window->form();
            ui->actionModBusList->trigger();
            ui->actionChange_Dat->trigger();
            ui->actionObject_Dictionary->trigger();
            DictionaryWidget *dictionary = DictionaryWidget::instance();
            // showCurrentOD() takes no argument, so the object has to be stored in m_od before the
            // call.
            dictionary->m_od = od;
            dictionary->showCurrentOD();
        });
        QTimer::singleShot(1000, window.get(), [&window] {
            QMdiArea *area = window->form()->mdiArea;
            const int w = area->viewport()->width() - 4, h = area->viewport()->height() - 4;
            // Each at the size it opens with, the chooser in the corner below the Modbus rows.
            QMdiSubWindow *chooser = window->getSubWindowByActionName(QStringLiteral("actionChange_Dat"));
            // These windows are moved and not resized. With w = 1200, h = 800 and a chooser of 300
            // x 200, the chooser goes to (900, 600). If it is not open, its point is only a
            // filler, since the loop below finds no window for that entry either.
            const struct { const char *name; QPoint at; } places[] = {
                {"actionObject_Dictionary", QPoint(0, 0)},
                {"actionChange_Dat", chooser ? QPoint(w - chooser->width(), h - chooser->height()) : QPoint()},
                {"actionModBusList", QPoint(w - 540, 0)},
            };
            for (const auto &place : places) {
                if (QMdiSubWindow *sub = window->getSubWindowByActionName(QLatin1String(place.name)))
                    sub->move(place.at);
            }
            if (QMdiSubWindow *sub = window->getSubWindowByActionName(QStringLiteral("actionObject_Dictionary")))
                area->setActiveSubWindow(sub);
        });
        if (parser.isSet("chooser-list")) {
            // Comes after the placement at 1000 ms because a combo box opens its list at its
            // current place on the screen; moving the window afterwards would leave the list
            // behind. The option is read inside the --dictionary branch and has no effect without
            // it.
            QTimer::singleShot(1300, window.get(), [&window] {
                if (QMdiSubWindow *sub = window->getSubWindowByActionName(QStringLiteral("actionChange_Dat"))) {
                    window->form()->mdiArea->setActiveSubWindow(sub);
                    if (auto *files = sub->findChild<QComboBox *>(QStringLiteral("comboBoxFile")))
                        files->showPopup();
                }
            });
        }
    }
    if (parser.isSet("tables")) {
        QTimer::singleShot(200, window.get(), [&window] {
            Ui_MainWindow *ui = window->form();
            ui->actionRPDO->trigger();
            ui->actionF002Specialist->trigger();
            ui->actionBasicOperationSpecialist->trigger();
        });
        QTimer::singleShot(1000, window.get(), [&window] {
            QMdiArea *area = window->form()->mdiArea;
            const int w = area->viewport()->width() - 20; // room for a scroll bar
            QMdiSubWindow *basic = window->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"));
            QMdiSubWindow *f002 = window->getSubWindowByActionName(QStringLiteral("actionF002Specialist"));
            QMdiSubWindow *rpdo = window->getSubWindowByActionName(QStringLiteral("actionRPDO"));
            if (basic)
                basic->move(0, 0);
            if (f002)
                f002->move(w - f002->width(), 0);
            // The RPDO page goes below F002, so it needs both windows. With a viewport 900 high
            // and F002 400 high it starts at y = 404 and gets 492. With a viewport of 700 the
            // remainder would be 292, so the minimum of 330 applies and the page runs past the
            // bottom edge, which is where the scroll bar comes from.
            if (rpdo && f002) {
                const int width = rpdo->widget()->minimumWidth() + 12;
                rpdo->setGeometry(QRect(w - width, f002->height() + 4, width,
                                        qMax(330, area->viewport()->height() - f002->height() - 8)));
            }
        });
        // The mode chooser opens once the values are in: the cursor stays in its cell.
        QTimer::singleShot(3000, window.get(), [&window] {
            QMdiSubWindow *basic = window->getSubWindowByActionName(QStringLiteral("actionBasicOperationSpecialist"));
            // The cast gives null when the window is absent or holds another kind of widget, and
            // the step is then dropped without stopping the shot.
            auto *table = basic ? qobject_cast<SpecialistTable *>(basic->widget()) : nullptr;
            if (!table)
                return;
            window->form()->mdiArea->setActiveSubWindow(basic);
            for (int row = 0; row < table->model()->rowCount(); ++row) {
                if (table->rowOD(row) != 0x606000)
                    continue;
                table->setCurrentIndex(table->model()->index(row, 2));
                // The chooser may not exist until the cell has been clicked. The slot is called
                // only when there is none, and modeChooser() is asked again afterwards because the
                // earlier answer was null.
                if (!table->modeChooser())
                    table->on_operModeClicked();
                if (OperComboBox *chooser = table->modeChooser())
                    chooser->showPopup();
            }
        });
    }
    if (parser.isSet("error-window")) {
        // Any value other than "history" selects the error display.
        const bool history = parser.value("error-window") == QLatin1String("history");
        QTimer::singleShot(200, window.get(), [&window, history] {
            (history ? window->form()->actionError_History : window->form()->actionError_Display)->trigger();
        });
        QTimer::singleShot(1000, window.get(), [&window, history] {
            QMdiArea *area = window->form()->mdiArea;
            const QSize room = area->viewport()->size();
            // Goes over every open sub-window, so windows opened by other options get the same
            // treatment. For the history the width is capped: a viewport of 1000 gives 780, one of
            // 700 gives 700. The display is maximized instead.
            for (QMdiSubWindow *sub : area->subWindowList()) {
                if (history)
                    sub->setGeometry(QRect(0, 0, qMin(room.width(), 780), 330));
                else
                    sub->showMaximized();
            }
        });
    }
    if (parser.isSet("download")) {
        QTimer::singleShot(200, window.get(), [&window] { window->form()->actionLoad_Firmware->trigger(); });
        QTimer::singleShot(1000, window.get(), [&window] {
            QMdiArea *area = window->form()->mdiArea;
            if (QMdiSubWindow *sub = window->getSubWindowByActionName(QStringLiteral("actionLoad_Firmware")))
                sub->setGeometry(QRect(0, 0, qMin(area->viewport()->width(), 820), area->viewport()->height()));
        });
    }
    // The download page's button and bar, once the window is open.
    auto downloadChild = [&window](const char *name) -> QWidget * {
        QMdiSubWindow *sub = window->getSubWindowByActionName(QStringLiteral("actionLoad_Firmware"));
        return sub && sub->widget() ? sub->widget()->findChild<QWidget *>(QLatin1String(name)) : nullptr;
    };
    const bool downloadStart = parser.isSet("download-start");
    // Here and for silenceAt, -1 stands for "option not given", so 0 remains a usable threshold.
    const int downloadUntil = parser.isSet("download-until") ? parser.value("download-until").toInt() : -1;
    const int silenceAt = parser.isSet("silence-at") ? parser.value("silence-at").toInt() : -1;
    // downloadReady() is polled many times; these two flags make sure that the click and the
    // silence command happen once each.
    bool downloadClicked = false, silenced = false;
    // True once the download shot is ready to be taken (or when there is none).
    auto downloadReady = [&]() -> bool {
        if (!downloadStart)
            return true;
        auto *button = qobject_cast<QPushButton *>(downloadChild("pushButtonDownLoad"));
        auto *bar = qobject_cast<QProgressBar *>(downloadChild("progressBar"));
        if (!button || !bar)
            return false;
        if (!downloadClicked) {
            // Ten successful updates show that the link reads. The poll that clicks still returns
            // false, so the bar is first judged on a later poll, after events have been processed.
            if (replies >= 10) {
                button->click();
                downloadClicked = true;
            }
            return false;
        }
        if (silenceAt >= 0) {
            // With --silence-at 40, nothing is sent while the bar shows 39; the first poll that
            // sees 40 or more writes the command. Append keeps QFile from truncating the target.
            // The flag is set even if the open fails, so there is no second try.
            if (!silenced && bar->value() >= silenceAt) {
                QFile control(parser.value("sim-control"));
                if (control.open(QIODevice::WriteOnly | QIODevice::Append))
                    control.write("silence 60000\n");
                silenced = true;
            }
            // In this mode --download-until is not consulted. The sign of the warning is the text
            // "237" in the bar's style sheet, so a change to the warning's style has to be matched
            // here.
            return silenced && bar->styleSheet().contains(QLatin1String("237"));
        }
        // Without --download-until the shot is ready on the first poll after the click. With
        // --download-until 30 it is ready at 30 or above, so a bar that jumps from 28 to 33 still
        // counts.
        return downloadUntil < 0 || bar->value() >= downloadUntil;
    };
    std::unique_ptr<SelectDialog> chooser;
    if (parser.isSet("digital-io")) {
        QTimer::singleShot(200, window.get(), [&window] {
            window->form()->actionDigital_In->trigger();
            window->form()->actionDigital_Out->trigger();
        });
        QTimer::singleShot(1000, window.get(), [&window] {
            // Each at the size its page opens with, the output page beside the input page.
            QMdiSubWindow *in = window->getSubWindowByActionName(QStringLiteral("actionDigital_In"));
            QMdiSubWindow *out = window->getSubWindowByActionName(QStringLiteral("actionDigital_Out"));
            if (in)
                in->move(0, 0);
            // right() of a QRect is x + width - 1. An input page 500 wide at x = 0 has right() =
            // 499, so the output page starts at 503 and leaves a gap of 3 pixels.
            if (in && out)
                out->move(in->geometry().right() + 4, 0);
        });
        if (parser.isSet("chooser")) {
            // Shown without exec(), so the driver goes on to the screenshot; once the row
            // shows the drive's functions.
            const int row = parser.value("chooser").toInt();
            auto *poll = new QTimer(window.get());
            QObject::connect(poll, &QTimer::timeout, window.get(), [&window, &chooser, row, poll] {
                auto *page = window->findChild<DigitalInWidget *>();
                // Rows count from 1 on the command line and from 0 in the list, so row 3 reads
                // entry 2. A number out of range, or text that reads as 0, never opens the
                // chooser, and the shot then waits for the full --wait time.
                if (!page || row < 1 || row > page->rows().functionList().size())
                    return;
                const uint od = page->rows().functionList().at(row - 1);
                if (page->rows().functionNames(od).isEmpty())
                    return;
                // The timer is stopped first so that the dialog is built only once. Setting
                // chooser also releases the wait loop, which tests this pointer.
                poll->stop();
                chooser.reset(new SelectDialog);
                chooser->setFunctionList(od, 0, page->rows().functionNames(od));
                chooser->show();
                // Moved after show() because the width and height are final only then. For a
                // window at (0, 0) of 1200 x 800 the centre is (599, 399), and a dialog of 400 x
                // 300 goes to (399, 249).
                chooser->move(window->geometry().center() - QPoint(chooser->width() / 2, chooser->height() / 2));
            });
            poll->start(200);
        }
    }
    if (parser.isSet("dev-mode")) {
        // The dialog is filled in and confirmed without being shown, so the mode changes through
        // the same button as for a user but leaves no dialog in the picture.
        QTimer::singleShot(300, window.get(), [] {
            SwitchModePasswordDialog *dialog = SwitchModePasswordDialog::instance();
            dialog->form()->lineEditPassword->setText(QStringLiteral("4719305"));
            dialog->form()->pushButtonOK->click();
        });
    }
    if (parser.isSet("switch-language")) {
        // Runs after the windows have been opened and placed, so the shot shows how windows that
        // are already open take the new language.
        QTimer::singleShot(1300, window.get(), [&window] {
            Ui_MainWindow *ui = window->form();
            if (Global::instance()->m_language == 0)
                ui->actionEnglish->trigger();
            else
                ui->actionChinese->trigger();
        });
    }
    if (parser.isSet("password")) {
        // Later than --switch-language, so with both options the dialog appears after the switch.
        // It is shown before it is moved because its size is needed for centring, and OK comes
        // last so that the reaction to the code stays visible.
        QTimer::singleShot(1500, window.get(), [&window] {
            SwitchModePasswordDialog *dialog = SwitchModePasswordDialog::instance();
            dialog->show();
            dialog->move(window->geometry().center() - QPoint(dialog->width() / 2, dialog->height() / 2));
            dialog->form()->lineEditPassword->setText(QStringLiteral("1234"));
            dialog->form()->pushButtonOK->click();
        });
    }
    if (parser.isSet("tools-menu")) {
        // Last of the fixed steps for the main window, so that no later activation closes the
        // menu. setActiveAction() opens it without an event loop of its own, so the wait loops
        // below go on running.
        QTimer::singleShot(1800, window.get(), [&window] {
            Ui_MainWindow *ui = window->form();
            ui->menubar->setActiveAction(ui->menuTools->menuAction());
        });
    }

    if (parser.isSet("scope-form")) {
        // The scope's form on a page of its own: four channels of different amplitude, the
        // four cursor lines, two value tags and read-outs of typical length.
        QTimer::singleShot(200, window.get(), [&window] {
            auto *page = new QWidget;
            // The form is a plain struct without a QObject parent, so it is deleted by hand when
            // the page goes. The page itself belongs to the sub-window that addSubWindow()
            // returns.
            auto *form = new Ui_ScopeWidget;
            form->setupUi(page);
            QObject::connect(page, &QObject::destroyed, [form] { delete form; });
            QMdiSubWindow *sub = window->form()->mdiArea->addSubWindow(page);
            sub->setWindowTitle(QCoreApplication::translate("MainWindow", "Scope"));
            sub->showMaximized();
            ScopePlotWidget *plot = form->customplotWidget;
            const QColor colours[] = {Qt::yellow, Qt::green, QColor(255, 90, 255), QColor(255, 150, 40)};
            for (int ch = 1; ch <= 4; ++ch)
                plot->setLineColor(colours[ch - 1], ch);
            plot->clearData();
            // The ranges differ widely so that each channel needs its own axis: about ±100, about
            // ±23, a square wave of ±1 that changes every 60 samples (-1 for samples 0 to 59, then
            // +1), and a ramp from -0.5 to 0.498.
            for (int i = 0; i < 500; ++i) {
                plot->addData(1, 100.0 * std::sin(i * 0.03));
                plot->addData(2, 20.0 * std::sin(i * 0.011) + 3.0 * std::sin(i * 0.2));
                plot->addData(3, (i / 60) % 2 ? 1.0 : -1.0);
                plot->addData(4, 0.002 * i - 0.5);
            }
            for (TracerLine *line : {plot->m_cursorline_x1.data(), plot->m_cursorline_x2.data(),
                                     plot->m_cursorline_y1.data(), plot->m_cursorline_y2.data()})
                line->setVisible(true);
            plot->homeCursorLines();
            plot->setTagVisible(1, true);
            plot->setTagVisible(2, true);
            // The fixed texts agree with each other: on a time axis of 31250 us the cursors stand
            // at a quarter (7812.5) and three quarters (23437.5), the difference is 15625 us, and
            // its inverse is 64 Hz.
            form->labelValueX1->setText(QStringLiteral("7812.5us"));
            form->labelValueX2->setText(QStringLiteral("23437.5us"));
            form->labelValue_dX->setText(QStringLiteral("15625.0us"));
            form->labelValue_1_dX->setText(QStringLiteral("64.0Hz"));
            QLabel *const values[4][3] = {{form->labelValueCh1Y1, form->labelValueCh1Y2, form->labelValueCh1_dY},
                                          {form->labelValueCh2Y1, form->labelValueCh2Y2, form->labelValueCh2_dY},
                                          {form->labelValueCh3Y1, form->labelValueCh3Y2, form->labelValueCh3_dY},
                                          {form->labelValueCh4Y1, form->labelValueCh4Y2, form->labelValueCh4_dY}};
            for (int ch = 0; ch < 4; ++ch) {
                const QCPAxis *axis = ch == 0 ? plot->yAxis1 : ch == 1 ? plot->yAxis2 : ch == 2 ? plot->yAxis3 : plot->yAxis4;
                // The read-outs are computed from the axis so that they match cursors at three
                // quarters and one quarter of its height. For a range of -50 to 150, y1 is 100, y2
                // is 0 and the difference 100; the offset reads "-50.0000" and the grid spacing,
                // 200 / 5, reads "4.0E+01".
                const double y1 = axis->range().lower + 0.75 * axis->range().size();
                const double y2 = axis->range().lower + 0.25 * axis->range().size();
                values[ch][0]->setText(QString::number(y1, 'f', 6));
                values[ch][1]->setText(QString::number(y2, 'f', 6));
                values[ch][2]->setText(QString::number(y1 - y2, 'f', 6));
                page->findChild<QLineEdit *>(QStringLiteral("lineEditYOffset%1").arg(ch + 1))
                    ->setText(QString::number(-axis->range().center(), 'f', 4));
                page->findChild<QLineEdit *>(QStringLiteral("lineEditYGridSpacing%1").arg(ch + 1))
                    ->setText(QString::number(axis->range().size() / 5, 'e', 1).toUpper());
            }
            form->labelValeXmin->setText(QStringLiteral("0ms"));
            form->labelValeXmax->setText(QStringLiteral("31250.0us"));
            form->lineEditSamples->setText(QStringLiteral("500"));
            form->lineEditSampleTime->setText(QStringLiteral("1"));
        });
        // Once laid out: the mouse over the plot puts the two tags on their samples.
        QTimer::singleShot(1200, window.get(), [&window] {
            auto *plot = window->findChild<ScopePlotWidget *>(QStringLiteral("customplotWidget"));
            if (!plot)
                return;
            // The first replot brings the axis geometry up to date, which coordToPixel() depends
            // on. The move event is then sent straight to the plot, so the real pointer plays no
            // part, and the second replot draws the tags at sample 180.
            plot->replot();
            const QPoint pos(int(plot->xAxis->coordToPixel(180)), plot->axisRect()->center().y());
            QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(plot, &move);
            plot->replot();
        });
    }

    // The scope window itself against the drive: a recording with its read-outs, or sampling;
    // or a recording file opened into its import view.
    bool scopeReady = !parser.isSet("scope-window") && !parser.isSet("scope-import");
    std::unique_ptr<PromptRecorder> prompts;
    if (parser.isSet("scope-import")) {
        // The window's Open asks for a file: the recording named on the command line.
        prompts.reset(new PromptRecorder);
        prompts->files << QFileInfo(parser.value("scope-import")).absoluteFilePath();
    }
    // Opens the scope window, maximized.
    const auto openScope = [&window]() -> ScopeWidget * {
        // Triggering the action comes first because the widget may not exist before. A null result
        // makes the callers return with scopeReady still false, and the shot is then taken when
        // --wait runs out.
        window->form()->actionScope->trigger();
        auto *scope = window->findChild<ScopeWidget *>();
        if (scope) {
            if (QMdiSubWindow *sub = qobject_cast<QMdiSubWindow *>(scope->parentWidget()))
                sub->showMaximized();
        }
        return scope;
    };
    // The four cursors and the value tags of channels 1 and 2 (x >= 0), the mouse over sample x.
    // (While a capture runs the plot leaves the mouse alone, so the tags would have no value.)
    const auto placeCursorsAndTags = [](ScopeWidget *scope, double x) {
        // The buttons are clicked, instead of the lines being shown directly, so that the scope's
        // own handling runs and the read-outs follow. A click toggles, so this expects the cursors
        // to be off.
        for (const char *name : {"pushButton_x1", "pushButton_x2", "pushButton_y1", "pushButton_y2"})
            scope->findChild<QPushButton *>(QLatin1String(name))->click();
        if (x < 0)
            return;
        for (int n : {1, 2})
            scope->findChild<QCheckBox *>(QStringLiteral("checkBoxTag%1").arg(n))->click();
        ScopePlotWidget *plot = scope->plot();
        plot->replot();
        const QPoint pos(int(plot->xAxis->coordToPixel(x)), plot->axisRect()->center().y());
        QMouseEvent move(QEvent::MouseMove, pos, plot->mapToGlobal(pos), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(plot, &move);
        plot->replot();
    };
    if (parser.isSet("scope-window")) {
        const bool driver = parser.value("scope-window") != QLatin1String("computer");
        // The helpers and scopeReady are captured by reference down through the nested timers.
        // They are locals of main and outlive every event loop in which those timers can fire.
        QTimer::singleShot(1500, window.get(), [&openScope, &placeCursorsAndTags, &scopeReady, driver] {
            ScopeWidget *scope = openScope();
            if (!scope)
                return;
            // The object is selected by its item data and not by its text, so the language does
            // not matter. The check box is clicked only when it is off, because a click on a
            // ticked box would switch the channel off.
            auto pick = [scope](int n, uint od) {
                auto *combo = scope->findChild<QComboBox *>(QStringLiteral("comboBoxScope_OD%1").arg(n));
                combo->setCurrentIndex(combo->findData(od));
                auto *box = scope->findChild<QCheckBox *>(QStringLiteral("checkBoxCH%1").arg(n));
                if (!box->isChecked())
                    box->click();
            };
            if (!driver)
                scope->findChild<QComboBox *>(QStringLiteral("comboBoxSampleMode"))->setCurrentIndex(1);
            pick(1, 0x606300);
            pick(2, 0x607800);
            pick(3, 0x604100);
            pick(4, 0x606C00);
            if (driver) {
                scope->findChild<QCheckBox *>(QStringLiteral("checkBoxSingle"))->setChecked(true);
                auto *samples = scope->findChild<QLineEdit *>(QStringLiteral("lineEditSamples"));
                samples->setText(QStringLiteral("120"));
                // setText() does not emit returnPressed, so the signal is sent by hand to make the
                // scope take over the 120 samples.
                emit samples->returnPressed();
            }
            QTimer::singleShot(800, scope, [scope, &placeCursorsAndTags, &scopeReady, driver] {
                scope->findChild<QPushButton *>(QStringLiteral("pushButtonStart"))->click();
                // The delays add up to about 1.5 + 0.8 + 3 + 1 = 6.3 seconds before the shot
                // counts as ready. That is more than the default --wait of 5, so a PC sampling
                // shot needs a longer one.
                if (!driver) {
                    // A start hides the cursors: they come once sampling runs, read in samples.
                    QTimer::singleShot(3000, scope, [scope, &placeCursorsAndTags, &scopeReady] {
                        placeCursorsAndTags(scope, -1);
                        QTimer::singleShot(1000, scope, [&scopeReady] { scopeReady = true; });
                    });
                    return;
                }
                auto *poll = new QTimer(scope);
                QObject::connect(poll, &QTimer::timeout, scope, [scope, poll, &placeCursorsAndTags, &scopeReady] {
                    // Both tests are needed: no capture is running before the recording begins as
                    // well as after it ends, and the values of channel 1 tell the two cases apart.
                    if (scope->isCapturing() || scope->rawValues(1).isEmpty())
                        return;
                    poll->stop();
                    // The drive records the same ramp on every channel: the Y offset buttons
                    // set the four traces apart, as a user would.
                    const int steps[] = {5, 2, -2, -5};
                    // The sign selects the button and the size the number of clicks: channel 1
                    // goes up five steps, channel 2 up two, channel 3 down two and channel 4 down
                    // five.
                    for (int n = 1; n <= 4; ++n) {
                        const QString name = steps[n - 1] > 0 ? QStringLiteral("pushButtonYOffsetUp%1")
                                                              : QStringLiteral("pushButtonYOffsetDown%1");
                        for (int i = 0; i < std::abs(steps[n - 1]); ++i)
                            scope->findChild<QPushButton *>(name.arg(n))->click();
                    }
                    // The mouse goes to 60 % of the recording: with 120 samples that is x = 72.
                    // The tags are placed after the offsets so that they sit on the traces where
                    // these finally lie.
                    placeCursorsAndTags(scope, scope->rawValues(1).size() * 0.6);
                    QTimer::singleShot(600, scope, [&scopeReady] { scopeReady = true; });
                });
                poll->start(100);
            });
        });
    }
    if (parser.isSet("scope-import")) {
        QTimer::singleShot(1500, window.get(), [&openScope, &placeCursorsAndTags, &scopeReady] {
            ScopeWidget *scope = openScope();
            if (!scope)
                return;
            scope->findChild<QPushButton *>(QStringLiteral("pushButtonOpenFile"))->click();
            // Tested directly after the click, since the queued file name lets the open run
            // without a dialog. On failure scopeReady stays false and the program still goes on to
            // a shot at the end of --wait.
            if (!scope->isImportView()) {
                std::fprintf(stderr, "shot_mainwindow: the recording was not opened\n");
                return;
            }
            QTimer::singleShot(300, scope, [scope, &placeCursorsAndTags, &scopeReady] {
                placeCursorsAndTags(scope, scope->rawValues(1).size() * 0.3);
                QTimer::singleShot(600, scope, [&scopeReady] { scopeReady = true; });
            });
        });
    }

    QElapsedTimer clock;
    clock.start();
    const qint64 waitMs = qint64(parser.value("wait").toDouble() * 1000);
    // Live values: a couple of rounds of the status objects after the link opened.
    // The error history fills after a full round of its 64 objects.
    const int wantReplies = parser.isSet("error-window") ? 250 : 40;
    // The mode chooser opens at 3000 ms, but 40 replies may be in long before that. This lower
    // bound keeps the wait loop from ending first.
    const qint64 leastMs = parser.isSet("tables") ? 3500 : 0;
    // The import view closes the link: it is ready once the recording is shown.
    const bool importView = parser.isSet("scope-import");
    // Each clause holds the shot back for its own reason: the minimum time, the live values, the
    // function chooser, the scope scene. Without --connect the second clause stays true, except
    // for an import, so such a shot is taken when --wait runs out.
    const auto waiting = [&] {
        return clock.elapsed() < leastMs || (!importView && !(parser.isSet("connect") && replies >= wantReplies))
            || (parser.isSet("chooser") && !chooser) || !scopeReady;
    };
    // The two loops share one clock, so --wait limits them together. A shot with --download-start
    // skips the first and is paced by downloadReady(); for the others downloadReady() is true at
    // once and the second loop does nothing.
    while (!downloadStart && clock.elapsed() < waitMs && waiting())
        app.processEvents(QEventLoop::AllEvents, 50);
    while (clock.elapsed() < waitMs && !downloadReady())
        app.processEvents(QEventLoop::AllEvents, 20);
    // Half a second more in every case, even after --wait has run out, so that repaints and layout
    // changes still queued reach the screen before the shot.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        app.processEvents(QEventLoop::AllEvents, 50);

    std::printf("state %d replies %d\n", g->m_connectionState.load(), replies);
    // The process stays up for the hold time, and output to a pipe is buffered, so without the
    // flush a calling script would see the line only at exit.
    std::fflush(stdout);
    // grab() renders the main window and its child widgets. Dialogs and open pop-up lists are
    // windows of their own and are not in this picture; they need the outside capture.
    if (parser.isSet("grab"))
        window->grab().save(parser.value("grab"));
    // Written after the settling time and the grab, so a script that waits for this file finds the
    // scene complete and the PNG already saved.
    if (parser.isSet("ready")) {
        QFile ready(parser.value("ready"));
        if (ready.open(QIODevice::WriteOnly))
            ready.write("ready\n");
    }
    // The hold time starts here, after the ready file, and leaves the outside tool that long to
    // capture. Fractions work: "2.5" gives 2500 ms.
    QTimer::singleShot(int(parser.value("hold").toDouble() * 1000), &app, &QCoreApplication::quit);
    const int result = app.exec();
    // The widgets go while the application object still exists. The recorder goes last because its
    // destructor removes the prompt backend, so a question asked while the window is being
    // destroyed still reaches it.
    chooser.reset();
    window.reset();
    prompts.reset();
    return result;
}
