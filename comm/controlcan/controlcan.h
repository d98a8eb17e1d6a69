#pragma once
// The USB-CAN adapter library as the program calls it: nine calls, three records and
// the result codes the program relies on. Every call takes the adapter type and index
// first. The library behind it is replaceable: the program uses our own stand-in over a
// Qt SerialBus device (serialbuscontrolcan.h); unit tests install a fake.
#include <QMetaType>
#include <QtGlobal>
#include <cstddef>

// Channel set-up, 16 bytes, given to initChannel().
struct VCI_INIT_CONFIG
{
    quint32 accCode = 0;  // 0: acceptance code
    quint32 accMask = 0;  // 4: acceptance mask
    quint32 reserved = 0; // 8
    quint8 filter = 0;    // 12
    quint8 timing0 = 0;   // 13: bit timing register 0
    quint8 timing1 = 0;   // 14: bit timing register 1
    quint8 mode = 0;      // 15
};

// One CAN frame, 24 bytes.
struct VCI_CAN_OBJ
{
    quint32 id = 0;          // 0: identifier
    quint32 timeStamp = 0;   // 4: in 0.1 ms
    quint8 timeFlag = 0;     // 8: 1 = time stamp valid
    quint8 sendType = 0;     // 9
    quint8 remoteFlag = 0;   // 10: 1 = remote frame
    quint8 externFlag = 0;   // 11: 1 = 29-bit identifier
    quint8 dataLen = 0;      // 12: 0 to 8
    quint8 data[8] = {};     // 13
    quint8 reserved[3] = {}; // 21
};

// Adapter information, 80 bytes. The program reads the four fields named; the other
// bytes are adapter data it carries without reading.
struct VCI_BOARD_INFO
{
    quint16 hardwareVersion = 0;  // 0
    quint8 adapterData1[4] = {};  // 2
    quint16 libraryVersion = 0;   // 6: interface library version
    quint16 interruptNumber = 0;  // 8
    quint8 canChannels = 0;       // 10
    quint8 adapterData2[69] = {}; // 11
};

static_assert(sizeof(VCI_INIT_CONFIG) == 16, "VCI_INIT_CONFIG is 16 bytes");
static_assert(offsetof(VCI_INIT_CONFIG, filter) == 12 && offsetof(VCI_INIT_CONFIG, mode) == 15, "VCI_INIT_CONFIG layout");
static_assert(sizeof(VCI_CAN_OBJ) == 24, "VCI_CAN_OBJ is 24 bytes");
static_assert(offsetof(VCI_CAN_OBJ, dataLen) == 12 && offsetof(VCI_CAN_OBJ, data) == 13, "VCI_CAN_OBJ layout");
static_assert(sizeof(VCI_BOARD_INFO) == 80, "VCI_BOARD_INFO is 80 bytes");
static_assert(offsetof(VCI_BOARD_INFO, libraryVersion) == 6 && offsetof(VCI_BOARD_INFO, canChannels) == 10,
              "VCI_BOARD_INFO layout");

Q_DECLARE_METATYPE(VCI_BOARD_INFO)
Q_DECLARE_METATYPE(VCI_CAN_OBJ *)

class ControlCanLibrary
{
public:
    // Results: 1 done (a count for transmit and receive), 0 failed, kError for a call on
    // an adapter that is not open or with an argument out of range.
    static constexpr quint32 kOk = 1;
    static constexpr quint32 kFailed = 0;
    static constexpr quint32 kError = 0xFFFFFFFFu;

    virtual ~ControlCanLibrary() = default;

    virtual quint32 openDevice(quint32 devType, quint32 devIndex, quint32 reserved) = 0;
    virtual quint32 closeDevice(quint32 devType, quint32 devIndex) = 0;
    virtual quint32 initChannel(quint32 devType, quint32 devIndex, quint32 channel, const VCI_INIT_CONFIG *config) = 0;
    virtual quint32 readBoardInfo(quint32 devType, quint32 devIndex, VCI_BOARD_INFO *info) = 0;
    virtual quint32 clearBuffer(quint32 devType, quint32 devIndex, quint32 channel) = 0;
    virtual quint32 startChannel(quint32 devType, quint32 devIndex, quint32 channel) = 0;
    virtual quint32 resetChannel(quint32 devType, quint32 devIndex, quint32 channel) = 0;
    // Sends count frames; the result is the number sent.
    virtual quint32 transmit(quint32 devType, quint32 devIndex, quint32 channel, const VCI_CAN_OBJ *frames,
                             quint32 count) = 0;
    // Places up to capacity received frames into frames, waiting at most waitMs for the
    // first one; the result is their number (0 = none).
    virtual quint32 receive(quint32 devType, quint32 devIndex, quint32 channel, VCI_CAN_OBJ *frames,
                            quint32 capacity, int waitMs) = 0;

    // The library the adapter calls: the stand-in unless a test installed another.
    static ControlCanLibrary *current();
    // Installs library (not owned); nullptr restores the stand-in.
    static void setCurrent(ControlCanLibrary *library);
};
