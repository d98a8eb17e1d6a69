#pragma once
#include <QDir>
#include <QTimer>
#include <QFile>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

class QNetworkAccessManager;
class QNetworkReply;
namespace Ui {
class Downloader;
}

// The window that fetches the update archive with progress, sizes and remaining time,
// keeps it in the download folder and, when the user agrees, installs it into the
// program folder (see UpdateInstaller), starts the restart script and quits.
class Downloader : public QWidget
{
    Q_OBJECT
public:
    explicit Downloader(QWidget *parent = nullptr);
    ~Downloader() override;

    bool useCustomInstallProcedures() const { return m_useCustomInstallProcedures; }
    QString downloadDir() const { return m_downloadDir.absolutePath(); }
    void setDownloadDir(const QString &dir);
    bool updateDat() const { return m_updateDat; }
    void setUpdateDat(bool updateDat) { m_updateDat = updateDat; }
    // The address the download address came from (the manifest's): the download may not
    // be less safe than it.
    void setSourceUrl(const QUrl &url) { m_sourceUrl = url; }
    // The version recorded in "/Update/moduleVersion" once the new files are in place.
    void setVersionToInstall(const QString &version) { m_versionToInstall = version; }
    QString fileName() const { return m_fileName; }
    // True once startDownload ran: the window then lives on by itself.
    bool hasStarted() const { return m_started; }

    // Texts of the window, as pure functions of their inputs.
    static QString sizeText(qint64 bytes, bool isTotal);
    // The remaining time of a transfer after elapsedSeconds; "unknown" while nothing
    // allows an estimate (no time passed, no speed yet).
    static QString timeRemainingText(qint64 received, qint64 total, quint32 elapsedSeconds);
    static qreal round(const qreal &input);
    static constexpr int kShowIntervalMs = 100;

signals:
    void downloadFinished(QString url, QString filepath);

public slots:
    void setUrlId(QString url) { m_urlId = url; }
    void startDownload(QUrl url);
    void setFileName(QString file);
    void setUserAgentString(QString agent) { m_userAgentString = agent; }
    void setUseCustomInstallProcedures(bool custom) { m_useCustomInstallProcedures = custom; }
    void setMandatoryUpdate(bool mandatory_update) { m_mandatoryUpdate = mandatory_update; }

private slots:
    void finished();
    void metaDataChanged();
    void openDownload();
    void installUpdate();
    void cancelDownload();
    void saveFile(qint64 received, qint64 total);
    void calculateSizes(qint64 received, qint64 total);
    void updateProgress(qint64 received, qint64 total);
    void calculateTimeRemaining(qint64 received, qint64 total);
    void moveZipAndExtract();
    void showProgress();

private:
    QString partPath() const;
    QString archivePath() const;
    bool isCurrentReply() const;
    void quitApplication();
    void startRequest(const QUrl &url, const QUrl &from);
    // The transfer ended without an archive: the window says why and can be closed.
    void showFailure(const QString &reason);

    QString m_urlId;
    quint32 m_startTime = 0;
    QDir m_downloadDir;
    QString m_fileName;
    Ui::Downloader *m_ui;
    QPointer<QNetworkReply> m_reply;
    QString m_userAgentString;
    bool m_useCustomInstallProcedures = false;
    bool m_mandatoryUpdate = false;
    bool m_updateDat = true;
    QNetworkAccessManager *m_manager;
    QString m_versionToInstall;
    bool m_started = false;
    bool m_writeFailed = false;
    QFile m_partFile; // open while a transfer writes to it
    QTimer *m_showTimer; // the texts change at most every kShowIntervalMs
    qint64 m_received = 0;
    qint64 m_total = 0;
    int m_redirects = 0;
    QUrl m_sourceUrl;
    QSize m_normalSize; // the window's fixed size while it shows a transfer
    QString m_failure; // why the current transfer was stopped, when it was not the network
};
