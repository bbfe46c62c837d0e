#include "frames/drafts/draft_file.h"

#include "platform/text/gbk.h"

#include <QIODevice>

#include <algorithm>
#include <limits>

namespace frames {

namespace {

QByteArrayView view_of(std::string_view text) {
    return QByteArrayView(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr qsizetype separator_length = static_cast<qsizetype>(DRAFT_FRAME_SEPARATOR.size());
constexpr qsizetype field_length = static_cast<qsizetype>(DRAFT_FIELD_SEPARATOR.size());
// Integers and separators of one index entry in front of its key.
constexpr qsizetype entry_head = 3 * (4 + field_length);
// Keys are digests of a few dozen characters; a longer "key" means we are not in an index.
constexpr qsizetype max_key_length = 1024;
// The file is searched backwards for separators in pieces of this size.
constexpr qint64 scan_chunk = qint64{1} << 20;
// The forward reader's window over the index.
constexpr qint64 window_length = qint64{64} << 10;
// The shape part is held in memory (its pictures become shapes); one beyond what a byte set
// holds cannot be a draft.
constexpr qint64 max_shape_part = qint64{0x7FFFFFFF} - 64;

// GBK's two logical values.
const QByteArray gbk_true = platform::to_gbk(QStringLiteral("真"));
const QByteArray gbk_false = platform::to_gbk(QStringLiteral("假"));

void put_i32(QByteArray& out, std::int64_t value) {
    const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

std::int32_t get_i32(const char* at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
    return static_cast<std::int32_t>(value);
}

std::uint32_t get_u32(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint32_t>(get_i32(bytes.data() + at));
}

std::uint16_t get_u16(QByteArrayView bytes, qsizetype at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// Exact reads at a position of the device.
class Source {
public:
    explicit Source(QIODevice& device) : device_(device), size_(device.size()) {}
    qint64 size() const { return size_; }
    bool failed() const { return failed_; }

    // Into out, whose memory is reused; out holds nothing useful after a failure.
    bool read(qint64 at, qint64 length, QByteArray& out) {
        if (at < 0 || length < 0 || at > size_ || length > size_ - at) return false;
        if (!device_.seek(at)) return fail();
        out.resize(static_cast<qsizetype>(length));
        qint64 done = 0;
        while (done < length) {
            const qint64 got = device_.read(out.data() + done, length - done);
            if (got <= 0) return fail();
            done += got;
        }
        return true;
    }

    // A view of length bytes at `at` through a window read ahead; empty when they lie beyond
    // the end (or the read failed). Valid until the next call.
    std::optional<QByteArrayView> peek(qint64 at, qint64 length) {
        if (at < 0 || length < 0 || at > size_ || length > size_ - at) return std::nullopt;
        if (at < window_start_ || at + length > window_start_ + window_.size()) {
            const qint64 want = std::min(std::max(length, window_length), size_ - at);
            if (!read(at, want, window_)) {
                window_start_ = -1;
                window_.clear();
                return std::nullopt;
            }
            window_start_ = at;
        }
        return QByteArrayView(window_).sliced(static_cast<qsizetype>(at - window_start_),
                                              static_cast<qsizetype>(length));
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    QIODevice& device_;
    qint64 size_;
    bool failed_ = false;
    QByteArray window_;
    qint64 window_start_ = -1;
};

// The position of c at or after from, stepping over GBK's double-byte characters, whose trail
// byte may equal c; -1 when there is none.
qsizetype find_gbk(QByteArrayView text, qsizetype from, char c) {
    qsizetype i = from;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == static_cast<unsigned char>(c)) return i;
        if (b >= 0x81 && b <= 0xFE && i + 1 < text.size()) {
            const auto trail = static_cast<unsigned char>(text[i + 1]);
            if (trail >= 0x40 && trail <= 0xFE && trail != 0x7F) {
                i += 2;
                continue;
            }
        }
        ++i;
    }
    return -1;
}

// A decimal integer: an optional "-" and 1 to 10 digits, within -2^31 .. 2^32 - 1 (colours are
// stored either way).
std::optional<std::int64_t> parse_number(QByteArrayView text) {
    qsizetype i = 0;
    const bool negative = !text.isEmpty() && text[0] == '-';
    if (negative) ++i;
    if (i == text.size() || text.size() - i > 10) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return value;
}

std::optional<int> parse_int(QByteArrayView text) {
    const auto value = parse_number(text);
    if (!value || *value > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*value);
}

// Integers each followed by ",", as the points field holds them.
std::optional<std::vector<std::int64_t>> parse_terminated_list(QByteArrayView text) {
    std::vector<std::int64_t> values;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype comma = text.indexOf(',', start);
        if (comma < 0) return std::nullopt;
        const auto value = parse_int(text.sliced(start, comma - start));
        if (!value) return std::nullopt;
        values.push_back(*value);
        start = comma + 1;
    }
    return values;
}

// Reads the style from `at`: ten integers, four logical values and the font size, each followed
// by ",", then the face up to "=" (a face holding "|" only when bar_in_face). The position of
// that "=", or -1.
qsizetype parse_style(QByteArrayView text, qsizetype at, DraftShape& shape, bool bar_in_face) {
    qsizetype pos = at;
    auto next_item = [&](qsizetype& end) {
        end = text.indexOf(',', pos);
        return end >= 0;
    };
    qsizetype end = 0;
    for (int i = 0; i < 10; ++i) {
        if (!next_item(end)) return -1;
        const auto value = parse_number(text.sliced(pos, end - pos));
        if (!value) return -1;
        if (i < 9) {
            shape.style[static_cast<std::size_t>(i)] =
                static_cast<std::int32_t>(static_cast<std::uint32_t>(*value));
        } else {
            if (*value > std::numeric_limits<int>::max()) return -1;
            shape.font_angle = static_cast<int>(*value);
        }
        pos = end + 1;
    }
    bool* flags[4] = {&shape.bold, &shape.italic, &shape.underline, &shape.strike_out};
    for (bool* flag : flags) {
        const QByteArrayView rest = text.sliced(pos);
        if (rest.size() < 3 || rest[2] != ',') return -1;
        const QByteArrayView word = rest.first(2);
        if (word == gbk_true) {
            *flag = true;
        } else if (word == gbk_false) {
            *flag = false;
        } else {
            return -1;
        }
        pos += 3;
    }
    if (!next_item(end)) return -1;
    const auto size = parse_int(text.sliced(pos, end - pos));
    if (!size) return -1;
    shape.font_size = *size;
    pos = end + 1;
    const qsizetype equals = find_gbk(text, pos, '=');
    if (equals < 0) return -1;
    if (!bar_in_face) {
        const qsizetype bar = find_gbk(text, pos, '|');
        if (bar >= 0 && bar < equals) return -1;
    }
    shape.face = platform::from_gbk(text.sliced(pos, equals - pos));
    return equals;
}

// Whether a record or the pictures marker starts at `at`: what may follow a record's "=".
bool record_boundary(QByteArrayView text, qsizetype at) {
    const QByteArrayView rest = text.sliced(at);
    if (rest.startsWith(view_of(SHAPE_PICTURES_MARKER))) return true;
    const qsizetype kind_end = find_gbk(rest, 0, '|');
    if (kind_end <= 0) return false;
    const qsizetype points_end = rest.indexOf('|', kind_end + 1);
    return points_end >= 0 &&
           parse_terminated_list(rest.sliced(kind_end + 1, points_end - kind_end - 1)).has_value();
}

// One record from `pos` (moved past its "="). The text is what lies between the picno and the
// first "|" from which a complete style and a record boundary follow, so a text may hold "|",
// "=" and anything else. Font faces never hold "|": a style whose face would is taken only
// when no other reading fits.
bool parse_record(QByteArrayView text, qsizetype& pos, DraftShape& shape) {
    const qsizetype kind_end = find_gbk(text, pos, '|');
    if (kind_end <= pos) return false;
    shape.kind = platform::from_gbk(text.sliced(pos, kind_end - pos));

    const qsizetype points_end = text.indexOf('|', kind_end + 1);
    if (points_end < 0) return false;
    const auto coordinates =
        parse_terminated_list(text.sliced(kind_end + 1, points_end - kind_end - 1));
    if (!coordinates || coordinates->size() % 2 != 0) return false;
    shape.points.clear();
    for (std::size_t i = 0; i < coordinates->size(); i += 2) {
        shape.points.emplace_back(static_cast<int>((*coordinates)[i]),
                                  static_cast<int>((*coordinates)[i + 1]));
    }

    const qsizetype rect_end = text.indexOf('|', points_end + 1);
    if (rect_end < 0) return false;
    {
        qsizetype start = points_end + 1;
        int* fields[4] = {&shape.left, &shape.top, &shape.right, &shape.bottom};
        for (int i = 0; i < 4; ++i) {
            const qsizetype end = i < 3 ? text.indexOf(',', start) : rect_end;
            if (end < 0 || end > rect_end) return false;
            const auto value = parse_int(text.sliced(start, end - start));
            if (!value) return false;
            *fields[i] = *value;
            start = end + 1;
        }
    }

    const qsizetype picno_end = text.indexOf('|', rect_end + 1);
    if (picno_end < 0) return false;
    const auto picno = parse_int(text.sliced(rect_end + 1, picno_end - rect_end - 1));
    if (!picno) return false;
    shape.picno = *picno;

    const qsizetype text_start = picno_end + 1;
    for (bool bar_in_face : {false, true}) {
        for (qsizetype bar = find_gbk(text, text_start, '|'); bar >= 0;
             bar = find_gbk(text, bar + 1, '|')) {
            const qsizetype equals = parse_style(text, bar + 1, shape, bar_in_face);
            if (equals < 0 || !record_boundary(text, equals + 1)) continue;
            shape.text = platform::from_gbk(text.sliced(text_start, bar - text_start));
            pos = equals + 1;
            return true;
        }
    }
    return false;
}

// The length of the BMP file at `at`: the size its file header gives, or, where that is not
// followed by the picture separator, the size its pixel layout gives (writers that leave the
// size field 0). -1 when neither is.
qsizetype bmp_length(QByteArrayView part, qsizetype at) {
    const QByteArrayView rest = part.sliced(at);
    const qsizetype separator = static_cast<qsizetype>(SHAPE_PICTURE_SEPARATOR.size());
    if (rest.size() < 26 + separator || !rest.startsWith("BM")) return -1;
    auto followed = [&](std::uint64_t length) {
        return length >= 26 && length <= static_cast<std::uint64_t>(rest.size() - separator) &&
               rest.sliced(static_cast<qsizetype>(length)).startsWith(view_of(SHAPE_PICTURE_SEPARATOR));
    };
    const std::uint64_t stated = get_u32(rest, 2);
    if (followed(stated)) return static_cast<qsizetype>(stated);
    const std::uint64_t pixels_at = get_u32(rest, 10);
    const std::uint32_t header = get_u32(rest, 14);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t bits = 0;
    std::uint64_t image_size = 0;
    std::uint32_t compression = 0;
    if (header == 12) {
        width = get_u16(rest, 18);
        height = get_u16(rest, 20);
        bits = get_u16(rest, 24);
    } else if (header >= 40 && rest.size() >= 14 + 40) {
        width = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(get_i32(rest.data() + 18))));
        height = static_cast<std::uint64_t>(std::abs(static_cast<std::int64_t>(get_i32(rest.data() + 22))));
        bits = get_u16(rest, 28);
        compression = get_u32(rest, 30);
        image_size = get_u32(rest, 34);
    } else {
        return -1;
    }
    std::uint64_t computed = 0;
    if (compression == 0 || compression == 3) {
        if (width > 65536 || height > 65536 || bits > 32) return -1;
        computed = pixels_at + (width * bits + 31) / 32 * 4 * height;
    } else {
        computed = pixels_at + image_size;
    }
    return followed(computed) ? static_cast<qsizetype>(computed) : -1;
}

DraftFault worse(DraftFault a, DraftFault b) {
    return static_cast<int>(b) > static_cast<int>(a) ? b : a;
}

// The shape part: records, the pictures marker, the pictures.
DraftFault parse_shape_part(QByteArrayView part, DraftContents& contents) {
    qsizetype pos = 0;
    while (!part.sliced(pos).startsWith(view_of(SHAPE_PICTURES_MARKER))) {
        DraftShape shape;
        if (!parse_record(part, pos, shape)) return DraftFault::damaged_shapes;
        contents.shapes.push_back(std::move(shape));
    }
    pos += static_cast<qsizetype>(SHAPE_PICTURES_MARKER.size());
    while (pos < part.size()) {
        const qsizetype length = bmp_length(part, pos);
        if (length < 0) return DraftFault::damaged_pictures;
        contents.pictures.push_back(part.sliced(pos, length).toByteArray());
        pos += length + static_cast<qsizetype>(SHAPE_PICTURE_SEPARATOR.size());
    }
    const auto pictures = static_cast<int>(contents.pictures.size());
    for (const DraftShape& shape : contents.shapes) {
        if (shape.kind == QStringLiteral("图片") && (shape.picno < 1 || shape.picno > pictures)) {
            return DraftFault::damaged_pictures;
        }
    }
    return DraftFault::none;
}

// Everything behind the separator at p, checked: the index, each indexed picture's place and
// the separator behind it, then the shape part.
DraftFault parse_tail(Source& source, qint64 p, DraftContents& contents) {
    contents = DraftContents{};
    const qint64 frames_length = p + separator_length;
    qint64 pos = frames_length;
    const qint64 size = source.size();
    bool shapes = false;
    while (pos < size) {
        const auto marker = source.peek(pos, static_cast<qint64>(DRAFT_SHAPES_MARKER.size()));
        if (marker && *marker == view_of(DRAFT_SHAPES_MARKER)) {
            shapes = true;
            pos += static_cast<qint64>(DRAFT_SHAPES_MARKER.size());
            break;
        }
        const auto head = source.peek(pos, entry_head);
        if (!head) return DraftFault::damaged_index;
        for (int i = 0; i < 3; ++i) {
            if (head->sliced(i * (4 + field_length) + 4, field_length) != view_of(DRAFT_FIELD_SEPARATOR)) {
                return DraftFault::damaged_index;
            }
        }
        DraftFrame frame;
        frame.offset = get_i32(head->data());
        frame.length = get_i32(head->data() + 4 + field_length);
        frame.delay_ms = get_i32(head->data() + 2 * (4 + field_length));
        // Any delay is a delay: the delay box keeps negative ones.
        if (frame.offset < 0 || frame.length < 0 ||
            frame.offset + frame.length + separator_length > frames_length) {
            return DraftFault::damaged_index;
        }
        const qint64 key_at = pos + entry_head;
        const auto key_area = source.peek(key_at, std::min<qint64>(max_key_length + field_length,
                                                                   size - key_at));
        if (!key_area) return DraftFault::damaged_index;
        const qsizetype key_end = key_area->indexOf(view_of(DRAFT_FIELD_SEPARATOR));
        if (key_end < 0) return DraftFault::damaged_index;
        frame.key = key_area->first(key_end).toByteArray();
        // Readers before ours took the key up to its first zero byte.
        if (const qsizetype zero = frame.key.indexOf('\0'); zero >= 0) frame.key.truncate(zero);
        pos = key_at + key_end + field_length;
        contents.frames.push_back(std::move(frame));
    }
    // A frames part with no index cannot be listed.
    if (p > 0 && contents.frames.empty()) return DraftFault::damaged_index;
    // Eight bytes read per frame, never the pictures.
    QByteArray behind;
    for (const DraftFrame& frame : contents.frames) {
        if (!source.read(frame.offset + frame.length, separator_length, behind) ||
            behind != view_of(DRAFT_FRAME_SEPARATOR)) {
            return DraftFault::damaged_index;
        }
    }
    contents.frames_length = contents.frames.empty() ? 0 : frames_length;
    contents.has_shapes = shapes;
    if (!shapes) return DraftFault::none;
    if (size - pos > max_shape_part) return DraftFault::damaged_shapes;
    QByteArray part;
    if (!source.read(pos, size - pos, part)) return DraftFault::damaged_shapes;
    return parse_shape_part(part, contents);
}

QByteArray number_text(std::int64_t value) { return QByteArray::number(static_cast<qlonglong>(value)); }

// The markers a stored picture must not hold.
const std::array<std::string_view, 4> markers = {DRAFT_FRAME_SEPARATOR, DRAFT_SHAPES_MARKER,
                                                 SHAPE_PICTURES_MARKER, SHAPE_PICTURE_SEPARATOR};

}  // namespace

std::optional<DraftContents> read_draft(QIODevice& file, DraftFault* fault) {
    auto fail = [&](DraftFault why) -> std::optional<DraftContents> {
        if (fault) *fault = why;
        return std::nullopt;
    };
    Source source(file);
    const qint64 size = source.size();
    if (size < 0) return fail(DraftFault::unreadable);
    DraftFault worst = DraftFault::no_separator;
    DraftContents contents;
    // The last separator behind which a whole, well-formed tail follows ends the frames part.
    // A text or picture of the shape part may hold separator bytes too; those come first
    // from the end and fail the check.
    qint64 end = size;
    QByteArray chunk;
    while (end > 0) {
        const qint64 start = std::max<qint64>(0, end - scan_chunk);
        const qint64 length = std::min(size, end + separator_length - 1) - start;
        if (!source.read(start, length, chunk)) return fail(DraftFault::unreadable);
        qsizetype at = chunk.size();
        while ((at = chunk.lastIndexOf(view_of(DRAFT_FRAME_SEPARATOR), at - 1)) >= 0) {
            const DraftFault result = parse_tail(source, start + at, contents);
            if (source.failed()) return fail(DraftFault::unreadable);
            if (result == DraftFault::none) {
                if (fault) *fault = DraftFault::none;
                return contents;
            }
            worst = worse(worst == DraftFault::no_separator ? DraftFault::damaged_index : worst,
                          result);
            if (at == 0) break;
        }
        end = start;
    }
    return fail(worst);
}

bool read_draft_picture(QIODevice& file, const DraftFrame& frame, QByteArray& picture) {
    Source source(file);
    return source.read(frame.offset, frame.length, picture);
}

QByteArray draft_index_entry(std::int64_t offset, std::int64_t length, int delay_ms,
                             QByteArrayView key) {
    QByteArray entry;
    entry.reserve(entry_head + key.size() + field_length);
    for (std::int64_t value : {offset, length, static_cast<std::int64_t>(delay_ms)}) {
        put_i32(entry, value);
        entry.append(view_of(DRAFT_FIELD_SEPARATOR));
    }
    entry.append(key);
    entry.append(view_of(DRAFT_FIELD_SEPARATOR));
    return entry;
}

QByteArray draft_shape_record(const DraftShape& shape) {
    QByteArray record = platform::to_gbk(shape.kind);
    record.append('|');
    for (const QPoint& point : shape.points) {
        record.append(number_text(point.x())).append(',').append(number_text(point.y())).append(',');
    }
    record.append('|');
    record.append(number_text(shape.left)).append(',').append(number_text(shape.top)).append(',');
    record.append(number_text(shape.right)).append(',').append(number_text(shape.bottom));
    record.append('|').append(number_text(shape.picno)).append('|');
    record.append(platform::to_gbk(shape.text)).append('|');
    for (std::int32_t value : shape.style) record.append(number_text(value)).append(',');
    record.append(number_text(shape.font_angle)).append(',');
    for (bool flag : {shape.bold, shape.italic, shape.underline, shape.strike_out}) {
        record.append(flag ? gbk_true : gbk_false).append(',');
    }
    record.append(number_text(shape.font_size)).append(',');
    record.append(platform::to_gbk(shape.face)).append('=');
    return record;
}

int hide_draft_markers(QByteArray& bmp) {
    if (bmp.size() < 14) return 0;
    const qsizetype pixels_at =
        std::clamp<qsizetype>(static_cast<qsizetype>(get_u32(bmp, 10)), 0, bmp.size());
    // A marker byte whose low bit is changed becomes a byte that no marker holds, so a change
    // never makes a new occurrence: one pass per marker and surrounding finds them all.
    auto outside_markers = [](char c) {
        return c == '!' || c == '#' || c == '&' || c == '*' || c == '^';
    };
    int left = 0;
    // The picture as it stands in the shape part: behind the pictures marker or behind the
    // separator of the picture before it, with its own separator behind it.
    for (std::string_view front : {SHAPE_PICTURES_MARKER, SHAPE_PICTURE_SEPARATOR}) {
        const auto shift = static_cast<qsizetype>(front.size());
        QByteArray whole = QByteArray(front.data(), shift) + bmp +
                           QByteArray(SHAPE_PICTURE_SEPARATOR.data(),
                                      static_cast<qsizetype>(SHAPE_PICTURE_SEPARATOR.size()));
        bool changed = false;
        int in_header = 0;
        for (std::string_view marker : markers) {
            const QByteArrayView needle = view_of(marker);
            for (qsizetype at = whole.indexOf(needle); at >= 0; at = whole.indexOf(needle, at + 1)) {
                // The occurrence's bytes that are pixels of the picture.
                const qsizetype first = std::max(at, shift + pixels_at);
                const qsizetype last = std::min(at + needle.size(), shift + bmp.size());
                if (first >= last) {
                    // In the header or the separators alone: only a picture's own separator
                    // may stand there.
                    if (at != 0 && at != shift + bmp.size()) ++in_header;
                    continue;
                }
                qsizetype pick = last - 1;
                for (qsizetype i = last - 1; i >= first; --i) {
                    if (outside_markers(whole[i])) {
                        pick = i;
                        break;
                    }
                }
                whole[pick] = static_cast<char>(whole[pick] ^ 1);
                changed = true;
            }
        }
        if (changed) bmp = whole.sliced(shift, bmp.size());
        left = std::max(left, in_header);
    }
    return left;
}

QByteArray draft_shape_part(const std::vector<DraftShape>& shapes, std::vector<QByteArray> pictures) {
    QByteArray part;
    for (const DraftShape& shape : shapes) part.append(draft_shape_record(shape));
    part.append(view_of(SHAPE_PICTURES_MARKER));
    for (QByteArray& picture : pictures) {
        hide_draft_markers(picture);
        part.append(picture);
        part.append(view_of(SHAPE_PICTURE_SEPARATOR));
        picture = QByteArray();
    }
    return part;
}

}  // namespace frames
