/*
 * Runs one update download at a time in a small window and hands the stored archive to
 * UpdateInstaller. startDownload leads to startRequest, which resets the window and connects the
 * reply; arriving data goes to saveFile, which appends it to a partial file or follows a redirect
 * through startRequest again. When the reply ends, finished checks the stored size, renames the
 * file and calls installUpdate. m_reply marks the request that counts, and m_writeFailed and
 * m_failure carry the reason for an abort from saveFile to finished.
 */
#include "update/downloader.h"
#include "ui_downloader.h"

#include "core/apppaths.h"
#include "core/desktop.h"
#include "core/myinifile.h"
#include "core/prompt.h"
#include "update/updateinstaller.h"
#include "update/updatenetwork.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLayout>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QtMath>

namespace {

// Keeps an unfinished transfer apart from the archive's own name until finished has checked its
// size.
const QString partSuffix = QStringLiteral(".part");

// Only the difference of two such values is used, and unsigned subtraction stays right even when
// the 32 bits wrap between them.
quint32 nowSeconds()
{
    return quint32(QDateTime::currentSecsSinceEpoch());
}

} // namespace

Downloader::Downloader(QWidget *parent) : QWidget(parent), m_ui(new Ui::Downloader)
{
    m_ui->setupUi(this);
    m_manager = UpdateNetwork::newManager(this);
    m_downloadDir.setPath(QDir::homePath() + QStringLiteral("/Downloads/"));
    setWindowIcon(QIcon());
    // A title bar without a close button: the window is left through its stop button, whose slot
    // asks before it drops a running transfer.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_ui->openButton->setEnabled(false);
    m_ui->openButton->hide();
    connect(m_ui->stopButton, &QPushButton::clicked, this, &Downloader::cancelDownload);
    connect(m_ui->openButton, &QPushButton::clicked, this, &Downloader::installUpdate);
    m_showTimer = new QTimer(this);
    // updateProgress starts the timer only when it is idle, so a burst of reports ends in one
    // repaint with the newest numbers.
    m_showTimer->setSingleShot(true);
    m_showTimer->setInterval(kShowIntervalMs);
    connect(m_showTimer, &QTimer::timeout, this, &Downloader::showProgress);
    // Measured while the open button is hidden. startRequest returns to this size after
    // showFailure has enlarged the window.
    m_normalSize = minimumSizeHint();
    setFixedSize(m_normalSize);
}

Downloader::~Downloader()
{
    // abort() emits finished at once. Disconnecting first keeps that slot from working on a window
    // that is being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    delete m_ui;
}

void Downloader::setDownloadDir(const QString &dir)
{
    if (m_downloadDir.absolutePath() != dir)
        m_downloadDir.setPath(dir);
}

void Downloader::setFileName(QString file)
{
    // Only a plain file name inside the download folder: no folders, query or fragment.
    QString name = file.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    // The query is cut before the folders because it may hold a slash itself: "pkg/a.zip?from=b/c"
    // becomes "pkg/a.zip" and then "a.zip", not "c". Both kinds of slash count on every platform.
    name = name.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = UpdateInstaller::defaultArchiveName();
    m_fileName = name;
}

// Follows m_fileName, so the path changes when the server names the file. Whoever changes the name
// during a transfer must also close m_partFile, as metaDataChanged does.
QString Downloader::partPath() const
{
    return m_downloadDir.filePath(m_fileName + partSuffix);
}

QString Downloader::archivePath() const
{
    return m_downloadDir.filePath(m_fileName);
}

// sender() has a meaning only while a slot runs for a signal, so call this from slots alone. It is
// false for a late signal of a replaced reply and once the reply is deleted.
bool Downloader::isCurrentReply() const
{
    return m_reply && sender() == m_reply.data();
}

void Downloader::startDownload(QUrl url)
{
    m_started = true;
    // Reset here and not in startRequest, which saveFile calls for each redirect: the count has to
    // add up over the whole chain.
    m_redirects = 0;
    startRequest(url, m_sourceUrl);
}

