#pragma once
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <qcustomplot.h>
#include <array>

#include "scope/scoperecording.h"

class MyLineEdit;

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTimer;
class MyColorComboBox;
class ScopePlotWidget;

namespace Ui {
class ScopeWidget;
}

// The oscilloscope window: four channel panels, the drive recorder's trigger and sampling
// settings, the capture control (sampled by the PC or recorded by the drive) and the
// cursor read-outs around the plot.
//
// The window talks to the drive only through Global (channel list, modes, poll lists, write
// queue) and MySubject (replies, the end of a recording's upload). Widgets set from what
// the drive reports are set with their signals blocked: only the user's own actions write.
class ScopeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ScopeWidget(QWidget *parent = nullptr);
    ~ScopeWidget() override;

    static constexpr int kChannels = 4;
    // Recorder objects (2300h).
    static constexpr uint kArmOD = 0x230007;
    static constexpr uint kBufferOD = 0x230010;
    static constexpr uint kSampleTimeOD = 0x230008;
    static constexpr uint kTrigOffsetOD = 0x230009;
    static constexpr uint kSamplesOD = 0x23000A;
    static constexpr uint kTrigControlOD = 0x23000B;
    static constexpr uint kTrigSourceOD = 0x23000C;
    static constexpr uint kTrigLevelOD = 0x23000D;
    static constexpr uint kTrigMaskOD = 0x23000E;
    // One count of the sample-time setting in microseconds.
    static constexpr double kSampleTickUs = 62.5;
    // Delay of a start right after a stop (the drive finishes what it was doing).
    static constexpr int kRestartDelayMs = 1000;
    static constexpr int kStartDelayMs = 1;
    static constexpr int kPlotIntervalMs = 500;

    // Where the capture control stands (the buttons' texts follow it).
    enum CaptureState { CaptureIdle, CapturePending, CaptureRunning, CaptureRereading };
    CaptureState captureState() const { return m_state; }

    // The mapping text of od for the recorder: the object key in hexadecimal followed by
    // its bit length as two hexadecimal digits ("60630020"); "0" for od 0.
    static QString channelMapping(uint od);
    // The recorder slot (2300h sub) of an object on line lineNum (1..4, 5 the trigger source).
    static int mappingSub(uint od, int lineNum);

    // The polled recorder settings, in polling order.
    QList<uint> scopeSettingsList() const { return m_scopeSettingsList; }
    // The object of channel lineNum's combo (0 when none).
    uint channelOD(int lineNum) const;
    bool isCapturing() const;
    double samplePeriodUs() const { return m_samplePeriodUs; }
    // Raw samples received per channel (1..4) since the last clear.
    QVector<double> rawValues(int lineNum) const;
    // The texts of those samples as received (empty for a gap).
    QStringList rawTexts(int lineNum) const;
    ScopePlotWidget *plot() const;

    // ---- recordings (".scope3" saved, ".scope3" and ".scope" opened into the import view)
    // What Save writes: the mode, trigger fields, formula inputs, channels and samples.
    ScopeRecording::Record currentRecording() const;
    // Sample rows held: the length of the longest channel.
    int heldRows() const;
    // Reads, checks and shows the file; false (and nothing changed) when it is refused.
    bool openRecording(const QString &path);
    bool isImportView() const { return m_isImportView; }
    void setWidgetEnableScope(bool enable);

    QString getCurrentSampleModeText() const;
    QString getCurrentSampleTimeText() const;
    static QString formatTimeWithUnit(double value);
    static QString formatFrequencyWithUnit(double value);

signals:
    void sigShowDictionary(uint od, int lineNum, QString strWindowName);
    void sigScopeFileOpen(bool isOpen);

