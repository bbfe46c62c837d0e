/*
 * Sets QT_MEDIA_BACKEND to gstreamer for this process when it is unset or empty.
 */
#include "platform/media/media_backend.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform {

void prefer_gstreamer_media_backend() {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", QByteArray("gstreamer"));
}

}  // namespace platform