void Downloader::startRequest(const QUrl &url, const QUrl &from)
{
    m_ui->progressBar->setRange(0, 100);
    m_ui->progressBar->setValue(0);
    m_ui->stopButton->setText(tr("Stop"));
    m_ui->downloadLabel->setText(tr("Downloading updates"));
    m_ui->timeLabel->setText(tr("Time remaining") + QStringLiteral(": ") + tr("unknown"));
    m_ui->timeLabel->setToolTip(QString());
    // Word wrap doubles as the mark that showFailure has enlarged the window.
    if (m_ui->timeLabel->wordWrap()) {
        m_ui->timeLabel->setWordWrap(false);
        setFixedSize(m_normalSize);
    }
    m_ui->openButton->setEnabled(false);
    m_ui->openButton->hide();
    m_writeFailed = false;
    m_failure.clear();
    // saveFile goes on using an open file of the same name, so an old handle would send the new
    // data into the file that is removed below.
    m_partFile.close();
    m_showTimer->stop();
    m_received = 0;
    m_total = 0;

    // Only the newest request drives the window.
    if (m_reply) {
        QNetworkReply *old = m_reply.data();
        old->disconnect(this);
        old->abort();
        // Deleted later, not now, because a redirect brings us here from within a signal of this
        // very reply.
        old->deleteLater();
    }
    const QString refused = UpdateNetwork::refusal(url, from);
    // A refused address is never requested; the window opens with the reason instead.
    if (!refused.isEmpty()) {
        showFailure(refused);
        showNormal();
        return;
    }

    QNetworkRequest request(url);
    // Redirects are followed by saveFile, by the rule of UpdateNetwork, so that a refused
    // one is named as such (the network layer would only say "Unknown protocol specified").
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    if (!m_userAgentString.isEmpty())
        request.setRawHeader("User-Agent", m_userAgentString.toUtf8());
    m_reply = m_manager->get(request);
    // Taken anew for each request, so the time spent on redirects does not lower the estimated
    // speed.
    m_startTime = nowSeconds();

    if (!m_downloadDir.exists())
        m_downloadDir.mkpath(QStringLiteral("."));
    QFile::remove(archivePath());
    // saveFile appends, so leftovers of an earlier transfer would end up in front of the new data.
    QFile::remove(partPath());

    connect(m_reply.data(), &QNetworkReply::metaDataChanged, this, &Downloader::metaDataChanged);
    connect(m_reply.data(), &QNetworkReply::downloadProgress, this, &Downloader::updateProgress);
    // Progress reports come at most every 150 ms: the data is written as it arrives, so
    // the archive never gathers in memory.
    connect(m_reply.data(), &QNetworkReply::readyRead, this, [this] {
        if (isCurrentReply())
            saveFile(m_received, m_total);
    });
    connect(m_reply.data(), &QNetworkReply::finished, this, &Downloader::finished);
    showNormal();
}

void Downloader::metaDataChanged()
{
    if (!isCurrentReply())
        return;
    const QVariant header = m_reply->header(QNetworkRequest::ContentDispositionHeader);
    if (!header.isValid())
        return;
    static const QRegularExpression expression(QStringLiteral("(.*)filename=\"(?<filename>.*)\""));
    // Escapes are decoded before the text is cut at the first NUL, so an encoded "%00" ends it as
    // well.
    const QByteArray decoded = QByteArray::fromPercentEncoding(header.toByteArray());
    const QString text = QString::fromUtf8(decoded.left(decoded.indexOf('\0') < 0 ? decoded.size()
                                                                                   : decoded.indexOf('\0')));
    const QRegularExpressionMatch match = expression.match(text);
    const QString before = m_fileName;
    // A header without a quoted file name passes an empty string, which setFileName turns into the
    // default archive name. Without the header, the name set earlier stays.
    setFileName(match.hasMatch() ? match.captured(QStringLiteral("filename")) : QString());
    if (m_fileName != before) {
        m_partFile.close();
        QFile::remove(partPath()); // the partial file of the new name starts empty
    }
}

void Downloader::updateProgress(qint64 received, qint64 total)
{
    if (!isCurrentReply())
        return;
    // Data is written at every report; the texts follow at a pace a person can read, so
    // a fast link is not slowed down by repainting.
    m_received = received;
    m_total = total;
    // A running timer is left alone: restarting it would put off the texts for as long as reports
    // come faster than the interval.
    if (!m_showTimer->isActive())
        m_showTimer->start();
    // Comes last because saveFile may start the next request or abort this one, and both ways stop
    // the timer started above.
    saveFile(received, total);
}