public slots:
    void changeLanguage();
    void dealConnect();
    void dealReceiveData(uint od, QString strData, bool isReadSuccess = true);
    void dealDriverSampleFinish();
    void addOD(uint od, int lineNum, QString strODWindowName);
    // Schedules one refresh of every read-out for the next event-loop pass.
    void updateInfo();
    void updateLabelColor(QColor color, int num);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private slots:
    // ---- channels
    void checkBoxCH_clicked_slot(bool checked);
    void comboBoxScope_OD_currentIndexChanged_slot(int index);
    void comboBoxUnit_currentIndexChanged_slot(int index);
    void showDictionary();
    void checkBoxTag_clicked_slot(bool checked);
    void checkBoxLineVisible_clicked_slot(bool checked);
    void on_pushButtonHelp_clicked();

    // ---- recordings
    void on_pushButtonSave_clicked();
    void on_pushButtonOpenFile_clicked();
    void on_pushButtonCopy_clicked();
    void on_labelSwitch_linkActivated(const QString &link);

    // ---- capture
    void on_pushButtonStart_clicked();
    void on_pushButtonReread_clicked();
    void on_comboBoxSampleMode_currentIndexChanged(int index);
    void startSampling();
    void dealWriteReply(uint od, QString strData, bool isWriteSuccess);

    // ---- trigger settings
    void on_lineEditSampleTime_returnPressed();
    void on_lineEditTrigOffset_returnPressed();
    void on_lineEditSamples_returnPressed();
    void on_pushButtonTriggerEdge_clicked();
    void on_comboBoxComparison_currentIndexChanged(int index);
    void on_checkBoxMask_clicked(bool checked);
    void on_checkBoxTriggerSource_clicked(bool checked);
    void on_checkBoxTriggerSource_stateChanged(int state);
    void on_comboBoxTriggerSource_currentIndexChanged(int index);
    void on_lineEditTrigLevel_returnPressed();
    void on_lineEditMask_returnPressed();
    void on_comboBoxTrigLevelUnit_currentIndexChanged(int index);

    // ---- axes and read-outs
    void updateXGridSpacing();
    void updateYGridSpacing();
    void updateYOffset();
    void onYOffsetInputComplete();
    void on_pushButton_x1_clicked();
    void on_pushButton_x2_clicked();
    void on_pushButton_y1_clicked();
    void on_pushButton_y2_clicked();
    void restoreButton_clicked_slot();
    void restoreAxisRanges();

