#include "download/downloadpage.h"

#include "comm/canopenprotocol.h"
#include "comm/commdialog.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "core/apppaths.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "download/firmwarefile.h"
#include "mainwindow/mylineedit.h"
#include "params/supervisionpause.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHash>
#include <QLCDNumber>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <mutex>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kPathKey = QStringLiteral("/Firmware/firmwareFilePath");
const QString kGreenBar = QStringLiteral("QProgressBar::chunk{background:rgb(44,195,12)}");
const QString kRedBar = QStringLiteral("QProgressBar::chunk { background-color: rgb(237, 14, 12); }");

constexpr uint kSoftwareVersion = 0x100A00;
constexpr uint kFirmwareCrc = 0x1F5601;
// The text bootloader's stage once every block is programmed: "go" sent, its result awaited.
constexpr int kBootAwaitsResult = 6;

bool isCanLink(int type) { return type == PeakCAN || type == ChuangxinCAN || type == ZlgCAN; }

// What a page last handed to each engine: the file and its header as shown. A page built
// while its family's download is armed or running shows this, the file whose image the
// engine flashes.
struct HandedOver
{
    QString path;
    QString header;
};

QHash<const ProtocolEngine *, HandedOver> &handedOver()
{
    static QHash<const ProtocolEngine *, HandedOver> s_handedOver;
    return s_handedOver;
}

} // namespace

DownloadPage::DownloadPage(const Profile &profile, QWidget *parent) : MyWidget(parent), m_profile(profile) {}

DownloadPage::~DownloadPage()
{
    // A page that goes while shown takes its run out of list A.
    Global::instance()->removePollRun(Global::ListA, m_watchList, this);
}

ProtocolEngine *DownloadPage::engine() const
{
    if (m_profile.family == CanFamily)
        return CANopenProtocol::instance();
    return RS232Protocol::instance();
}

std::atomic<int> &DownloadPage::stageWord() const
{
    return DownloadConnectionChecker::instance()->stageWord(m_profile.family);
}

bool DownloadPage::ownDownloadArmed() const
{
    return DownloadConnectionChecker::instance()->armedDialogue() == m_profile.family;
}

bool DownloadPage::engineAwaitsEnd() const
{
    const int stage = stageWord().load();
    // The text bootloader waits for the result of "go"; the object download for the last
    // segment's acknowledgement and the program start.
    if (m_profile.family == Rs232Family)
        return stage == kBootAwaitsResult;
    return stage == RS485_232DownloadState::Finished || stage == RS485_232DownloadState::Success;
}

QString DownloadPage::text(const char *source) const
{
    return QCoreApplication::translate(metaObject()->className(), source);
}

void DownloadPage::connectWatchdogResend()
{
    static std::once_flag once;
    std::call_once(once, [] {
        DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
        // Runs on the watchdog's thread; the engine posts the repeat to its own thread.
        QObject::connect(checker, &DownloadConnectionChecker::sigResend, checker, [] {
            const int type = Global::instance()->m_connectionType.load();
            ProtocolEngine *e = isCanLink(type) ? static_cast<ProtocolEngine *>(CANopenProtocol::instance())
                                                : RS232Protocol::instance();
            e->resend();
        });
    });
}

void DownloadPage::setUpPage()
{
    m_info = findChild<QTextEdit *>(QStringLiteral("textEditInfo"));
    m_path = findChild<QTextEdit *>(QStringLiteral("textEditFilePath"));
    m_crc = findChild<MyLineEdit *>(QStringLiteral("lineEditCurrentFirmwareCRC"));
    m_version = findChild<MyLineEdit *>(QStringLiteral("lineEditSoftWareVersion"));
    m_lcd = findChild<QLCDNumber *>(QStringLiteral("lcdNumber"));
    m_loadButton = findChild<QPushButton *>(QStringLiteral("pushButtonLoadFile"));
    m_downloadButton = findChild<QPushButton *>(QStringLiteral("pushButtonDownLoad"));
    m_bar = findChild<QProgressBar *>(QStringLiteral("progressBar"));
    Q_ASSERT(m_info && m_path && m_crc && m_version && m_lcd && m_loadButton && m_downloadButton && m_bar);
    // The drive's version text is shown as it comes ("3.1" stays "3.1"); the CRC is hex.
    m_version->setNumberReformat(false);
    m_crc->setNumberReformat(false);

    initWidget();
    m_watchList = {kSoftwareVersion, kFirmwareCrc};
    initConnections();
}