void Downloader::showProgress()
{
    const qint64 received = m_received;
    const qint64 total = m_total;
    // Qt reports a total of -1 when the length is unknown. The range 0 to 0 then turns the bar
    // into a busy indicator.
    if (total > 0) {
        m_ui->progressBar->setRange(0, 100);
        // Multiplied before dividing, since the division is in whole numbers: 50 of 200 gives 25,
        // while 50 / 200 alone would give 0.
        m_ui->progressBar->setValue(int((received * 100) / total));
        calculateSizes(received, total);
        calculateTimeRemaining(received, total);
    } else {
        m_ui->progressBar->setRange(0, 0);
        m_ui->progressBar->setValue(-1);
        m_ui->downloadLabel->setText(tr("Downloading Updates") + QStringLiteral("..."));
        m_ui->timeLabel->setText(QStringLiteral("%1: %2").arg(tr("Time Remaining"), tr("Unknown")));
    }
}

// The arguments are not used: what gets written is whatever waits in m_reply, which is why
// finished can pass zeros.
void Downloader::saveFile(qint64, qint64)
{
    if (!m_reply)
        return;
    // A redirect the network layer did not follow: only a safe address, and not forever.
    QString refused;
    const QUrl target = UpdateNetwork::redirectTarget(m_reply.data(), m_redirects, &refused);
    if (!target.isEmpty()) {
        if (refused.isEmpty()) {
            ++m_redirects;
            // The reply's own address becomes the new "from", so each redirect is judged against
            // the address that sent it.
            startRequest(target, m_reply->url());
        } else {
            // Reason and flag are set before abort(), which emits finished at once, and finished
            // reads both.
            m_failure = refused;
            m_writeFailed = true;
            m_reply->abort();
        }
        // Either way the body of a redirect answer is not written into the archive.
        return;
    }
    if (m_reply->bytesAvailable() <= 0)
        return;
    // The partial file stays open for the transfer: one open per report would cost more
    // than the writing itself.
    if (m_partFile.isOpen() && m_partFile.fileName() != partPath())
        m_partFile.close();
    if (!m_partFile.isOpen()) {
        m_partFile.setFileName(partPath());
        if (!m_partFile.open(QIODevice::WriteOnly | QIODevice::Append))
            return; // the data waits in the reply for the next report
    }
    // This takes the data out of the reply, so a short write cannot be repeated and the transfer
    // has to end.
    const QByteArray data = m_reply->readAll();
    if (m_partFile.write(data) != data.size()) {
        qDebug() << "update: cannot write" << m_partFile.fileName() << m_partFile.errorString();
        m_failure = tr("the download cannot be stored: %1").arg(m_partFile.errorString());
        m_writeFailed = true;
        m_partFile.close();
        m_reply->abort();
    }
}

QString Downloader::sizeText(qint64 bytes, bool isTotal)
{
    // Units are whole because the divisions are: 1536 bytes reads "1 KB" and 1048575 bytes "1023
    // KB".
    if (bytes < 1024)
        return tr("%1 bytes").arg(bytes);
    if (bytes < 1048576) {
        return isTotal ? tr("%1 KB").arg(round(qreal(bytes / 1024))) : tr("%1 KB").arg(bytes / 1024);
    }
    return isTotal ? tr("%1 MB").arg(round(qreal(bytes / 1048576))) : tr("%1 MB").arg(bytes / 1048576);
}

void Downloader::calculateSizes(qint64 received, qint64 total)
{
    m_ui->downloadLabel->setText(tr("Downloading updates") + QStringLiteral(" (") + sizeText(received, false)
                                 + QStringLiteral(" ") + tr("of") + QStringLiteral(" ") + sizeText(total, true)
                                 + QStringLiteral(")"));
}

QString Downloader::timeRemainingText(qint64 received, qint64 total, quint32 elapsedSeconds)
{
    // The average since the start, in whole bytes per second. With 3000000 of 12000000 bytes after
    // 30 seconds the speed is 100000, which leaves 90 seconds and reads "2 minutes". Less than one
    // byte per second counts as no speed.
    const qint64 speed = elapsedSeconds > 0 ? received / qint64(elapsedSeconds) : 0;
    if (speed <= 0 || total <= 0)
        return tr("unknown");
    const qreal t = qreal((total - received) / speed);
    if (t > 7200)
        return tr("about %1 hours").arg(int(t / 3600 + 0.5));
    if (t > 60) {
        // Adding 0.5 before the cut to int rounds to the nearest: 89 seconds give 1 minute, 90
        // give 2.
        const int minutes = int(t / 60 + 0.5);
        return minutes <= 1 ? tr("1 minute") : tr("%1 minutes").arg(minutes);
    }
    const int seconds = int(t + 0.5);
    return seconds <= 1 ? tr("1 second") : tr("%1 seconds").arg(seconds);
}

