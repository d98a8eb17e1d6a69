#pragma once
#include "comm/downloadconnectionchecker.h"
#include "mainwindow/mywidget.h"

#include <QList>
#include <QString>
#include <atomic>

class MyLineEdit;
class ProtocolEngine;
class QLCDNumber;
class QProgressBar;
class QPushButton;
class QTextEdit;

// What the three firmware download pages share: the firmware file, the read-outs of the
// drive's firmware CRC and software version (watched in poll list A while the page is
// shown), start and stop, progress, clock, the message log and the error state. A page
// class adds its form and the few ways its link family differs (its Profile).
//
// The transfer itself is the engine's and the download watchdog's: the page hands the image
// and firmware kind to its engine, switches Global into download mode, sets the first
// stage, sends the first request and from then on follows their signals.
class DownloadPage : public MyWidget
{
    Q_OBJECT
public:
    // A page's link family is the download dialogue it starts.
    enum Family {
        CanFamily = DownloadConnectionChecker::CanDialogue,
        Rs485Family = DownloadConnectionChecker::Rs485Dialogue,
        Rs232Family = DownloadConnectionChecker::Rs232Dialogue
    };

    // How a page's link family differs.
    struct Profile
    {
        Family family;
        // Wait between pausing supervision and the first request (object download).
        int startWaitMs;
        // Line written before the poll list when the page is hidden (empty: none).
        const char *hideDebugLine;
    };

    ~DownloadPage() override;

    Family family() const { return m_profile.family; }
    // The engine of the page's link family.
    ProtocolEngine *engine() const;
    // The stage word of the page's link family in the download watchdog.
    std::atomic<int> &stageWord() const;
    QString filePath() const { return m_filePath; }
    QList<uint> watchList() const { return m_watchList; }

    // Reads the firmware file anew (the start of a download does it too). A file that
    // cannot be read leaves header, log and the engine's image as they were.
    void loadFirmwareFile();

    // Makes the watchdog's repeat reach the engine of the link in use; made once for the
    // process, however many pages are built.
    static void connectWatchdogResend();

public slots:
    void dealReceiveData(uint od, QString strData, bool isReadSuccess);
    void showMsg(QString title, QString message);
    void onUpdateDownloadTime(qlonglong time);
    void dealDownloadError();
    void dealCommunication();
    void changeLanguage() override;

protected:
    DownloadPage(const Profile &profile, QWidget *parent);

    // Called by the page class once its form is set up: styles, the remembered file, the
    // watch list and the connections.
    void setUpPage();
    // The form's own texts in the current language.
    virtual void retranslateForm() = 0;

    // The two buttons.
    void loadFileClicked();
    void downloadClicked();
    void onProgress(int progress);

    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    // A text of the page, translated in the context of the page's own class.
    QString text(const char *source) const;

private:
    enum LoadReason { Reread, Chosen, Remembered };
    void initWidget();
    void initConnections();
    // True when the file was read.
    bool loadFile(LoadReason reason);
    // Hands image and kind to the engine and notes the file they came from; false when the
    // engine refuses them (a download of its own is armed or running).
    bool handOver(const QByteArray &image, const QString &kind, const QString &header);
    // Ends a download armed for the other family served by this page's engine.
    void releaseEngine();
    bool ownDownloadArmed() const;
    // The whole image of this family's download is sent and the engine is finishing it (the
    // last acknowledgement, the program start): progress 100 has been reported.
    bool engineAwaitsEnd() const;
    void startDownload();
    void stopDownload();
    // The button row of a download that is armed or running, and of none.
    void showBusy();
    void showIdle();
    // Sends the first request of the object download unless the start was stopped.
    void sendFirstRequest(int startRun);
    bool downloadModeOn() const;

    Profile m_profile;
    QList<uint> m_watchList;
    QString m_header;
    QString m_filePath;
    // Changes on every start and stop: a wait of an earlier one does nothing.
    int m_startRun = 0;
    // The clock follows the engine from a start until a stop or an error; ticks the engine
    // sent before it heard of the stop arrive later and are not shown.
    bool m_clockOn = false;

    QTextEdit *m_info = nullptr;
    QTextEdit *m_path = nullptr;
    MyLineEdit *m_crc = nullptr;
    MyLineEdit *m_version = nullptr;
    QLCDNumber *m_lcd = nullptr;
    QPushButton *m_loadButton = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QProgressBar *m_bar = nullptr;
};
