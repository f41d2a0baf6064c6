#include "framework/name_only_icon_provider.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>

namespace velmora {

QIcon NameOnlyIconProvider::icon(const QFileInfo& info) const {
    if (info.isRoot()) {
        return icon(Drive);
    }
    return icon(info.isDir() ? Folder : File);
}

QString NameOnlyIconProvider::type(const QFileInfo& info) const {
    if (info.isDir()) {
        // Qt's text for a folder or a drive comes from stat alone.
        return QFileIconProvider::type(info);
    }
    const QMimeType by_name = QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    return by_name.comment().isEmpty() ? by_name.name() : by_name.comment();
}

}  // namespace velmora