void Downloader::calculateTimeRemaining(qint64 received, qint64 total)
{
    const quint32 elapsed = nowSeconds() - m_startTime;
    // Within the first second the label keeps the text it has.
    if (elapsed == 0)
        return;
    m_ui->timeLabel->setText(tr("Time remaining") + QStringLiteral(": ") + timeRemainingText(received, total, elapsed));
}

qreal Downloader::round(const qreal &input)
{
    // Keeps two decimals: 1.234 becomes 123.4, then 123, then 1.23. The std:: below is needed, as
    // the bare name would find this method.
    const float scaled = float(input) * 100;
    return qreal(std::round(scaled)) / 100;
}

void Downloader::finished()
{
    if (!isCurrentReply())
        return;
    QNetworkReply *reply = m_reply.data();
    // Aborts by saveFile and cancelDownload arrive here too. A reason kept in m_failure goes
    // before the network's own error text.
    if (reply->error() != QNetworkReply::NoError || m_writeFailed) {
        m_partFile.close();
        QFile::remove(partPath());
        showFailure(m_failure.isEmpty() ? reply->errorString() : m_failure);
        return;
    }
    m_showTimer->stop();
    // Called directly, since the timer just stopped may still have owed the last numbers.
    showProgress();
    saveFile(0, 0); // what arrived after the last report
    if (m_reply.data() != reply)
        return; // a redirect started the next request
    // A write may only have reached QFile's buffer. Flushing brings out a full disk here, and the
    // size read below then counts all the data.
    if (m_partFile.isOpen() && !m_partFile.flush())
        m_writeFailed = true;
    m_partFile.close();
    if (m_writeFailed) {
        QFile::remove(partPath());
        showFailure(m_failure.isEmpty() ? tr("the download cannot be stored: %1").arg(m_partFile.errorString())
                                        : m_failure);
        return;
    }
    // What arrived must be the whole archive: nothing at all, or less than the server
    // announced, is a failed download, not a finished one.
    const qint64 stored = QFileInfo(partPath()).size(); // 0 when nothing arrived
    // The announced length counts the bytes sent, which are the archive's own unless the
    // server compressed them for the transfer.
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    // A compressed answer or a missing length gives 0, which skips the comparison and leaves only
    // the test for an empty file.
    const qint64 announced = encoding.isEmpty() || encoding == "identity"
                                 ? reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()
                                 : 0;
    if (stored == 0 || (announced > 0 && stored != announced)) {
        QFile::remove(partPath());
        showFailure(stored == 0 ? tr("the server sent an empty file")
                                : tr("the download is incomplete: %1 of %2 bytes arrived").arg(stored).arg(announced));
        return;
    }
    // QFile::rename does not replace an existing file, so an older archive has to go first.
    QFile::remove(archivePath());
    if (!QFile::rename(partPath(), archivePath())) {
        QFile::remove(partPath());
        Prompt::critical(this, tr("Error"), tr("Cannot store the downloaded update!"));
        return;
    }
    // Sent once the archive has its final name and before the question to the user, so receivers
    // can already use the path.
    emit downloadFinished(m_urlId, archivePath());
    reply->close();
    installUpdate();
    // The button is visible only when the user put the installation off; the window then stays for
    // a later click.
    if (m_ui->openButton->isHidden())
        hide();
}

void Downloader::showFailure(const QString &reason)
{
    m_showTimer->stop();
    m_ui->progressBar->setRange(0, 100);
    m_ui->progressBar->setValue(0);
    m_ui->downloadLabel->setText(tr("Download failed"));
    m_ui->timeLabel->setText(reason);
    m_ui->timeLabel->setToolTip(reason);
    // The reason may be long (an error text with the whole address): the window grows
    // in height so that all of it can be read.
    if (!m_ui->timeLabel->wordWrap()) {
        m_ui->timeLabel->setWordWrap(true);
        const int width = m_normalSize.width();
        // The fixed size is lifted so that the layout can work out the height of the wrapped text
        // at the old width. The result is fixed again and is never lower than the normal height.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        layout()->activate();
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : sizeHint().height();
        setFixedSize(width, qMax(height, m_normalSize.height()));
    }
    m_ui->stopButton->setText(tr("Close"));
}

