#include "platform/sys/replace_file.h"

#include <QFile>

#include <cstdio>

namespace platform {

bool replace_file(const QString& from, const QString& to) {
    // rename(2) replaces the target atomically; QFile::rename refuses an existing one.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace platform
