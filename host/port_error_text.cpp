#include "host/port_error_text.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <vector>

namespace velmora {

namespace {

// Room for a group's entry with its members; a group too large for it is simply not named.
constexpr std::size_t k_group_buffer_size = 16 * 1024;

}  // namespace

DeviceAccess device_access(const QString& location) {
    DeviceAccess access;
    const QByteArray path = QFile::encodeName(location);
    struct stat status {};
    // Root opens whatever the permissions say; the effective ids are the ones open() is checked with.
    if (::geteuid() == 0 || ::stat(path.constData(), &status) != 0 ||
        ::faccessat(AT_FDCWD, path.constData(), R_OK | W_OK, AT_EACCESS) == 0 || errno != EACCES) {
        return access;
    }
    access.denied = true;
    if ((status.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP)) {
        return access;  // joining its group would not help
    }
    std::vector<char> buffer(k_group_buffer_size);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(status.st_gid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        access.group = QString::fromLocal8Bit(found->gr_name);
    }
    return access;
}

QString port_error_text(const QString& port_name, QSerialPort::SerialPortError error, const QString& reason,
                        const DeviceAccess& access) {
    if (port_name.isEmpty()) {
        return QStringLiteral("Cannot open the serial port: no port was chosen");
    }
    QString text = QStringLiteral("Cannot open serial port %1: %2").arg(port_name, reason);
    if (error != QSerialPort::PermissionError) {
        return text;
    }
    if (!access.denied) {
        // The permissions let this process in: the port is locked or held by another program.
        return text + QStringLiteral(" (is another program using it?)");
    }
    if (!access.group.isEmpty()) {
        // On Debian-like systems serial devices belong to the group dialout.
        text += QStringLiteral(
                    " (your user is not in the group %1, which may use it; add it with: sudo usermod "
                    "-aG %1 $USER, then log in again)")
                    .arg(access.group);
    }
    return text;
}

QString port_lost_text(const QString& port_name, bool device_exists, QSerialPort::SerialPortError error,
                       const QString& reason) {
    // The system's words for a device that went away name whatever call failed on it last ("Unknown
    // error", "Inappropriate ioctl for device"); that the device is gone says what happened.
    if (!device_exists || error == QSerialPort::ResourceError) {
        return QStringLiteral(
                   "Serial port %1 closed: the device is gone (adapter pulled out, or the line "
                   "closed at its other end)")
            .arg(port_name);
    }
    return QStringLiteral("Serial port %1 closed: %2").arg(port_name, reason);
}

}  // namespace velmora
