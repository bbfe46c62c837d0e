#pragma once
// The desktop's special folders and the computer's volumes, as a file chooser shows them.
// Thread: the UI thread (Qt's standard paths and storage info).
#include <QString>
#include <QStringList>

namespace platform {

// The user's documents and desktop folders (the XDG folders), without a trailing "/".
QString documents_folder();
QString desktop_folder();
// The folder the user shares (XDG_PUBLICSHARE_DIR of user-dirs.dirs; $HOME/Public without one).
QString public_share_folder();
// The root paths of the mounted volumes that can be read, "/" first, without pseudo file
// systems (proc, sysfs and the like).
QStringList mounted_volumes();
// The local files the desktop lists as recently used (recently-used.xbel), newest first, that
// still exist. Read only.
QStringList recently_used_files();

}  // namespace platform