private:
    struct Channel
    {
        QCheckBox *check = nullptr;
        QComboBox *combo = nullptr;
        QComboBox *unit = nullptr;
        MyColorComboBox *color = nullptr;
        QWidget *yOffsetRow = nullptr;
        QWidget *scaleRow = nullptr;
        QWidget *restoreRow = nullptr;
        QCheckBox *tag = nullptr;
        QCheckBox *lineVisible = nullptr;
        QLineEdit *yOffset = nullptr;
        QLineEdit *ySpacing = nullptr;
        QCheckBox *smallScale = nullptr;
        QLabel *label = nullptr;
        QLabel *labelY1 = nullptr;
        QLabel *labelY2 = nullptr;
        QLabel *labeldY = nullptr;
        QLabel *valueY1 = nullptr;
        QLabel *valueY2 = nullptr;
        QLabel *valuedY = nullptr;
    };

    void initWidgets();
    void initImportView();
    void showRecording(const ScopeRecording::Record &record, const QString &path);
    void showRecordingHeader(const ScopeRecording::Record &record);
    void initConnections();
    void applyChannelColor(MyColorComboBox *combo, const QString &defaultColor, int num);
    void fillObjectCombo(QComboBox *combo, const QList<uint> &ods);
    void loadComboBoxCHUnit(int lineNum);
    // ---- recorder slots (2300h sub 1..6)
    // The value of a slot holding od ((od << 8) | bit length; 0 for none).
    static uint mappingValue(uint od);
    // Channel 1..4's object when checked, else 0.
    QList<uint> checkedChannelODs() const;
    // The object (0: none) each slot is to hold for the channel objects ods (0: off); of two
    // wide objects of one pair, line preferred's.
    static std::array<uint, 6> recorderSlots(const QList<uint> &ods, int preferred);
    // What the slot holds as far as this window knows: its write on the way, else the last
    // value read; false when neither is known.
    bool expectedSlotValue(int sub, uint *value) const;
    bool writeSlot(int sub, uint od);
    // The user changed channel lineNum in mode Driver: its slots are written.
    void writeScope_OD(int lineNum);
    void updateComboBoxScope_OD(uint od, const QString &strData);
    // Channel lineNum shows od, checked; false (nothing changed) when od has no name.
    bool setChannelProperties(int lineNum, uint od);
    // Selects od in combo (added at the end when missing), signals blocked; false (the combo
    // unchanged) for an object without a name: 0 or one the dictionary lacks.
    static bool selectObject(QComboBox *combo, uint od);
    static int senderNumber(QObject *sender);
    bool isComputerMode() const;

    // ---- capture
    bool checkDuplicateChannels();
    // Two wide objects in the pair of lines sharing sub 5 or 6: warned, true when refused.
    bool checkWideChannelPairs();
    // Channel list and row size from the checked channels; false when none is checked.
    bool buildChannelList();
    // Bytes of a recorder row of the channel objects ods (0: off); 0 when none records.
    static int rowBytes(const QList<uint> &ods);
    // Why an upload failed, for the user: fault is the engine's ScopeUploadFault, or
    // ScopeUploadFine when the engine took it whole and its rows were not those asked for.
    static QString uploadFaultText(int fault);
    // Writes the recorder slots that differ from what the checked channels need.
    void syncRecorderMapping();
    void armRecorder();
    void appendLineData(int channel, uint od, const QString &strData);
    // A sample the PC read (strData empty: the read failed) in the row of its round: a round
    // reads the channels in slot order, so a channel not later than the one before begins
    // the next row; a place a round left empty stays a gap.
    void appendRoundSample(int channel, uint od, const QString &strData);
    // No sample in channel's next row: no point drawn, an empty field saved.
    void appendGap(int channel);
    // The text of channel's sample in row as received.
    QString rawText(int channel, int row) const;
    double displayValue(int channel, uint od, const QString &strData) const;
    void clearCustomPlot();
    void setWidgetEnable(bool enable);
    void resetCursorLines();
    void stopCapture();
    void endCapture();
    void keepAxisRanges();
    void applyButtonTexts();
    void setSourceWidgetsEnabled();

    // ---- trigger settings
    void writeControlWord(uint value);
    bool controlWord(uint *value) const;
    // The fields of the drive's recorder settings show its values by MyLineEdit's rule.
    void initDriveFields();
    bool writeCheckedNumber(MyLineEdit *edit, uint od);
    void updateSampleTime(const QString &strData);
    void updateTriggerOffset(const QString &strData);
    void updateSamples(const QString &strData);
    void updateTriggerEdge(const QString &strData);
    void updateTriggerMask(const QString &strData);
    void updateTriggerLevel(const QString &strData);
    void updateTriggerSource(const QString &strData);
    void setEdgeIcon(uint value);
    uint triggerSourceOD() const;

    // ---- read-outs
    void refreshInfo();
    // The plot's axes or cursors moved (samples, or the mouse while idle): the read-outs
    // follow in the next event-loop pass, or with the next drawing while a capture runs.
    void plotMoved();
    void drawCapture();
    void updateXminAndXmax();
    void updateXCursorLineInfo();
    void updateYCursorLineInfo();
    void updateYOffsetLineEdit();
    void updateYAxisSpacingLineEdit();
    void setYCursorLabels(bool y1Shown, bool y2Shown, QLabel *labelY1, QLabel *labelY2, QLabel *labeldY,
                          double y1Value, double y2Value, bool channelOn);
    void toggleCursor(int which, QPushButton *button);
    QCPAxis *valueAxis(int lineNum) const;

    Ui::ScopeWidget *ui;
    Channel m_ch[kChannels];
    QList<uint> m_scopeSettingsList;
    QList<uint> m_triggerODList;
    QList<uint> m_channelODList;
    QList<QWidget *> m_settingWidgets;

    QTimer *m_plotTimer = nullptr;
    QTimer *m_startTimer = nullptr;
    QElapsedTimer m_elapsedTimer;

    // The samples held, kept lean (a recording holds millions): each one's number, and its
    // text as received only where that differs from its number's text
    // (ScopeRecording::sampleText), by row.
    QVector<double> m_rawValues[kChannels];
    QHash<int, QString> m_rawOddTexts[kChannels];
    // The objects of the samples held: the channels of the running or last capture (0: off),
    // as handed to Global, or those of the recording shown.
    QList<uint> m_captureODs;
    // Which channels the samples held belong to (the capture's checked channels, or the
    // recording's channels that are on): what a save names, whatever the panels show now.
    std::array<bool, kChannels> m_recordingOn{};
    // PC sampling: the row of the current round and the channel placed last in it.
    int m_roundRow = -1;
    int m_roundChannel = kChannels;
    // What the recording shown names that the dictionary lacks, written back by a save:
    // formula input values and channel labels, by object.
    QHash<uint, QString> m_recordingInputs;
    QHash<uint, QString> m_recordingLabels;
    // Kept axis ranges: x, then yAxis1..4.
    QCPRange m_keptRanges[kChannels + 1];

    CaptureState m_state = CaptureIdle;
    bool m_isImportView = false;
    // Recorder slots (2300h sub 1..6) written by this window and not yet answered: the
    // value written.
    QHash<uint, uint> m_pendingSlots;
    // 2300h sub 7 was put into poll list A by this window.
    bool m_armPolled = false;
    bool m_infoPending = false;
    bool m_infoOnDraw = false;
    // The drive's recorder was told to record and the write's answer is awaited.
    bool m_awaitingArm = false;
    // The engine has passed on the read of the recorder's buffer: the replies after it are
    // samples of this upload (replies polled before it may reach the window later than the
    // upload began).
    bool m_uploadBegun = false;
    // The user stopped the capture while the upload ran (set for the end it causes).
    bool m_uploadStopped = false;
    // The abort's name when the drive refused the recording's upload (shown at its end).
    QString m_uploadRefusal;
    // The samples held came from the drive's recorder, which held this many rows (-1: the
    // samples are no upload, or the drive's count is not known): what a save declares and
    // what a cut upload is measured against.
    int m_uploadRowsExpected = -1;
    bool m_uploadShown = false;
    bool m_edgeKnown = false;
    bool m_sourceKnown = false;
    double m_samplePeriodUs = kSampleTickUs;
    bool m_pollRunAdded = false;

    static bool s_stoppedByUser;
};
