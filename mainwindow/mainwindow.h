#pragma once
#include "core/myobserver.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class MyReadOuts;
class QAction;
class QLabel;
class QMdiSubWindow;
class QSettings;
class QToolButton;
class QTranslator;
class SpecialistTable;
class UpdaterDialog;
class Ui_MainWindow;

// The program's one top-level window: the status strip above an MDI area in which every
// tool window opens as a sub-window, the menus and tool bar of the form, the connect
// button, the link text in the status bar and the error lamp.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // A workspace file larger than this is refused before it is parsed; one that holds
    // every table's rows of a 5,000-object dictionary takes a few MB.
    static constexpr qint64 kMaxWorkspaceBytes = 16 * 1024 * 1024;

    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The form, for the tests and the tools that look at the window.
    Ui_MainWindow *form() const { return ui; }
    QToolButton *connectButton() const { return m_connectButton; }
    QToolButton *writeSettingsButton() const { return m_writeSettingsButton; }
    QToolButton *readSettingsButton() const { return m_readSettingsButton; }
    QLabel *connectionLabel() const { return m_connectionLabel; }
    // The look of the error lamp: "gray" (nothing known), "green" or "red".
    QString errorLamp() const { return m_errorLamp; }

    // The objects the main window keeps in poll lists A and B while it lives.
    static QList<uint> statusODs();
    static QList<uint> errorODs();
    static QList<uint> versionODs();

signals:
    void sigConnectClicked();
    void sigLanguageChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public slots:
    void on_actionAbout_triggered();
    void actionSpecialist_triggered_slot();
    void updateConnectionState();
    void on_actionCommSetting_triggered();
    void resizeSubWindow(SpecialistTable *specialistTable);
    void updateErrorState(uint od, QString strData);
    void registerOD();
    // A reply relayed by MySubject. A refused read (isReadSuccess false) of a word the
    // window judges leaves the last known value in place.
    void dealReceiveData(uint od, QString strData, bool isReadSuccess = true);
    void actionDigital_IN_triggered_slot();
    void actionDigital_OUT_triggered_slot();
    void on_actionScope_triggered();
    void on_actionInit_Save_Reboot_triggered();
    void on_actionTPDO_triggered();
    void on_actionRPDO_triggered();
    void on_actionError_Display_triggered();
    void on_actionError_History_triggered();
    void on_actionChinese_triggered();
    void on_actionEnglish_triggered();
    void on_actionDCF_Converter_triggered();
    void on_actionAbout_DCF_triggered();
    void on_actionLoad_Firmware_triggered();
    void on_actionR_W_Driver_Configuration_triggered();
    void on_actionDriver_Properties_triggered();
    void on_actionChange_Dat_triggered();
    void on_actionModBusList_triggered();
    void on_actionObject_Dictionary_triggered();
    void on_actionCheck_Update_triggered();
    void on_actionNew_triggered();
    void on_actionOpen_triggered();
    void on_actionSave_triggered();
    void on_actionSwitchMode_triggered();
    void showDictionaryWidget(uint od, int lineNum, QString strODWindowName);
    void insertSubWindowToActionHash(QMdiSubWindow *subWindow, QString actionName);
    QMdiSubWindow *getSubWindowByActionName(QString actionName);
    void removeSubWindowFromActionHash(QObject *subWindow);
    QString getActionNameBySubWindow(QMdiSubWindow *subWindow);
    void updateStatusBar();
    void switchMode(bool isDevMode);
    void changeDat(QString strDatFilePath);

public:
    // The table name of a parameter-table action ("actionF002Specialist" -> "F002").
    static QString tableNameFromActionName(const QString &actionName);
    // Where the drive picture is drawn: scaled to fit area, centred.
    static QRect drivePictureRect(const QSize &picture, const QRect &area);
    // Brings the first sub-window with this title forward; false when there is none.
    bool activateExistingSubWindow(const QString &title);

private:
    void initConnections();
    void initStatusBar();
    void initTranslators();
    void setLanguage(int language);
    void retranslateTransferButtons();
    void removeTemporaryDir();
    void openErrorCodeFile();
    void setErrorLamp(const QString &look);
    void returnToODWindow(QMdiSubWindow *dictionaryWindow);
    // Opens (or brings forward) the sub-window titled title around the page that
    // makePage builds; registers it under the object name of its own action (own).
    // titleSource is the English title; the window is re-titled from it on every language
    // switch, after pageLanguage (when given) has run on the page.
    QMdiSubWindow *openPageWindow(QAction *own, const char *titleSource, const std::function<QWidget *()> &makePage,
                                  bool deleteOnClose = false,
                                  const std::function<void(QWidget *)> &pageLanguage = nullptr,
                                  Qt::ConnectionType languageConnection = Qt::AutoConnection);
    // Opens a PDO table window whose page follows the language through its own signal.
    template<typename PdoPage> void openPdoWindow(QAction *own, const char *titleSource);
    void ensureDictionaryFollowsLanguage();
    // A parameter table's window: made first, the table built inside it, then wrapped
    // around the table and added to the area.
    QMdiSubWindow *newTableSubWindow();
    void wrapTable(QMdiSubWindow *subWindow, SpecialistTable *table);
    // Moves a newly opened sub-window inside the visible part of the MDI area.
    void placeInsideArea(QMdiSubWindow *window);
    // The place a registered sub-window has when it is neither minimised nor maximised.
    static QRect normalGeometry(QMdiSubWindow *subWindow);
    void applyModeTexts(bool isDevMode);
    QList<QAction *> specialistActions() const;
    // What a workspace file may name: the window-opening actions and the known tables
    // (by the name of their group without "Table", with the action of their window).
    QList<QAction *> workspaceActions() const;
    QHash<QString, QAction *> workspaceTables() const;
    // What a workspace file restores, found before anything changes: the main window's
    // place, the rows of known tables and the windows of the actions it names.
    struct WorkspaceContent
    {
        bool mainWindow = false;
        QStringList tables;       // group names
        QList<QAction *> windows; // in the order of the file's groups
        bool isEmpty() const { return !mainWindow && tables.isEmpty() && windows.isEmpty(); }
    };
    WorkspaceContent workspaceContent(QSettings &store) const;
    static bool savesTableRows(const QString &actionName);
    static QString lastWorkspaceFolder();

    Ui_MainWindow *ui = nullptr;
    QList<uint> m_statusODList;
    QList<uint> m_errorODList;
    QTranslator *m_appTranslator = nullptr;
    QTranslator *m_qtTranslator = nullptr;
    QTranslator *m_systemQtTranslator = nullptr; // Qt's own catalogue of the system
    QTranslator *m_widgetsTranslator = nullptr;
    QToolButton *m_connectButton = nullptr;
    QToolButton *m_writeSettingsButton = nullptr;
    QToolButton *m_readSettingsButton = nullptr;
    MyObserver m_observer;
    QPixmap m_drivePixmap;
    QHash<QString, QMdiSubWindow *> m_subWindowByActionName;
    // Keyed by the QObject address, so a window that is being destroyed is found without a cast.
    QHash<const QObject *, QString> m_actionNameBySubWindow;
    QLabel *m_connectionLabel = nullptr;
    // The update dialog of the automatic check at start; deleted with the window.
    QPointer<UpdaterDialog> m_startupUpdater;
    QString m_errorLamp = QStringLiteral("gray");
    // The status read-outs: greyed (last value) while nothing they show is current.
    MyReadOuts *m_readOuts = nullptr;
    QHash<QString, QIcon> m_lampIcons;
};
