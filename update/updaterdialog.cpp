/*
 * Fetches the update manifest, compares its version with the recorded one, and offers the update
 * or reports that there is none. checkForUpdates requests m_url, and onReply handles each answer:
 * a followed redirect or a first failure changes m_url and asks again, while other answers end in
 * failCheck, the custom appcast signals or setUpdateAvailable. While the dialog is hidden, an
 * offer makes it show itself, and a check that ends without one schedules its deletion. The Update
 * button opens an address or hands the manifest's data to the Downloader, which outlives the
 * dialog once started.
 */
#include "update/updaterdialog.h"
#include "ui_updaterdialog.h"

#include "core/desktop.h"
#include "core/myinifile.h"
#include "core/productinfo.h"
#include "core/prompt.h"
#include "update/downloader.h"
#include "update/updatenetwork.h"

#include <QCoreApplication>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrl>

namespace {

const QString kSysIni = QStringLiteral("./sys/sys.ini");
const QString kModuleVersionKey = QStringLiteral("/Update/moduleVersion");
const QString kSkipVersionKey = QStringLiteral("/Update/skipVersion");

QString g_primaryOverride;
QString g_fallbackOverride;

// "primary;fallback" from the environment, for test programs and scripted runs.
QString environmentUrl(int which)
{
    const QString value = qEnvironmentVariable("VT_UPDATE_MANIFEST_URLS");
    if (value.isEmpty())
        return QString();
    // A vertical bar parts the two addresses. For "a|b" index 1 gives b; for "a" alone it gives a,
    // so both sources are the same; for "a|" it gives an empty text, and the caller turns to
    // ProductInfo.
    const QStringList parts = value.split(QLatin1Char('|'));
    return parts.value(which, parts.value(0)).trimmed();
}

// A missing key or a value of another type, such as the number 2, reads as an empty text.
QString jsonText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

void UpdaterDialog::setManifestUrlsOverride(const QString &primary, const QString &fallback)
{
    g_primaryOverride = primary;
    g_fallbackOverride = fallback;
}

// An override wins over the environment, and the environment over the built-in address.
QString UpdaterDialog::primaryManifestUrl()
{
    if (!g_primaryOverride.isEmpty())
        return g_primaryOverride;
    const QString env = environmentUrl(0);
    return env.isEmpty() ? ProductInfo::primaryManifestUrl() : env;
}

QString UpdaterDialog::fallbackManifestUrl()
{
    if (!g_fallbackOverride.isEmpty())
        return g_fallbackOverride;
    const QString env = environmentUrl(1);
    return env.isEmpty() ? ProductInfo::fallbackManifestUrl() : env;
}

UpdaterDialog::UpdaterDialog(QWidget *parent) : QDialog(parent), ui(new Ui::UpdaterDialog)
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    ui->pushButtonUpdate->setDefault(true);
    setAttribute(Qt::WA_DeleteOnClose);
    // These stay hidden until setUpdateAvailable has something to offer; failCheck brings back
    // only the Later button, relabelled.
    ui->pushButtonUpdate->hide();
    ui->pushButtonSkip->hide();
    ui->pushButtonLater->hide();
    ui->checkBoxDat->hide();
    ui->labelDat->hide();

    m_url = primaryManifestUrl();
    m_moduleName = QCoreApplication::applicationName();
    m_moduleVersion = MyIniFile::readValue(kSysIni, kModuleVersionKey);
    // Without a recorded version 0.0.1 is assumed and stored, so a manifest naming 0.0.2 counts as
    // newer.
    if (m_moduleVersion.isEmpty()) {
        m_moduleVersion = QStringLiteral("0.0.1");
        MyIniFile::writeValue(kSysIni, kModuleVersionKey, m_moduleVersion);
    }
    m_skipVersion = MyIniFile::readValue(kSysIni, kSkipVersionKey);
    if (m_skipVersion.isEmpty()) {
        setSkipVersion(QStringLiteral("0.0.0"));
        MyIniFile::writeValue(kSysIni, kSkipVersionKey, m_skipVersion);
    }
    m_mandatoryUpdate = false;

    // The Downloader has no parent: a download started here goes on after the dialog
    // closed. One that was never started goes with the dialog.
    m_downloader = new Downloader(nullptr);
    m_manager = UpdateNetwork::newManager(this);
    connect(m_downloader, &Downloader::downloadFinished, this, &UpdaterDialog::downloadFinished);
    connect(m_manager, &QNetworkAccessManager::finished, this, &UpdaterDialog::onReply);
}

UpdaterDialog::~UpdaterDialog()
{
    if (m_downloader && !m_downloader->hasStarted())
        delete m_downloader.data();
    delete ui;
}

