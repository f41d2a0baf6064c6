// The icons and type texts of a file dialog's list, told from a file's name and kind alone.
//
// Qt's own provider asks the MIME database, which reads a file's first bytes when its name does not
// settle its type: on /proc/kmsg that read waits for the kernel's next message, on a FIFO for a writer,
// and the dialog's model waits with it when it closes, so the window hangs. Callers may rely on:
// - neither `icon` nor `type` opens any file: they use the name, and what stat tells (folder, drive);
// - a folder shows the folder icon and Qt's "Folder" text, a root the drive's, any other entry the
//   file icon and the type its name's extension gives ("unknown" when none does);
// - both are safe from the dialog's gatherer thread, as Qt calls them.
#pragma once

#include <QFileIconProvider>

namespace velmora {

class NameOnlyIconProvider final : public QFileIconProvider {
public:
    using QFileIconProvider::icon;  // the icon of a kind stays Qt's
    QIcon icon(const QFileInfo& info) const override;
    QString type(const QFileInfo& info) const override;
};

}  // namespace velmora
