#pragma once
// The draft file "*.cg": unfinished work kept between runs, in the layout the program has
// always written, so that drafts from earlier versions open here and ours open there:
//
//   frames part | index | ["(&^%##)" records "*&(!%" (picture "^&%$")*]
//
// The frames part is a byte-for-byte copy of the working frame file (pictures each followed by
// "#!%^&$!*", in storage order), empty when there are no frames. The index lists the frames in
// list order: offset, length and delay as signed 32-bit little-endian integers and the key's
// text, each followed by "@*$"; without frames the index is "#!%^&$!*" alone. The records are
// GBK text, one per shape: kind|points|rect|picno|text|style= ; the pictures are BMP files.
//
// Nothing in the layout escapes its markers, so the reader goes by structure, never by
// splitting: the index is read by position (binary integers may hold any byte), the frames
// part ends at the last separator behind which a well-formed index (and shape part) follows,
// each record is read by its known fields (a text may hold "|", "=" or a marker; GBK trail
// bytes may be "|"), and each picture by the size its BMP header gives. The writer keeps the
// markers out of the pictures it stores (see hide_draft_markers), so that readers that do
// split still read our drafts.
//
// The reader checks the whole draft and returns a description of it; the frames part is never
// read whole: only the 8 bytes behind each indexed picture are looked at, and the pictures are
// read one at a time later, by offset. Nothing here touches the program's state.
// Thread: any (no shared state).
#include <QByteArray>
#include <QByteArrayView>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

class QIODevice;

namespace frames {

inline constexpr std::string_view DRAFT_FRAME_SEPARATOR = "#!%^&$!*";
inline constexpr std::string_view DRAFT_FIELD_SEPARATOR = "@*$";
inline constexpr std::string_view DRAFT_SHAPES_MARKER = "(&^%##)";
inline constexpr std::string_view SHAPE_PICTURES_MARKER = "*&(!%";
inline constexpr std::string_view SHAPE_PICTURE_SEPARATOR = "^&%$";

// The largest offset or length the index's signed 32-bit fields hold.
inline constexpr std::int64_t DRAFT_MAX_FIELD = 0x7FFFFFFF;

// The frames part goes into a draft and back out of it in pieces of this size.
inline constexpr std::int64_t DRAFT_COPY_CHUNK = std::int64_t{4} << 20;

// One frame of the index: where its picture lies in the frames part.
struct DraftFrame {
    std::int64_t offset = 0;
    std::int64_t length = 0;
    int delay_ms = 0;
    QByteArray key;  // as stored (GBK text)
    bool operator==(const DraftFrame&) const = default;
};

// One shape record, its fields as the record holds them.
struct DraftShape {
    QString kind;
    std::vector<QPoint> points;  // empty when the record has none
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int picno = 0;  // 1-based number among the pictures for a picture shape, else 0
    QString text;
    // The nine style integers in their order: draw unit, pen type, draw mode, pen width, pen
    // colour, brush type, brush colour, text colour, text background. Stored as signed 32-bit
    // decimals (0xFF000000 is written -16777216); read back to the same bit pattern.
    std::array<std::int32_t, 9> style{};
    int font_angle = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
    int font_size = 9;
    QString face;
    bool operator==(const DraftShape&) const = default;
};

// Everything a draft holds but the frame pictures themselves.
struct DraftContents {
    // Bytes of the frames part (0: the draft has no frames). The pictures are read from the
    // draft by offset (read_draft_picture).
    std::int64_t frames_length = 0;
    std::vector<DraftFrame> frames;  // list order
    bool has_shapes = false;         // the shape part is there (even with no record)
    std::vector<DraftShape> shapes;
    std::vector<QByteArray> pictures;  // the BMP files of the picture shapes, by picno - 1
};

// Why a file is not a draft that can be opened.
enum class DraftFault {
    none,
    unreadable,      // the file could not be read
    no_separator,    // no "#!%^&$!*" anywhere: not a draft
    damaged_index,   // no separator is followed by a well-formed index
    damaged_shapes,  // the records are cut short or malformed
    damaged_pictures,  // a picture is cut short, malformed, or missing for its shape
};

// Reads and checks a whole draft from a readable, seekable device. nullopt on any fault (set
// when asked for); the device's position is left anywhere.
std::optional<DraftContents> read_draft(QIODevice& file, DraftFault* fault = nullptr);

// Picture bytes of an indexed frame, read from the draft by offset into picture (whose memory
// is reused from one frame to the next); false when the read fails or comes out short.
bool read_draft_picture(QIODevice& file, const DraftFrame& frame, QByteArray& picture);

// One index entry; offset and length must fit DRAFT_MAX_FIELD (the caller checks).
QByteArray draft_index_entry(std::int64_t offset, std::int64_t length, int delay_ms,
                             QByteArrayView key);

// One shape record as GBK text, "=" at its end.
QByteArray draft_shape_record(const DraftShape& shape);

// The shape part behind DRAFT_SHAPES_MARKER: the records, the pictures marker, and every
// picture followed by its separator. Each picture has hide_draft_markers applied first.
QByteArray draft_shape_part(const std::vector<DraftShape>& shapes, std::vector<QByteArray> pictures);

// Changes the least significant bit of one pixel byte per occurrence of any draft marker in a
// BMP file (what it would form with the separators around it included), until none is left.
// The pixels change by at most one step of one channel in each place. Occurrences that lie in
// the header alone cannot be changed and stay; returns how many remain (0 normally).
int hide_draft_markers(QByteArray& bmp);

}  // namespace frames
