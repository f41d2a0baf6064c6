#include "framework/recent_folders.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStorageInfo>
#include <QString>
#include <algorithm>
#include <array>

namespace velmora {

namespace {

constexpr char k_organization[] = "Velmora";
constexpr char k_application[] = "velmora";
constexpr char k_folder_group[] = "dialog_folders/";

QString to_qt(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QSettings user_settings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QString::fromLatin1(k_organization),
                     QString::fromLatin1(k_application));
}

QString folder_key(std::string_view kind) {
    return QString::fromLatin1(k_folder_group) + to_qt(kind);
}

// The kernel's pseudo file systems, by the type statfs reports. devtmpfs reports tmpfs's type, which
// the temporary folder and /dev/shm share, so it is told by its name in the mount table instead.
using FileSystemType = decltype(static_cast<struct statfs*>(nullptr)->f_type);
constexpr std::array<FileSystemType, 16> k_pseudo_file_system_types = {
    PROC_SUPER_MAGIC, SYSFS_MAGIC,      DEVPTS_SUPER_MAGIC, DEBUGFS_MAGIC,
    TRACEFS_MAGIC,    SECURITYFS_MAGIC, CGROUP_SUPER_MAGIC, CGROUP2_SUPER_MAGIC,
    PSTOREFS_MAGIC,   BPF_FS_MAGIC,     EFIVARFS_MAGIC,     SELINUX_MAGIC,
    SMACK_MAGIC,      BINFMTFS_MAGIC,   NSFS_MAGIC,         HUGETLBFS_MAGIC,
};
constexpr char k_device_file_system[] = "devtmpfs";

bool on_pseudo_file_system(const std::string& path) {
    struct statfs about {};
    if (::statfs(path.c_str(), &about) != 0) {
        return true;  // a folder the kernel tells nothing of is no place to start in
    }
    if (std::find(k_pseudo_file_system_types.begin(), k_pseudo_file_system_types.end(), about.f_type) !=
        k_pseudo_file_system_types.end()) {
        return true;
    }
    return QStorageInfo(QString::fromStdString(path)).fileSystemType() == QLatin1String(k_device_file_system);
}

// Set by the view on the UI thread, read by the dialogs there.
std::string& input_image() {
    static std::string path;
    return path;
}

}  // namespace

bool is_usable_folder(std::string_view path) {
    if (path.empty()) {
        return false;
    }
    const std::string folder(path);
    return QFileInfo(to_qt(path)).isDir() && ::access(folder.c_str(), R_OK | X_OK) == 0 &&
           !on_pseudo_file_system(folder);
}

std::string choose_start_folder(std::string_view last_used, std::string_view input_image,
                                std::string_view home) {
    if (is_usable_folder(last_used)) {
        return std::string(last_used);
    }
    if (!input_image.empty()) {
        const std::string beside = QFileInfo(to_qt(input_image)).absolutePath().toStdString();
        if (is_usable_folder(beside)) {
            return beside;
        }
    }
    return std::string(home);
}

std::string start_folder(std::string_view kind) {
    return choose_start_folder(remembered_folder(kind), input_image(), QDir::homePath().toStdString());
}

void remember_folder(std::string_view kind, std::string_view chosen) {
    if (kind.empty() || chosen.empty()) {
        return;
    }
    // The folder the chosen name lies in, even for a file not yet made (a save).
    const QString folder = QFileInfo(to_qt(chosen)).absolutePath();
    if (!is_usable_folder(folder.toStdString())) {
        return;
    }
    QSettings settings = user_settings();
    settings.setValue(folder_key(kind), folder);
}

std::string remembered_folder(std::string_view kind) {
    return user_settings().value(folder_key(kind)).toString().toStdString();
}

void set_input_image(std::string_view path) {
    input_image() = std::string(path);
}

}  // namespace velmora
