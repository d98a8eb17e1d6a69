#pragma once
#include "update/downloader.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
namespace Ui {
class UpdaterDialog;
}

// Asks the update manifest whether a newer version of the program exists and offers
// it: change log, Skip This Version, Later, Update (handed to the Downloader). One
// dialog serves one check; the silent start-up check stays hidden unless it offers
// something, the manual check is run modally by the main window at once.
class UpdaterDialog : public QDialog
{
    Q_OBJECT
    Q_PROPERTY(QString url READ url WRITE setUrl)
    Q_PROPERTY(QString userAgentString READ userAgentString WRITE setUserAgentString)
    Q_PROPERTY(bool useCustomAppcast READ useCustomAppcast WRITE setUseCustomAppcast)
    Q_PROPERTY(bool notifyOnUpdate READ notifyOnUpdate WRITE setNotifyOnUpdate)
    Q_PROPERTY(bool notifyOnFinish READ notifyOnFinish WRITE setNotifyOnFinish)
    Q_PROPERTY(bool updateAvailable READ updateAvailable)
    Q_PROPERTY(bool downloaderEnabled READ downloaderEnabled WRITE setDownloaderEnabled)
    Q_PROPERTY(bool mandatoryUpdate READ mandatoryUpdate WRITE setMandatoryUpdate)
    Q_PROPERTY(QString openUrl READ openUrl)
    Q_PROPERTY(QString platformKey READ platformKey WRITE setPlatformKey)
    Q_PROPERTY(QString changelog READ changelog)
    Q_PROPERTY(QString moduleName READ moduleName WRITE setModuleName)
    Q_PROPERTY(QString downloadUrl READ downloadUrl)
    Q_PROPERTY(QString moduleVersion READ moduleVersion WRITE setModuleVersion)
    Q_PROPERTY(QString latestVersion READ latestVersion)
public:
    explicit UpdaterDialog(QWidget *parent = nullptr);
    ~UpdaterDialog() override;

    // True when the dotted version a is newer than b: numbers compared part by part (a
    // part that is not a number counts 0), then the longer text wins.
    static bool compareVersions(const QString &a, const QString &b);

    // A manifest larger than this is refused as unreadable.
    static constexpr qint64 kMaxManifestBytes = 1024 * 1024;

    // Test seam: the manifest addresses (empty texts restore the built-in ones). The
    // environment variable VT_UPDATE_MANIFEST_URLS ("primary|fallback") overrides the
    // built-in addresses too, so test programs never reach out of the machine.
    static void setManifestUrlsOverride(const QString &primary, const QString &fallback);
    static QString primaryManifestUrl();
    static QString fallbackManifestUrl();

    QString url() const { return m_url; }
    QString userAgentString() const { return m_userAgentString; }
    bool useCustomAppcast() const { return m_useCustomAppcast; }
    bool notifyOnUpdate() const { return m_notifyOnUpdate; }
    bool notifyOnFinish() const { return m_notifyOnFinish; }
    bool updateAvailable() const { return m_updateAvailable; }
    bool downloaderEnabled() const { return m_downloaderEnabled; }
    bool mandatoryUpdate() const { return m_mandatoryUpdate; }
    QString openUrl() const { return m_openUrl; }
    QString platformKey() const { return m_platformKey; }
    QString changelog() const { return m_changelog; }
    QString moduleName() const { return m_moduleName; }
    QString downloadUrl() const { return m_downloadUrl; }
    QString moduleVersion() const { return m_moduleVersion; }
    QString latestVersion() const { return m_latestVersion; }
    bool useCustomInstallProcedures() const;
    QString skipVersion() const { return m_skipVersion; }
    void setSkipVersion(const QString &version);
    // The Downloader this dialog hands an update to (it outlives the dialog once started).
    Downloader *downloader() const { return m_downloader; }

signals:
    void checkingFinished(QString url);
    void downloadFinished(QString url, QString filepath);
    void appcastDownloaded(QString url, QByteArray data);
    void skipVersionChanged();

public slots:
    void checkForUpdates();
    void setUrl(QString url) { m_url = url; }
    void setModuleName(QString name) { m_moduleName = name; }
    void setNotifyOnUpdate(bool notify) { m_notifyOnUpdate = notify; }
    void setNotifyOnFinish(bool notify) { m_notifyOnFinish = notify; }
    void setUserAgentString(QString agent);
    void setModuleVersion(QString version) { m_moduleVersion = version; }
    void setDownloaderEnabled(bool enabled) { m_downloaderEnabled = enabled; }
    void setDownloadDir(QString dir);
    void setPlatformKey(QString platformKey) { m_platformKey = platformKey; }
    void setUseCustomAppcast(bool customAppcast) { m_useCustomAppcast = customAppcast; }
    void setUseCustomInstallProcedures(bool custom);
    void setMandatoryUpdate(bool mandatory_update) { m_mandatoryUpdate = mandatory_update; }

private slots:
    void onReply(QNetworkReply *reply);
    void setUpdateAvailable(bool available);
    void on_pushButtonSkip_clicked();
    void on_pushButtonLater_clicked();
    void on_pushButtonUpdate_clicked();

private:
    // Ends a check that found nothing to offer: the manual check shows text, the silent
    // check removes the dialog unseen.
    void finishWithoutOffer(const QString &text);
    void failCheck(const QString &reason);
    void sendRequest(const QUrl &target);

    Ui::UpdaterDialog *ui;
    QString m_url;
    QString m_userAgentString;
    bool m_useCustomAppcast = false;
    bool m_notifyOnUpdate = true;
    bool m_notifyOnFinish = false;
    bool m_updateAvailable = false;
    bool m_downloaderEnabled = true;
    bool m_mandatoryUpdate = false;
    QString m_openUrl;
    QString m_platformKey = QStringLiteral("windows");
    QString m_changelog;
    QString m_moduleName;
    QString m_downloadUrl;
    QString m_moduleVersion;
    QString m_skipVersion;
    QString m_latestVersion;
    QPointer<Downloader> m_downloader;
    QNetworkAccessManager *m_manager = nullptr;
    bool m_fallbackTried = false;
    QUrl m_manifestUrl; // where the manifest in use was read from
    int m_redirects = 0;
};