void DownloadPage::initWidget()
{
    m_bar->setStyleSheet(kGreenBar);
    m_lcd->setStyleSheet(QStringLiteral("background-color:blue"));
    // The clock's point takes no digit place of its own: the eight places then leave room
    // on the right, and the last digit of "0.643" is not drawn against the frame.
    m_lcd->setSmallDecimalPoint(true);
    if (ownDownloadArmed()) {
        // Built while this family's download is armed or running (the window was opened
        // again): the file the engine flashes, whatever file is remembered now.
        const HandedOver origin = handedOver().value(engine());
        m_filePath = origin.path;
        m_header = origin.header;
        m_path->setText(m_filePath);
        m_info->setPlainText(m_header);
        // Once the whole image is sent the engine's end is awaited: the page that started
        // the download showed 100 and took Stop away, and so does this one.
        const bool imageSent = engineAwaitsEnd();
        if (imageSent)
            m_bar->setValue(100);
        m_downloadButton->setEnabled(!imageSent);
        showBusy();
        return;
    }
    const QString remembered = MyIniFile::readValue(kSysIni, kPathKey);
    if (FirmwareFiles::isFirmwarePath(remembered)) {
        m_filePath = remembered;
        m_path->setText(m_filePath);
        loadFile(Remembered);
        m_downloadButton->setEnabled(true);
    } else {
        m_downloadButton->setEnabled(false);
    }
}

void DownloadPage::initConnections()
{
    ProtocolEngine *e = engine();
    connect(MySubject::instance(), &MySubject::updateData, this, &DownloadPage::dealReceiveData);
    connect(DownloadConnectionChecker::instance(), &DownloadConnectionChecker::sigShowMsg, this,
            &DownloadPage::showMsg);
    connect(e, &ProtocolEngine::sigShowMsg, this, &DownloadPage::showMsg);
    connect(e, &ProtocolEngine::updateDownloadTime, this, &DownloadPage::onUpdateDownloadTime);
    connect(CommDialog::instance(), &CommDialog::commSignal, this, &DownloadPage::dealCommunication);
    connect(e, &ProtocolEngine::sigProgress, this, [this](int progress) { onProgress(progress); });
    connectWatchdogResend();
}

// ---- firmware file -------------------------------------------------------------------------

bool DownloadPage::downloadModeOn() const { return Global::instance()->m_protocolMode.load() == DownloadMode; }

void DownloadPage::loadFirmwareFile() { loadFile(Reread); }

bool DownloadPage::loadFile(LoadReason reason)
{
    // Supervision resumes after the read once no other pause is left, and not while a
    // download runs (its watchdog supervises it; its end starts supervision).
    const SupervisionPause::Hold hold;
    const FirmwareFile file = FirmwareFiles::read(m_filePath);
    if (!file.readable) {
        qDebug() << "Error opening *.Vorin file!";
        if (reason != Reread) {
            // The file shown is never another one than the image that would be flashed.
            handOver(QByteArray(), QString(), QString());
            m_info->append(text("Cannot open the firmware file %1!").arg(QDir::toNativeSeparators(m_filePath)));
        }
        return false;
    }
    m_header = file.display;
    handOver(file.image, file.kind, m_header);
    m_info->setPlainText(m_header);
    if (reason == Chosen) {
        // A new file: the bar and the clock of the last run belong to another image.
        m_bar->setValue(0);
        m_lcd->display(0);
    }
    return true;
}