// True only when a is newer than b. Parts are compared as numbers from the left and the first
// difference decides: 1.10 beats 1.9, since 10 > 9. When the shared parts are equal the longer
// version wins, so 1.2.0 counts as newer than 1.2, while equal versions give false.
bool UpdaterDialog::compareVersions(const QString &a, const QString &b)
{
    const QStringList partsA = a.split(QLatin1Char('.'));
    const QStringList partsB = b.split(QLatin1Char('.'));
    const int common = qMin(partsA.size(), partsB.size());
    for (int i = 0; i < common; ++i) {
        const int numberA = partsA.at(i).toInt(); // 0 when not a number
        const int numberB = partsB.at(i).toInt();
        if (numberA != numberB)
            return numberA > numberB;
    }
    return partsA.size() > partsB.size();
}

bool UpdaterDialog::useCustomInstallProcedures() const
{
    return m_downloader && m_downloader->useCustomInstallProcedures();
}

// Changes the value in memory only; callers that want it to last write it to the ini file
// themselves.
void UpdaterDialog::setSkipVersion(const QString &version)
{
    if (m_skipVersion == version)
        return;
    m_skipVersion = version;
    emit skipVersionChanged();
}

void UpdaterDialog::setUserAgentString(QString agent)
{
    m_userAgentString = agent;
    if (m_downloader)
        m_downloader->setUserAgentString(agent);
}

void UpdaterDialog::setDownloadDir(QString dir)
{
    if (m_downloader)
        m_downloader->setDownloadDir(dir);
}

void UpdaterDialog::setUseCustomInstallProcedures(bool custom)
{
    if (m_downloader)
        m_downloader->setUseCustomInstallProcedures(custom);
}

void UpdaterDialog::checkForUpdates()
{
    sendRequest(QUrl(m_url, QUrl::TolerantMode));
}

void UpdaterDialog::sendRequest(const QUrl &target)
{
    QNetworkRequest request(target);
    // Redirects are followed here, by the rule of UpdateNetwork, so that a refused one is
    // named as such (the network layer would only say "Unknown protocol specified").
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!m_userAgentString.isEmpty())
        request.setRawHeader("User-Agent", m_userAgentString.toUtf8());
    QNetworkReply *reply = m_manager->get(request);
    // A manifest is a small text: a larger answer is not one.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > kMaxManifestBytes) {
            // The mark is set before the abort, because the abort finishes the reply and onReply
            // must tell this case from a network error.
            reply->setProperty("vtTooLarge", true);
            reply->abort();
        }
    });
}

