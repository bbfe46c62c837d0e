// Fuzzes the update service's reply: any bytes must give no update or one whose version is newer
// than the own one and whose fetched names are all plain file names that stay in the program
// folder.
#include "app/update_reply.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString own = QString::fromLatin1(app::own_version);
    const std::optional<app::UpdateReply> reply = app::offered_update(input, own);
    if (!reply) return 0;
    const std::optional<int> order = app::compare_versions(reply->version, own);
    if (!order || *order <= 0) std::abort();
    for (const QString& name : app::files_to_fetch(reply->files)) {
        if (!app::is_plain_update_name(name) || name.contains(u'/') || name == u"." || name == u"..")
            std::abort();
    }
    (void)app::notes_with_line_breaks(reply->notes);
    return 0;
}