bool DownloadPage::handOver(const QByteArray &image, const QString &kind, const QString &header)
{
    // Refused while a download of the engine is armed or running: the engine keeps the image
    // the transfer cuts its segments from.
    if (!engine()->setFirmware(image, kind))
        return false;
    handedOver()[engine()] = HandedOver{m_filePath, header};
    return true;
}

void DownloadPage::releaseEngine()
{
    // RS232 and RS485 share one engine. A download armed for the other of the two can only
    // be waiting for its link, which is not open (the window shows the page of the open
    // link's family): the user's choice on this page ends it, as a Stop would, so that the
    // engine takes this page's image.
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    const int armed = checker->armedDialogue();
    if (armed != m_profile.family && engine()->firmwareLocked())
        checker->disarm(armed);
}

void DownloadPage::loadFileClicked()
{
    // Never a new image under this page's own download.
    if (ownDownloadArmed())
        return;
    releaseEngine();
    const SupervisionPause::Hold hold;
    // The dialog starts at the file last loaded.
    const QString chosen =
        Prompt::getOpenFileName(this, text("Select Vorin File"),
                                AppPaths::dialogStart(MyIniFile::readValue(kSysIni, kPathKey)),
                                text("Vorin Files(*.Vorin)"));
    if (chosen.isEmpty())
        return;
    m_filePath = chosen;
    m_path->setText(m_filePath);
    // Only a file that was read is remembered.
    if (loadFile(Chosen))
        MyIniFile::writeValue(kSysIni, kPathKey, m_filePath);
    m_downloadButton->setEnabled(true);
}

// ---- start and stop ---------------------------------------------------------------------------

void DownloadPage::downloadClicked()
{
    if (m_downloadButton->text() == text("Download"))
        startDownload();
    else
        stopDownload();
}

void DownloadPage::startDownload()
{
    Global *g = Global::instance();
    ProtocolEngine *e = engine();
    // This family's download is armed or running already: a start would reset it under way.
    if (ownDownloadArmed())
        return;
    releaseEngine();
    loadFirmwareFile();
    m_bar->setStyleSheet(kGreenBar);
    e->m_downloadPos = 0;
    QByteArray image;
    QString kind;
    e->runOnEngineThread([&] {
        image = e->m_firmwareImage;
        kind = e->m_firmwareKind;
    });
    // A blank image would erase the drive for nothing.
    if (FirmwareFiles::isBlankImage(image)) {
        Prompt::warning(this, text("Warning"), text("You should load firmware first!"));
        return;
    }
    if (m_profile.family == Rs232Family) {
        const QString problem = RS232Protocol::bootImageProblem(image, kind);
        if (!problem.isEmpty()) {
            Prompt::warning(this, text("Warning"), problem);
            return;
        }
    }
    ++m_startRun;
    m_bar->setValue(0);
    g->m_protocolMode = DownloadMode;
    stageWord() = m_profile.family == Rs232Family ? 1 : int(RS485_232DownloadState::Firmware);
    // From here on this family's engine runs the download, when its link is open or opens.
    DownloadConnectionChecker::instance()->arm(m_profile.family);
    showBusy();

    if (m_profile.family == Rs232Family) {
        g->stopConnectCheck();
        if (g->m_connectionState.load() == Opened) {
            qDebug() << "Connection is opened!";
            // "hi\r", then after the pause the request to enter the bootloader.
            RS232Protocol::instance()->greetBootLoader();
        }
        return;
    }
    // Link closed: the connection dialog sends the first request when the link opens.
    if (g->m_connectionState.load() != Opened)
        return;
    g->stopConnectCheck();
    const int run = m_startRun;
    QTimer::singleShot(m_profile.startWaitMs, this, [this, run] { sendFirstRequest(run); });
}

void DownloadPage::sendFirstRequest(int startRun)
{
    const Global *g = Global::instance();
    // A Stop during the wait, or a link that closed or changed meanwhile, sends nothing.
    if (startRun != m_startRun || !downloadModeOn() || !ownDownloadArmed() || g->m_connectionState.load() != Opened
        || DownloadConnectionChecker::dialogueOf(g->m_connectionType.load()) != m_profile.family
        || stageWord().load() != RS485_232DownloadState::Firmware)
        return;
    engine()->write(kFirmwareCrc, 0x40, 0);
}