void UpdaterDialog::onReply(QNetworkReply *reply)
{
    // This slot runs on a signal of the reply, so the reply is released later and stays readable
    // until the end.
    reply->deleteLater();

    // A redirect the network layer did not follow: only a safe address, and not forever.
    QString redirectRefusal;
    const QUrl target = UpdateNetwork::redirectTarget(reply, m_redirects, &redirectRefusal);
    // m_url moves along with the redirect, so the next request and the signals use the new
    // address. A refused redirect does not return here; it counts as a failure further down.
    if (!target.isEmpty() && redirectRefusal.isEmpty()) {
        ++m_redirects;
        m_url = target.toString();
        checkForUpdates();
        return;
    }

    // Tested before the general error: the abort also leaves an error on the reply, which could
    // otherwise send the check to the fallback address.
    if (reply->property("vtTooLarge").toBool()) {
        failCheck(tr("The update information is too large."));
        return;
    }
    if (reply->error() != QNetworkReply::NoError || !redirectRefusal.isEmpty()) {
        // The first failure moves on to the fallback address with a fresh redirect count; a second
        // one ends the check. An unreadable manifest is handled later and does not lead to the
        // fallback.
        if (!m_fallbackTried) {
            m_fallbackTried = true;
            m_redirects = 0;
            m_url = fallbackManifestUrl();
            checkForUpdates();
            return;
        }
        failCheck(redirectRefusal.isEmpty() ? reply->errorString() : redirectRefusal);
        return;
    }

    const QByteArray data = reply->readAll();
    // The raw answer goes to the listeners, and none of the manifest fields below are filled.
    if (m_useCustomAppcast) {
        emit appcastDownloaded(m_url, data);
        emit checkingFinished(m_url);
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (document.isNull()) {
        failCheck(tr("The update information is not readable."));
        return;
    }

    // Missing levels turn into empty objects, so a manifest without this platform gives empty
    // texts. An empty latest version counts as a single 0, which is not newer than 0.0.1, so
    // nothing is offered.
    const QJsonObject updates = document.object().value(QStringLiteral("updates")).toObject();
    const QJsonObject platform = updates.value(m_platformKey).toObject();
    m_openUrl = jsonText(platform, QStringLiteral("open-url"));
    m_changelog = jsonText(platform, QStringLiteral("changelog"));
    m_downloadUrl = jsonText(platform, QStringLiteral("download-url"));
    m_latestVersion = jsonText(platform, QStringLiteral("latest-version"));
    // Without the key the earlier value stays; the constructor starts it at false.
    if (platform.contains(QStringLiteral("mandatory-update")))
        m_mandatoryUpdate = platform.value(QStringLiteral("mandatory-update")).toBool();
    // The addresses of the manifest are followed only when they are as safe as the
    // manifest itself: the archive is trusted because the manifest came over https.
    m_manifestUrl = reply->url();
    // An empty address passes, since either may be left out, but one refused address ends the
    // check even if the other is acceptable.
    for (const QString &address : {m_openUrl, m_downloadUrl}) {
        const QString refused =
            address.isEmpty() ? QString() : UpdateNetwork::refusal(QUrl(address), m_manifestUrl);
        if (!refused.isEmpty()) {
            failCheck(refused);
            return;
        }
    }

    emit checkingFinished(m_url);
    setUpdateAvailable(compareVersions(m_latestVersion, m_moduleVersion));
    qDebug() << "latestVersion = " << m_latestVersion << "moduleVersion =" << m_moduleVersion;
}

void UpdaterDialog::failCheck(const QString &reason)
{
    m_updateAvailable = false;
    // A failed check is no new version: the heading says so, and a button closes the dialog.
    ui->labelNewVersion->setText(tr("Update check failed"));
    ui->pushButtonLater->setText(tr("Close"));
    ui->pushButtonLater->show();
    // A deletion scheduled in here happens only back in the event loop, so the signal below still
    // comes from a live object.
    finishWithoutOffer(tr("Cannot check for updates: %1").arg(reason));
    emit checkingFinished(m_url);
}

// A dialog that was never shown gets no close from the user, so WA_DeleteOnClose alone would leave
// it in memory.
void UpdaterDialog::finishWithoutOffer(const QString &text)
{
    ui->textBrowser->setText(text);
    if (isHidden())
        deleteLater(); // a silent check that offers nothing leaves unseen
}

void UpdaterDialog::setUpdateAvailable(bool available)
{
    m_updateAvailable = available;
    if (!available || !(m_notifyOnUpdate || m_notifyOnFinish)) {
        finishWithoutOffer(tr("VorinTune3 is up to date!\n"));
        return;
    }
    ui->textBrowser->setMarkdown(m_changelog);
    ui->pushButtonUpdate->show();
    ui->pushButtonLater->show();
    ui->checkBoxDat->show();
    ui->labelDat->show();
    // A visible dialog still offers the skipped version, only without the Skip button.
    if (m_latestVersion == m_skipVersion) {
        ui->pushButtonSkip->hide();
        if (isHidden())
            deleteLater(); // the silent check does not offer a skipped version
        return;
    }
    ui->pushButtonSkip->show();
    if (isHidden()) {
        // The silent check pops up: modal, without a nested event loop inside this slot.
        setWindowModality(Qt::ApplicationModal);
        show();
    }
}

void UpdaterDialog::on_pushButtonSkip_clicked()
{
    setSkipVersion(m_latestVersion);
    MyIniFile::writeValue(kSysIni, kSkipVersionKey, m_skipVersion);
    close();
}

void UpdaterDialog::on_pushButtonLater_clicked()
{
    close();
}

// An open-url takes priority and replaces the download. With the downloader disabled, the download
// address is opened through Desktop instead.
void UpdaterDialog::on_pushButtonUpdate_clicked()
{
    if (!m_openUrl.isEmpty()) {
        Desktop::openUrl(QUrl(m_openUrl));
        return;
    }
    if (!m_downloaderEnabled) {
        Desktop::openUrl(QUrl(m_downloadUrl));
        return;
    }
    if (m_downloadUrl.trimmed().isEmpty()) {
        Prompt::warning(this, tr("Warning"), tr("The update has no download address!"));
        return;
    }
    if (!m_downloader)
        return;
    // The version is recorded by the Downloader once the new files are in place.
    m_downloader->setVersionToInstall(m_latestVersion);
    m_downloader->setUrlId(m_url);
    m_downloader->setSourceUrl(m_manifestUrl);
    // The file name is the text after the last slash: files/update.zip gives update.zip. Like the
    // other settings, it is handed over before startDownload.
    m_downloader->setFileName(m_downloadUrl.section(QLatin1Char('/'), -1));
    m_downloader->setMandatoryUpdate(m_mandatoryUpdate);
    m_downloader->setUpdateDat(ui->checkBoxDat->isChecked());
    m_downloader->startDownload(QUrl(m_downloadUrl));
}
