#pragma once
// The self-playing file: the player program's executable image with the animation behind it.
//
//   image | M | packed frame data | M | settings text | M | [kind + sound | M] | padding
//
// M is EXE_MARKER. The packed block is PACKED_MAGIC, the uncompressed length (u32, little
// endian) and one zlib stream of the frame data: every picture followed by the frame separator,
// then the delay list "d1|d2|...|dN|". The settings text is GBK: width "," height ";" colour
// ";" title. The sound piece is "MP3" or "WAV" and the whole sound file.
//
// The reader does not trust a chance marker: it finds the end of the packed block from the
// zlib stream itself and takes the sound as everything up to the marker in front of the
// padding, so marker bytes inside compressed data or inside a sound do not break a file. The
// writer keeps the marker out of the settings text. The player's image never holds the marker
// (the build checks it), which is how the reader finds where the image ends.
//
// The writer and the reader are used by both programs. Thread: any (no shared state).
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class QIODevice;

namespace platform {

// The 6 marker bytes "$#@*&$". Joined at run time from two halves so that the programs
// themselves never hold them in one piece.
const QByteArray& exe_marker();
inline constexpr qsizetype EXE_MARKER_LENGTH = 6;

// First field of the packed block (bytes 0D 0F 3E 03).
inline constexpr std::uint32_t PACKED_MAGIC = 0x033E0F0Du;
// Magic and length in front of the zlib stream.
inline constexpr qsizetype PACKED_HEADER_LENGTH = 8;
// The largest frame data the packed block's 32-bit length can describe.
inline constexpr std::uint64_t EXE_MAX_FRAME_DATA = 0xFFFFFFFFu;

// What closes every file: "PADDINGXXPADDING" 82 times, then "PADDINGXXPAD" (1,324 bytes).
inline constexpr qsizetype EXE_PADDING_LENGTH = 1324;
const QByteArray& exe_padding();

// The separator behind every picture of the frame data ("#!%^&$!*").
inline constexpr char EXE_FRAME_SEPARATOR[] = "#!%^&$!*";
inline constexpr qsizetype EXE_FRAME_SEPARATOR_LENGTH = 8;

// The sound tags.
inline constexpr char EXE_SOUND_MP3[] = "MP3";
inline constexpr char EXE_SOUND_WAV[] = "WAV";

// Whether bytes begin like a picture that the reader takes as a frame: BMP, PNG, JPEG, GIF or
// TIFF. Any other part of the frame data but an empty picture ends the reading.
bool starts_like_exe_picture(QByteArrayView bytes);

// Everything behind the player's image, as the writer takes it.
struct ContainerContents {
    QByteArray frame_data;     // uncompressed: pictures with separators, then the delay list
    QByteArray settings_text;  // GBK
    QByteArray sound_kind;     // "MP3", "WAV", or empty for no sound
    QByteArray sound;          // the whole sound file
};

// Removes every EXE_MARKER from text, also one that text would form with a marker written
// right behind it, so that text can stand between two markers.
QByteArray strip_exe_marker(QByteArray text);

// The settings text: width "," height ";" colour ";" title, in GBK, with the marker taken out
// of the title.
QByteArray exe_settings_text(int width, int height, std::uint32_t colour, const QString& title);

// Writes a container into a device, streaming the frame data through the compressor piece by
// piece so that it is never held whole. Usage: begin, add_frame_data as often as needed, then
// finish. Any failure (a failed write, more or fewer frame bytes than announced, calls out of
// order) makes every later call return false; error() says why.
class ContainerWriter {
public:
    explicit ContainerWriter(QIODevice& out);
    ~ContainerWriter();
    ContainerWriter(const ContainerWriter&) = delete;
    ContainerWriter& operator=(const ContainerWriter&) = delete;

    // Writes the image, the marker and the packed block's header. frame_data_length is the
    // exact number of bytes the add_frame_data calls will bring; above EXE_MAX_FRAME_DATA it is
    // refused. length_at_finish instead has the length written by finish, once it is known
    // (the device must then be seekable); more than EXE_MAX_FRAME_DATA bytes still fail.
    static constexpr std::uint64_t length_at_finish = ~std::uint64_t{0};
    bool begin(QByteArrayView player_image, std::uint64_t frame_data_length);
    bool add_frame_data(QByteArrayView bytes);
    // Ends the zlib stream and writes the rest of the file. The settings text is cleared of
    // markers; an empty sound_kind means no sound piece.
    bool finish(QByteArrayView settings_text, QByteArrayView sound_kind, QByteArrayView sound);

    QString error() const { return error_; }

private:
    bool fail(const QString& why);
    bool write(QByteArrayView bytes);
    bool deflate_some(QByteArrayView bytes, bool last);

    struct Stream;
    QIODevice& out_;
    Stream* stream_ = nullptr;
    enum class State { idle, packing, done, failed } state_ = State::idle;
    std::uint64_t expected_ = 0;
    std::uint64_t received_ = 0;
    bool patch_length_ = false;
    qint64 header_at_ = 0;
    QString error_;
};

// Writes a whole container from contents held in memory.
bool write_container(QIODevice& out, QByteArrayView player_image, const ContainerContents& contents,
                     QString* error = nullptr);
// The same into a byte set; empty when the frame data is too long.
QByteArray build_container(QByteArrayView player_image, const ContainerContents& contents);

// Why a file could not be read.
enum class ContainerFault {
    none,
    no_container,      // no animation behind the image (fewer than two markers)
    damaged_frames,    // packed block missing, damaged, of a wrong length, or without frames
    damaged_settings,  // settings text missing or unusable
};

// One frame: where its picture lies in the frame data, and its delay as stored.
struct ContainerFrame {
    qsizetype offset = 0;
    qsizetype length = 0;
    int delay_ms = 0;
};

struct ParsedContainer {
    ContainerContents contents;  // frame_data inflated; settings_text and sound as stored
    std::vector<ContainerFrame> frames;
    int width = 0;                 // from the settings text
    int height = 0;
    std::uint32_t colour = 0;      // 0x00BBGGRR
    std::optional<QString> title;  // the third settings item; none with fewer than 3 items

    // The picture of frame index (0-based), a view into contents.frame_data.
    QByteArrayView picture(std::size_t index) const;
};

// Reads a container from a whole file (the player's own). The first marker in the file ends
// the image. The stored uncompressed length must be what the stream inflates to, and may be at
// most 1032 times the bytes behind it (zlib's largest ratio), so a damaged length never makes
// a huge allocation. The frame data is split while it is inflated, and the reading stops at
// the first part that cannot be frame data, so memory holds no more than the frames really
// there: every picture begins like a BMP, PNG, JPEG, GIF or TIFF (or is empty) and runs no
// longer than a 32-bit BMP of kMaxPicturePixels; what follows the last picture is the delay
// list, numbers closed by "|", no more of them than there are pictures. The delays are the
// delay list's items; an empty list, a first settings item without ",", fewer than 2 settings
// items or a board side outside 0..16384 or of more than kMaxPicturePixels in all count as
// damage too.
// On failure: nullopt, with the fault and a short description when asked for.
std::optional<ParsedContainer> parse_container(QByteArrayView whole_file, QString* error = nullptr,
                                               ContainerFault* fault = nullptr);

}  // namespace platform