void DownloadPage::stopDownload()
{
    ++m_startRun;
    showIdle();
    m_info->append(text("Download stopped!"));
    engine()->stopDownloadTimer();
    DownloadConnectionChecker::instance()->stopDownloadConnectCheck();
    Global::instance()->updateFormulaODValue();
    m_loadButton->setEnabled(true);
}

void DownloadPage::showBusy()
{
    m_clockOn = true;
    m_downloadButton->setText(text("Stop"));
    m_loadButton->setEnabled(false);
}

void DownloadPage::showIdle()
{
    // The download is over: opening a link later does not resume it by itself.
    DownloadConnectionChecker::instance()->disarm(m_profile.family);
    m_clockOn = false;
    m_downloadButton->setText(text("Download"));
    m_downloadButton->setEnabled(true);
}

// ---- what the engine and the watchdog report -----------------------------------------------------

void DownloadPage::onProgress(int progress)
{
    m_bar->setValue(progress);
    // The image is sent; the engine still waits for the drive's last acknowledgement and
    // starts the new program. Until it reports its end the page stays busy, and no click
    // can stop that end or start anew under it.
    if (progress == 100)
        m_downloadButton->setEnabled(false);
}

void DownloadPage::onUpdateDownloadTime(qlonglong time)
{
    if (m_clockOn)
        m_lcd->display(QString::number(double(time) / 1000.0, 'f', 3));
}

void DownloadPage::showMsg(QString title, QString message)
{
    m_info->append(QStringLiteral("<b>") + title.toHtmlEscaped() + QStringLiteral("</b>: ") + message.toHtmlEscaped());
    // The engines and the watchdog say "Warning" in their own language; the English word
    // counts too, whatever the page's language.
    if (title == text("Warning") || title == QLatin1String("Warning"))
        dealDownloadError();
    else
        showIdle(); // the engine's success: the download is over
    m_loadButton->setEnabled(true);
}

void DownloadPage::dealDownloadError()
{
    m_bar->setStyleSheet(kRedBar);
    engine()->stopDownloadTimer();
    showIdle();
}

void DownloadPage::dealCommunication()
{
    if (Global::instance()->m_connectionState.load() == Opened)
        return;
    m_loadButton->setEnabled(true);
    if (downloadModeOn())
        dealDownloadError();
}

void DownloadPage::dealReceiveData(uint od, QString strData, bool isReadSuccess)
{
    if (od == kSoftwareVersion) {
        m_version->setText(strData);
    } else if (od == kFirmwareCrc) {
        // A failed read leaves the read-out empty: an abort name is no number.
        if (!isReadSuccess) {
            m_crc->clear();
            return;
        }
        bool ok = false;
        const qulonglong crc = strData.toULongLong(&ok, 10);
        m_crc->setText(QString::number(ok ? crc : 0, 16).toUpper());
    }
}

// ---- visibility and language ------------------------------------------------------------------

void DownloadPage::showEvent(QShowEvent *event)
{
    MyWidget::showEvent(event);
    Global *g = Global::instance();
    if (g->appendPollRun(Global::ListA, m_watchList, this))
        qDebug() << g->pollList(Global::ListA);
}

void DownloadPage::hideEvent(QHideEvent *event)
{
    MyWidget::hideEvent(event);
    Global *g = Global::instance();
    if (g->removePollRun(Global::ListA, m_watchList, this)) {
        if (m_profile.hideDebugLine)
            qDebug() << m_profile.hideDebugLine;
        qDebug() << g->pollList(Global::ListA);
    }
}

void DownloadPage::changeLanguage()
{
    retranslateForm();
    m_crc->clear();
    m_version->clear();
    m_downloadButton->setText(downloadModeOn() ? text("Stop") : text("Download"));
}
