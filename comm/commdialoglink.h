#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class QObject;

// Everything the connection dialog asks of the links, in one place: the serial port
// through the serial engine, the two CAN adapters, and the download dialogues' state.
// All calls come from the GUI thread; opening and closing wait for the link's thread.
namespace CommLink {

// ---- receive paths and port watcher -------------------------------------------------------
// Wires the receive paths of every link to its engine (made once, before any link opens).
void connectReceivePaths();
// The global port watcher (emits plugSig()); nullptr when there is none.
QObject *portWatcher();

// ---- serial (RS232 and RS485) ----------------------------------------------------------------
QStringList serialPortNames();
bool serialIsOpen();
// The name of the open port; empty when the port is closed.
QString serialOpenPortName();
// Opens the port for reading and writing (8N1, no flow control); on failure error says why.
bool serialOpen(const QString &portName, int baudRate, QString *error);
// Closes the port; frames still waiting for their turn are dropped.
void serialClose();

// ---- PEAK adapter ----------------------------------------------------------------------------
QStringList peakScan();
bool peakIsOpen();
// On failure error says why (one line for the user).
bool peakOpen(const QString &interfaceName, int bitrate, QString *error = nullptr);
void peakClose();

// ---- ControlCAN adapter -----------------------------------------------------------------------
bool controlCanRunning();
// On failure error says why (one line for the user).
bool controlCanOpen(int deviceType, int deviceIndex, int kbit, int channel, QString *error = nullptr);
void controlCanClose();
void controlCanStop();

// ---- engines ------------------------------------------------------------------------------------
// Empties the receive buffers of the engine serving connectionType, on its own thread.
void resetEngineBuffers(int connectionType);
// One request through the engine serving connectionType.
void sendRequest(int connectionType, uint od, quint8 cmd, quint32 data);

// ---- firmware download ----------------------------------------------------------------------------
// True when the user's Download press armed a download for the family of connectionType
// that waits for the link to open (the stage the press sets, an image in the engine).
bool downloadPending(int connectionType);
// Ends whatever download is armed as a Stop does (disarmed, watchdog and download clocks
// stopped); the caller starts reading.
void abandonDownload();
// Restarts the RS232 text bootloader dialogue on a link that has just opened.
void resumeRS232Download();

} // namespace CommLink
