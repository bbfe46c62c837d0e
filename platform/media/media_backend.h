#pragma once
// The multimedia back end. Thread: call from main() before any multimedia object exists.
namespace platform {

// Makes Qt Multimedia use GStreamer unless QT_MEDIA_BACKEND already names a back end: the
// ffmpeg back end crashes when there is no audio device. Takes effect only before the first
// multimedia object (player, audio source, device list) is created.
void prefer_gstreamer_media_backend();

}  // namespace platform
