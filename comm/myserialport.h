#pragma once
#include <QSerialPort>
#include <QStringList>

// The program's serial port. The serial engine owns the one instance on its own thread
// and opens, configures and closes it there (RS232Protocol::open/close); other threads
// never touch it directly.
class MySerialPort : public QSerialPort
{
    Q_OBJECT
public:
    using QSerialPort::QSerialPort;

    // Environment variable naming extra ports (paths, separated by ':' or ','), for
    // links the system does not enumerate, such as a pseudo-terminal.
    static constexpr const char *kExtraPortsVariable = "VT_EXTRA_SERIAL_PORTS";

    // Names of the serial ports present: the system's list plus the extra ports that
    // exist, without duplicates, sorted naturally.
    static QStringList availablePortNames();
    // The paths named by kExtraPortsVariable (separated by ':' or ','), present or not.
    static QStringList extraPortPaths();
    // Sorts by the text before the trailing number, then by that number (ttyUSB2 before
    // ttyUSB10, COM3 before COM10); names that compare equal keep their order.
    static void sortPortNames(QStringList &names);
};
