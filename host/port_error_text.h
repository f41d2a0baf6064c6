// The words the host uses when a serial port cannot be opened or is lost.
//
// Callers may rely on: the text names the port and gives Qt's reason. A permission error says what
// would help, and only what would: when the device's permissions keep this user out and its group
// may use it, how to join that group (`dialout` on Debian-like systems); when they do not (root, or a
// user who may use the device), that another program holds the port. A port lost while open is said
// to have closed, and a device that went away (an adapter pulled out, a line closed at its other end)
// is said to be gone, rather than the system's words for what failed on it then ("Inappropriate ioctl
// for device").
#pragma once

#include <QSerialPort>
#include <QString>

namespace velmora {

// Who may open a device, as far as its permissions go.
struct DeviceAccess {
    bool denied = false;  // its permissions keep this process out (never for root)
    QString group;        // when denied: the device's group, if that group may read and write it
};

// The device at `location` as this process finds it now; not denied when it cannot be examined.
DeviceAccess device_access(const QString& location);

QString port_error_text(const QString& port_name, QSerialPort::SerialPortError error, const QString& reason,
                        const DeviceAccess& access = {});
// `device_exists`: whether the port's device is still there once the error came.
QString port_lost_text(const QString& port_name, bool device_exists, QSerialPort::SerialPortError error,
                       const QString& reason);

}  // namespace velmora