void Downloader::installUpdate()
{
    // With custom procedures nothing is asked or installed here; the downloadFinished signal has
    // already given out the path.
    if (m_useCustomInstallProcedures)
        return;
    m_ui->stopButton->setText(tr("Close"));
    m_ui->downloadLabel->setText(tr("Download complete!"));
    m_ui->timeLabel->setText(tr("The installer will open separately") + QStringLiteral("..."));

    const QString message =
        m_mandatoryUpdate ? tr("In order to install the update, you may need to quit the application. This is a "
                               "mandatory update, exiting now will close the application")
                          : tr("In order to install the update, you may need to quit the application.");
    const QMessageBox::StandardButton answer = Prompt::questionWithDetails(
        nullptr, QString(), QStringLiteral("<h3>") + message + QStringLiteral("</h3>"),
        tr("Click \"OK\" to begin installing the update"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
        {{QMessageBox::Ok, tr("OK")}, {QMessageBox::Cancel, tr("Cancel")}});
    if (answer == QMessageBox::Ok) {
        moveZipAndExtract();
        return;
    }
    // Refusing a mandatory update ends the program. Otherwise the open button appears, and a click
    // on it runs this method again.
    if (m_mandatoryUpdate)
        quitApplication();
    m_ui->openButton->setEnabled(true);
    m_ui->openButton->show();
    m_ui->timeLabel->setText(tr("Click the \"Open\" button to apply the update"));
}

void Downloader::moveZipAndExtract()
{
    if (m_fileName.isEmpty())
        return;
    const QString app = AppPaths::programDir();
    QString error;
    // On failure the program keeps running and no new version is recorded.
    if (!UpdateInstaller::install(archivePath(), app, m_updateDat, &error)) {
        Prompt::critical(this, tr("Error"), tr("The update could not be installed: %1").arg(error));
        return;
    }
    // Written after the installation, because an archive that brings its own "sys/sys.ini" would
    // otherwise replace the value.
    if (!m_versionToInstall.isEmpty())
        // The restart script starts the program in its own folder: that is where the
        // restarted program reads its settings.
        MyIniFile::writeValue(QDir(app).filePath(QStringLiteral("sys/sys.ini")), QStringLiteral("/Update/moduleVersion"),
                              m_versionToInstall);

    const QString script = UpdateInstaller::restartScriptName();
    bool started = false;
    // Looked for only now, since the archive may have brought the script.
    if (QFile::exists(QDir(app).filePath(script))) {
#ifdef Q_OS_WIN
        started = Desktop::startDetached(QDir(app).filePath(script), {}, app);
#else
        // Run through the shell, the script needs no execute permission.
        started = Desktop::startDetached(QStringLiteral("/bin/sh"), {script}, app);
#endif
    }
    if (!started)
        Prompt::information(this, tr("Updater"), tr("The update is installed. Please start the program again."));
    quitApplication();
}

void Downloader::cancelDownload()
{
    // Nothing is running, so there is nothing to confirm: the window just closes, and with a
    // mandatory update the program does too.
    if (!m_reply || m_reply->isFinished()) {
        if (m_mandatoryUpdate)
            quitApplication();
        hide();
        return;
    }
    const QString text = m_mandatoryUpdate ? tr("Are you sure you want to cancel the download? This is a mandatory "
                                                "update, exiting now will close the application")
                                           : tr("Are you sure you want to cancel the download?");
    if (Prompt::question(nullptr, tr("Updater"), text, QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    hide();
    // The transfer goes on while the question is open, so the reply is tested again.
    if (m_reply)
        m_reply->abort(); // finished() removes the partial file
    if (m_mandatoryUpdate)
        quitApplication();
}

void Downloader::openDownload()
{
    if (m_fileName.isEmpty()) {
        Prompt::critical(this, tr("Error"), tr("Cannot find downloaded update!"), QMessageBox::Close);
        return;
    }
    // Opens the archive itself through the desktop; nothing is installed on this way.
    Desktop::openUrl(QUrl::fromLocalFile(archivePath()));
}

void Downloader::quitApplication()
{
    Desktop::quitApplication();
}
