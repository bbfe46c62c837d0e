#pragma once
// MP3 frames in an MP3 file or in the audio tags of an FLV file. Thread: any.
#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace platform {

struct Mp3Frame {
    qint64 offset = 0;    // of the frame's header in the bytes parsed
    int size = 0;         // bytes, header included
    int samples = 0;      // per channel: 1152 (MPEG-1) or 576 (MPEG-2 and 2.5)
    int sample_rate = 0;  // Hz
    int channels = 0;     // 1 or 2
};

// The MPEG-1, 2 and 2.5 layer III frames of an MP3 stream, in order. Leading ID3v2 tags are
// skipped; bytes that are not frames (garbage, an ID3v1 tag, a truncated last frame) are
// skipped, the parser finding the next frame whose successor also starts where it should. An
// information frame of a VBR encoder (Xing, Info, VBRI), which holds no sound, is left out.
std::vector<Mp3Frame> parse_mp3_frames(QByteArrayView bytes);

// Whether the bytes start like an FLV file.
bool is_flv(QByteArrayView bytes);

// The MP3 payloads of an FLV file's audio tags of codec MP3 (codec id 2), concatenated in
// tag order: an MP3 stream for parse_mp3_frames. Empty when the bytes are not FLV or hold no
// such tag; a truncated last tag is left out.
QByteArray mp3_from_flv(QByteArrayView flv);

}  // namespace platform
