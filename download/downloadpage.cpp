#include "download/downloadpage.h"

#include "comm/canopenprotocol.h"
#include "comm/commdialog.h"
#include "comm/downloadconnectionchecker.h"
#include "comm/rs232protocol.h"
#include "core/global.h"
#include "core/myinifile.h"
#include "core/mysubject.h"
#include "core/prompt.h"
#include "download/firmwarefile.h"
#include "mainwindow/mylineedit.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLCDNumber>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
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
// Wait after progress 100 before the page shows itself idle again.
constexpr int kFinishWaitMs = 100;

bool isCanLink(int type) { return type == PeakCAN || type == ChuangxinCAN || type == ZlgCAN; }

// The page family serving a link type.
DownloadPage::Family familyOf(int type)
{
    if (isCanLink(type))
        return DownloadPage::CanFamily;
    return type == RS485 ? DownloadPage::Rs485Family : DownloadPage::Rs232Family;
}

} // namespace

DownloadPage::DownloadPage(const Profile &profile, QWidget *parent) : MyWidget(parent), m_profile(profile) {}

DownloadPage::~DownloadPage() = default;

ProtocolEngine *DownloadPage::engine() const
{
    if (m_profile.family == CanFamily)
        return CANopenProtocol::instance();
    return RS232Protocol::instance();
}

std::atomic<int> &DownloadPage::stageWord() const
{
    DownloadConnectionChecker *checker = DownloadConnectionChecker::instance();
    switch (m_profile.family) {
    case CanFamily:
        return checker->m_canStage;
    case Rs485Family:
        return checker->m_rs485Stage;
    default:
        return checker->RS232BootloaderStage;
    }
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
    const QString remembered = MyIniFile::readValue(kSysIni, kPathKey);
    if (FirmwareFiles::isFirmwarePath(remembered)) {
        m_filePath = remembered;
        m_path->setText(m_filePath);
        loadFile(Remembered);
        m_downloadButton->setEnabled(true);
    } else {
        m_downloadButton->setEnabled(false);
        // Where the file dialog starts.
        m_filePath = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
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

void DownloadPage::resumeSupervision()
{
    // A download runs with the watchdog instead; its end starts supervision itself.
    if (!downloadModeOn())
        Global::instance()->startConnectCheck();
}

void DownloadPage::loadFirmwareFile() { loadFile(Reread); }

void DownloadPage::loadFile(LoadReason reason)
{
    Global *g = Global::instance();
    g->stopConnectCheck();
    // A page built while a download runs (the link family changed) shows its file but
    // leaves the engine's image to the download.
    const bool handOver = !(reason == Remembered && downloadModeOn());
    const FirmwareFile file = FirmwareFiles::read(m_filePath);
    if (!file.readable) {
        qDebug() << "Error opening *.Vorin file!";
        if (reason != Reread) {
            // The file shown is never another one than the image that would be flashed.
            if (handOver)
                engine()->setFirmware(QByteArray(), QString());
            m_info->append(text("Cannot open the firmware file %1!").arg(QDir::toNativeSeparators(m_filePath)));
        }
        resumeSupervision();
        return;
    }
    m_header = file.display;
    if (handOver)
        engine()->setFirmware(file.image, file.kind);
    m_info->setPlainText(m_header);
    resumeSupervision();
}

void DownloadPage::loadFileClicked()
{
    Global::instance()->stopConnectCheck();
    const QString chosen =
        Prompt::getOpenFileName(this, text("Select Vorin File"), m_filePath, text("Vorin Files(*.Vorin)"));
    if (chosen.isEmpty()) {
        resumeSupervision();
        return;
    }
    m_filePath = chosen;
    MyIniFile::writeValue(kSysIni, kPathKey, m_filePath);
    m_path->setText(m_filePath);
    loadFile(Chosen);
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
    m_clockOn = true;
    m_bar->setValue(0);
    g->m_protocolMode = DownloadMode;
    stageWord() = m_profile.family == Rs232Family ? 1 : int(RS485_232DownloadState::Firmware);
    m_downloadButton->setText(text("Stop"));
    m_loadButton->setEnabled(false);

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
    if (startRun != m_startRun || !downloadModeOn() || g->m_connectionState.load() != Opened
        || familyOf(g->m_connectionType.load()) != m_profile.family
        || stageWord().load() != RS485_232DownloadState::Firmware)
        return;
    engine()->write(kFirmwareCrc, 0x40, 0);
}

void DownloadPage::stopDownload()
{
    ++m_startRun;
    m_clockOn = false;
    m_downloadButton->setText(text("Download"));
    m_info->append(text("Download stopped!"));
    engine()->stopDownloadTimer();
    DownloadConnectionChecker::instance()->stopDownloadConnectCheck();
    Global::instance()->updateFormulaODValue();
    m_loadButton->setEnabled(true);
}

// ---- what the engine and the watchdog report -----------------------------------------------------

void DownloadPage::onProgress(int progress)
{
    m_bar->setValue(progress);
    if (progress != 100)
        return;
    const int run = m_startRun;
    QTimer::singleShot(kFinishWaitMs, this, [this, run] {
        if (run != m_startRun)
            return; // stopped or started anew meanwhile
        m_downloadButton->setText(text("Download"));
        m_loadButton->setEnabled(true);
    });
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
    m_loadButton->setEnabled(true);
}

void DownloadPage::dealDownloadError()
{
    m_bar->setStyleSheet(kRedBar);
    m_clockOn = false;
    engine()->stopDownloadTimer();
    m_downloadButton->setText(text("Download"));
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
    if (g->appendPollRun(Global::ListA, m_watchList))
        qDebug() << g->pollList(Global::ListA);
}

void DownloadPage::hideEvent(QHideEvent *event)
{
    MyWidget::hideEvent(event);
    Global *g = Global::instance();
    if (g->removePollRun(Global::ListA, m_watchList)) {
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
