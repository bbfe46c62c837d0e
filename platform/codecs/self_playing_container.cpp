#include "platform/codecs/self_playing_container.h"

#include "platform/codecs/picture_limits.h"

#include "platform/text/gbk.h"
#include "platform/text/number.h"

#include <QBuffer>
#include <QIODevice>
#include <QList>

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <string_view>

namespace platform {

namespace {

// Deflate can expand data at most about 1032 times; anything claiming more is damaged.
constexpr std::uint64_t max_inflate_ratio = 1032;
// Screen recordings compress nearly as well at the fastest level, at several times the speed.
constexpr int compression_level = Z_BEST_SPEED;
// zlib counts in 32-bit units; larger inputs go in pieces of this size.
constexpr std::size_t zlib_piece = std::size_t{1} << 30;
// Compressed output is written in buffers of this size.
constexpr std::size_t output_chunk = std::size_t{256} << 10;

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
// get_u32 reads the same order back.
void put_u32(char* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t get_u32(const char* at) {
    std::uint32_t value = 0;
    // The cast to unsigned char matters: where char is signed, a byte of 0x80 or more would
    // otherwise be sign-extended and set all the higher bits.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

QByteArrayView separator_view() {
    return QByteArrayView(EXE_FRAME_SEPARATOR, EXE_FRAME_SEPARATOR_LENGTH);
}

// Both outputs are optional; a null pointer means the caller does not want that one.
void set_result(QString* error, ContainerFault* fault, ContainerFault kind, const char* why) {
    if (error) *error = QString::fromLatin1(why);
    if (fault) *fault = kind;
}

// The largest run of frame data that can still be one picture: a 32-bit BMP of the largest
// board with room for its headers, a palette and row padding. Every format we read stores such
// a picture in fewer bytes.
constexpr qint64 max_picture_bytes = kMaxPicturePixels * 4 + (qint64{64} << 10);
// The longest item of the delay list ("-2147483648" and some blanks).
constexpr qsizetype max_delay_item = 20;
// Output of one inflate call: the frames are looked at after each.
constexpr std::uint64_t inflate_step = std::uint64_t{1} << 20;

bool is_delay_character(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == ' ' || c == '\t';
}

// Splits frame data into pictures and the delay list while it is still being inflated, and
// says as soon as the bytes so far cannot be frame data, so that a stream of junk (zeros
// packed a thousand to one) is given up before it is all in memory. The rules the whole data
// was read by before are kept: a BMP is stepped over by the size in its header when the
// separator stands right behind it, any other picture ends at the next separator, and the last
// part is the delay list. In addition every picture must begin like a picture of a format we
// read (or be empty), none may run longer than the largest picture allowed, and the delay list
// may hold only numbers and at most one item per picture.
class FrameScanner {
public:
    // data: every byte inflated so far (the same bytes as at the last call, and maybe more);
    // complete: the stream has ended. False, with why() set, once the data is damaged.
    bool scan(QByteArrayView data, bool complete);
    const char* why() const { return why_; }

    std::vector<std::pair<qsizetype, qsizetype>> pictures;  // offset and length of each
    qsizetype delays_at = 0;                                // where the delay list begins

private:
    bool fail(const char* why) {
        why_ = why;
        return false;
    }
    bool scan_picture(QByteArrayView data, bool complete, bool& wait);
    bool scan_delays(QByteArrayView data, bool complete);

    enum class Part { undecided, picture, delays } part_ = Part::undecided;
    qsizetype start_ = 0;        // where the current part begins
    qsizetype bmp_length_ = 0;   // the length a BMP's header gives, 0 for none
    qsizetype searched_ = 0;     // the separator was looked for up to here
    qsizetype delay_items_ = 0;  // items of the delay list closed by "|"
    qsizetype item_length_ = 0;  // characters of the open item
    const char* why_ = "";
};

bool FrameScanner::scan(QByteArrayView data, bool complete) {
    while (true) {
        const qsizetype available = data.size() - start_;
        switch (part_) {
        case Part::undecided: {
            // Enough to tell a separator or a picture's signature from anything else.
            if (available < EXE_FRAME_SEPARATOR_LENGTH && !complete) return true;
            const QByteArrayView head = data.sliced(start_);
            if (head.startsWith(separator_view())) {
                pictures.emplace_back(start_, 0);  // an empty picture
                start_ += EXE_FRAME_SEPARATOR_LENGTH;
                continue;
            }
            if (starts_like_exe_picture(head)) {
                part_ = Part::picture;
                searched_ = start_;
                bmp_length_ = 0;
                if (head.startsWith("BM") && head.size() >= 6) {
                    const auto length = static_cast<qint64>(get_u32(head.data() + 2));
                    constexpr qint64 smallest_bmp = 14 + 12;  // file header and core header
                    if (length >= smallest_bmp && length <= max_picture_bytes)
                        bmp_length_ = static_cast<qsizetype>(length);
                }
                continue;
            }
            // No picture: this can only be the delay list, which follows at least one picture.
            if (pictures.empty()) return fail("frame data does not begin with a picture");
            part_ = Part::delays;
            searched_ = start_;
            continue;
        }
        case Part::picture: {
            bool wait = false;
            if (!scan_picture(data, complete, wait)) return false;
            if (wait) return true;
            continue;
        }
        case Part::delays:
            return scan_delays(data, complete);
        }
    }
}

bool FrameScanner::scan_picture(QByteArrayView data, bool complete, bool& wait) {
    const qsizetype available = data.size() - start_;
    if (bmp_length_ > 0) {
        if (available >= bmp_length_ + EXE_FRAME_SEPARATOR_LENGTH) {
            if (data.sliced(start_ + bmp_length_, EXE_FRAME_SEPARATOR_LENGTH) == separator_view()) {
                pictures.emplace_back(start_, bmp_length_);
                start_ += bmp_length_ + EXE_FRAME_SEPARATOR_LENGTH;
                part_ = Part::undecided;
                return true;
            }
            bmp_length_ = 0;  // a header that lies: the picture ends at the next separator
        } else if (!complete) {
            wait = true;
            return true;
        } else {
            bmp_length_ = 0;
        }
    }
    const qsizetype from = std::max(start_, searched_ - (EXE_FRAME_SEPARATOR_LENGTH - 1));
    const qsizetype at = data.indexOf(separator_view(), from);
    if (at >= 0) {
        pictures.emplace_back(start_, at - start_);
        start_ = at + EXE_FRAME_SEPARATOR_LENGTH;
        part_ = Part::undecided;
        return true;
    }
    searched_ = data.size();
    if (available > max_picture_bytes) return fail("a picture longer than the largest allowed");
    // The last part is the delay list, never a picture.
    if (complete) return fail("frame data without a delay list");
    wait = true;
    return true;
}

bool FrameScanner::scan_delays(QByteArrayView data, bool complete) {
    const qsizetype limit = static_cast<qsizetype>(pictures.size());
    for (qsizetype i = searched_; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '|') {
            if (++delay_items_ > limit) return fail("more delays than pictures");
            item_length_ = 0;
        } else if (!is_delay_character(c)) {
            return fail("a part that is neither a picture nor the delay list");
        } else if (++item_length_ > max_delay_item) {
            return fail("a delay too long");
        } else if (delay_items_ == limit) {
            return fail("more delays than pictures");
        }
    }
    searched_ = data.size();
    if (complete) {
        if (delay_items_ == 0 && item_length_ == 0) return fail("no delays");
        delays_at = start_;
    }
    return true;
}

// The inflated frame data, its pictures and where its stream ended in the input.
struct Inflated {
    QByteArray data;
    qsizetype consumed = 0;
    FrameScanner frames;
};

// Inflates the zlib stream at the start of input into exactly expected bytes of frame data,
// looking at the frames as they come out. The buffer grows with what really comes out, so a
// damaged length alone allocates nothing big, and damaged frame data is given up at once.
// why: the reason on failure.
std::optional<Inflated> inflate_frames(QByteArrayView input, std::uint64_t expected, const char*& why) {
    why = "frame data does not inflate to the stored length";
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) return std::nullopt;
    Inflated result;
    // One byte more than expected, so that a stream that goes on is seen as too long.
    const std::uint64_t limit = expected + 1;
    std::uint64_t capacity = std::min<std::uint64_t>(
        limit, std::max<std::uint64_t>(std::uint64_t{1} << 20,
                                       static_cast<std::uint64_t>(input.size()) * 4));
    result.data.resize(static_cast<qsizetype>(capacity));
    std::uint64_t produced = 0;
    std::uint64_t fed = 0;
    int status = Z_OK;
    bool frames_ok = true;
    while (true) {
        if (stream.avail_in == 0 && fed < static_cast<std::uint64_t>(input.size())) {
            const std::uint64_t piece =
                std::min<std::uint64_t>(zlib_piece, static_cast<std::uint64_t>(input.size()) - fed);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()) + fed);
            stream.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        if (produced == capacity) {
            if (capacity == limit) break;  // more output than the stored length
            capacity = std::min<std::uint64_t>(limit, capacity * 2);
            result.data.resize(static_cast<qsizetype>(capacity));
        }
        const std::uint64_t room = std::min<std::uint64_t>(inflate_step, capacity - produced);
        stream.next_out = reinterpret_cast<Bytef*>(result.data.data() + produced);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        produced += room - stream.avail_out;
        // Frames are only looked at within the stored length; more is damage anyway.
        if (produced <= expected) {
            const QByteArrayView so_far(result.data.constData(), static_cast<qsizetype>(produced));
            if (!result.frames.scan(so_far, status == Z_STREAM_END && produced == expected)) {
                frames_ok = false;
                break;
            }
        }
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) break;
        // No progress with room to spare and nothing more to feed: the stream is cut short.
        if (status == Z_BUF_ERROR && stream.avail_in == 0 &&
            fed == static_cast<std::uint64_t>(input.size())) {
            break;
        }
    }
    const std::uint64_t consumed = fed - stream.avail_in;
    inflateEnd(&stream);
    if (!frames_ok) {
        why = result.frames.why();
        return std::nullopt;
    }
    if (status != Z_STREAM_END || produced != expected) return std::nullopt;
    result.data.resize(static_cast<qsizetype>(produced));
    result.data.squeeze();
    result.consumed = static_cast<qsizetype>(consumed);
    return result;
}

// Splits on a single character; an empty piece after the last separator is not counted.
QList<QByteArrayView> split_items(QByteArrayView text, char separator, bool drop_last_empty) {
    QList<QByteArrayView> items;
    qsizetype start = 0;
    while (true) {
        const qsizetype at = text.indexOf(separator, start);
        if (at < 0) {
            items.append(text.sliced(start));
            break;
        }
        items.append(text.sliced(start, at - start));
        start = at + 1;
    }
    if (drop_last_empty && !items.isEmpty() && items.last().isEmpty()) items.removeLast();
    return items;
}

int view_to_int(QByteArrayView text) { return text_to_int(QString::fromLatin1(text)); }

}  // namespace

bool starts_like_exe_picture(QByteArrayView bytes) {
    static constexpr std::string_view signatures[] = {
        "BM", "\x89PNG\r\n\x1a\n", "\xFF\xD8\xFF", "GIF87a", "GIF89a",
        std::string_view("II*\0", 4), std::string_view("MM\0*", 4)};
    for (const std::string_view signature : signatures) {
        if (bytes.startsWith(QByteArrayView(signature.data(), static_cast<qsizetype>(signature.size()))))
            return true;
    }
    return false;
}

const QByteArray& exe_marker() {
    // Two halves, each its own string with its own terminator: the marker's six bytes never
    // stand together in the program.
    static const char first[] = "$#@";
    static const char second[] = "*&$";
    static const QByteArray marker = [] {
        // The explicit lengths leave out each half's terminator, so that exactly six bytes are
        // joined.
        QByteArray joined(first, 3);
        joined.append(second, 3);
        return joined;
    }();
    return marker;
}

// 82 times 16 bytes plus 12 make 1324. parse_container takes EXE_PADDING_LENGTH bytes off the end
// after matching this text, so the constant and the text must change together.
const QByteArray& exe_padding() {
    static const QByteArray padding = [] {
        QByteArray bytes;
        bytes.reserve(EXE_PADDING_LENGTH);
        for (int i = 0; i < 82; ++i) bytes.append("PADDINGXXPADDING");
        bytes.append("PADDINGXXPAD");
        return bytes;
    }();
    return padding;
}

// Searches from the start after each removal because taking a marker out can join its neighbours
// into a new one: "$#@$#@*&$*&$" first becomes "$#@*&$", then empty. Every round shortens the
// text, so the loop ends.
QByteArray strip_exe_marker(QByteArray text) {
    const QByteArray& marker = exe_marker();
    while (true) {
        const qsizetype at = text.indexOf(marker);
        if (at >= 0) {
            text.remove(at, EXE_MARKER_LENGTH);
            continue;
        }
        // A tail that begins a marker together with the one written behind it.
        const QByteArray joined = text + marker;
        // The marker begins and ends with "$", so text ending in "$#@*&" would be completed by the
        // first byte of the marker written next, and a reader would stop too early. Dropping the
        // "&" is enough: the first match is then the real marker, at text.size().
        if (joined.indexOf(marker) < text.size()) {
            text.chop(1);
            continue;
        }
        return text;
    }
}

// Gives for example "640,480;255;Title", the form parse_container splits at ";" and then at ",".
// The marker is stripped last, over the whole text, because the title can hold any characters.
QByteArray exe_settings_text(int width, int height, std::uint32_t colour, const QString& title) {
    QByteArray text = QByteArray::number(width) + ',' + QByteArray::number(height) + ';' +
                      QByteArray::number(colour) + ';' + to_gbk(title);
    return strip_exe_marker(std::move(text));
}

struct ContainerWriter::Stream {
    z_stream z{};
    // True while zlib's state still has to be released with deflateEnd: set after a successful
    // deflateInit, cleared by finish.
    bool open = false;
    QByteArray buffer;
};

ContainerWriter::ContainerWriter(QIODevice& out) : out_(out) {}

// Also covers a writer abandoned or failed halfway, whose zlib state finish never released.
ContainerWriter::~ContainerWriter() {
    if (stream_) {
        if (stream_->open) deflateEnd(&stream_->z);
        delete stream_;
    }
}

// Keeps the first reason, as later calls on a failed writer fail too and would hide it. Returns
// false so that callers can report and return in one statement.
bool ContainerWriter::fail(const QString& why) {
    if (state_ != State::failed) error_ = why;
    state_ = State::failed;
    return false;
}

// A device may take fewer bytes than offered, so the rest is offered again. A result of 0 counts
// as failure, or the loop could spin forever. What was written before a failure stays in the
// device.
bool ContainerWriter::write(QByteArrayView bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const qint64 written = out_.write(bytes.data() + done, bytes.size() - done);
        if (written <= 0) return fail(QStringLiteral("write failed: ") + out_.errorString());
        done += written;
    }
    return true;
}

bool ContainerWriter::begin(QByteArrayView player_image, std::uint64_t frame_data_length) {
    if (state_ != State::idle) return fail(QStringLiteral("begin called twice"));
    patch_length_ = frame_data_length == length_at_finish;
    if (patch_length_) {
        if (out_.isSequential()) return fail(QStringLiteral("the length cannot be written later"));
        frame_data_length = 0;
        expected_ = EXE_MAX_FRAME_DATA;
    }
    if (frame_data_length > EXE_MAX_FRAME_DATA) {
        return fail(QStringLiteral("frame data longer than 4 GiB - 1"));
    }
    if (player_image.indexOf(exe_marker()) >= 0) {
        return fail(QStringLiteral("the player image holds the marker"));
    }
    stream_ = new Stream;
    if (deflateInit(&stream_->z, compression_level) != Z_OK) {
        return fail(QStringLiteral("zlib could not start"));
    }
    stream_->open = true;
    stream_->buffer.resize(static_cast<qsizetype>(output_chunk));
    if (!patch_length_) expected_ = frame_data_length;
    char header[PACKED_HEADER_LENGTH];
    put_u32(header, PACKED_MAGIC);
    put_u32(header + 4, static_cast<std::uint32_t>(frame_data_length));
    if (!write(player_image) || !write(exe_marker())) return false;
    header_at_ = out_.pos();
    if (!write(QByteArrayView(header, PACKED_HEADER_LENGTH))) return false;
    state_ = State::packing;
    return true;
}

// Feeds bytes to zlib and writes whatever it gives out. Without last, zlib may hold data back for
// a later call; with last, the stream is completed. On success all of bytes has been taken in, so
// the caller may free it.
bool ContainerWriter::deflate_some(QByteArrayView bytes, bool last) {
    z_stream& z = stream_->z;
    qsizetype fed = 0;
    while (true) {
        if (z.avail_in == 0 && fed < bytes.size()) {
            const qsizetype piece =
                std::min<qsizetype>(static_cast<qsizetype>(zlib_piece), bytes.size() - fed);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()) + fed);
            z.avail_in = static_cast<uInt>(piece);
            fed += piece;
        }
        // Z_FINISH may be used only once the last input is with zlib, and must then be repeated
        // until Z_STREAM_END, as the end of the stream may not fit in one buffer.
        const bool final_piece = last && fed == bytes.size();
        z.next_out = reinterpret_cast<Bytef*>(stream_->buffer.data());
        z.avail_out = static_cast<uInt>(stream_->buffer.size());
        const int status = deflate(&z, final_piece ? Z_FINISH : Z_NO_FLUSH);
        if (status == Z_STREAM_ERROR) return fail(QStringLiteral("zlib failed"));
        const qsizetype out = stream_->buffer.size() - static_cast<qsizetype>(z.avail_out);
        if (out > 0 && !write(QByteArrayView(stream_->buffer.data(), out))) return false;
        if (final_piece) {
            // Outside the final piece, space left in the output buffer shows that zlib has nothing
            // more to give for now. A full buffer may mean more is waiting, so the loop goes round
            // again.
            if (status == Z_STREAM_END) return true;
        } else if (z.avail_in == 0 && fed == bytes.size() && z.avail_out != 0) {
            return true;
        }
    }
}

bool ContainerWriter::add_frame_data(QByteArrayView bytes) {
    if (state_ != State::packing) return fail(QStringLiteral("frame data out of order"));
    if (static_cast<std::uint64_t>(bytes.size()) > expected_ - received_) {
        return fail(patch_length_ ? QStringLiteral("frame data longer than 4 GiB - 1")
                                  : QStringLiteral("more frame data than announced"));
    }
    received_ += static_cast<std::uint64_t>(bytes.size());
    if (bytes.isEmpty()) return true;
    return deflate_some(bytes, false);
}

bool ContainerWriter::finish(QByteArrayView settings_text, QByteArrayView sound_kind,
                             QByteArrayView sound) {
    if (state_ != State::packing) return fail(QStringLiteral("finish out of order"));
    if (!patch_length_ && received_ != expected_) {
        return fail(QStringLiteral("less frame data than announced"));
    }
    if (!deflate_some(QByteArrayView(), true)) return false;
    if (patch_length_) {
        char length[4];
        put_u32(length, static_cast<std::uint32_t>(received_));
        const qint64 end = out_.pos();
        if (!out_.seek(header_at_ + 4) || !write(QByteArrayView(length, 4)) || !out_.seek(end)) {
            return fail(QStringLiteral("the length could not be written"));
        }
    }
    deflateEnd(&stream_->z);
    stream_->open = false;
    const QByteArray settings = strip_exe_marker(settings_text.toByteArray());
    if (!write(exe_marker()) || !write(settings) || !write(exe_marker())) return false;
    if (!sound_kind.isEmpty()) {
        if (!write(sound_kind) || !write(sound) || !write(exe_marker())) return false;
    }
    if (!write(exe_padding())) return false;
    state_ = State::done;
    return true;
}

// The first step that fails skips the rest, and error is set only then. The device may be left
// holding part of a container.
bool write_container(QIODevice& out, QByteArrayView player_image, const ContainerContents& contents,
                     QString* error) {
    ContainerWriter writer(out);
    const bool ok = writer.begin(player_image, static_cast<std::uint64_t>(contents.frame_data.size())) &&
                    writer.add_frame_data(contents.frame_data) &&
                    writer.finish(contents.settings_text, contents.sound_kind, contents.sound);
    if (!ok && error) *error = writer.error();
    return ok;
}

QByteArray build_container(QByteArrayView player_image, const ContainerContents& contents) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!write_container(buffer, player_image, contents)) return QByteArray();
    return bytes;
}

// The view points into contents.frame_data and is good only while that stays alive and unchanged.
// An index past the last frame gives an empty view.
QByteArrayView ParsedContainer::picture(std::size_t index) const {
    if (index >= frames.size()) return {};
    const ContainerFrame& frame = frames[index];
    return QByteArrayView(contents.frame_data).sliced(frame.offset, frame.length);
}

std::optional<ParsedContainer> parse_container(QByteArrayView file, QString* error,
                                               ContainerFault* fault) {
    set_result(error, fault, ContainerFault::none, "");
    const QByteArray& marker = exe_marker();

    // The image ends at the first marker; a container has at least one more behind it.
    const qsizetype first = file.indexOf(marker);
    if (first < 0 || file.indexOf(marker, first + EXE_MARKER_LENGTH) < 0) {
        set_result(error, fault, ContainerFault::no_container, "no container behind the image");
        return std::nullopt;
    }

    // The packed block: its stream tells where it ends, and a marker must follow.
    const qsizetype packed = first + EXE_MARKER_LENGTH;
    if (file.size() - packed < PACKED_HEADER_LENGTH ||
        get_u32(file.data() + packed) != PACKED_MAGIC) {
        set_result(error, fault, ContainerFault::damaged_frames, "packed block missing");
        return std::nullopt;
    }
    const std::uint64_t stored_length = get_u32(file.data() + packed + 4);
    const QByteArrayView stream_bytes = file.sliced(packed + PACKED_HEADER_LENGTH);
    if (stored_length > static_cast<std::uint64_t>(stream_bytes.size()) * max_inflate_ratio) {
        set_result(error, fault, ContainerFault::damaged_frames, "stored length impossible");
        return std::nullopt;
    }
    const char* why = "";
    std::optional<Inflated> inflated = inflate_frames(stream_bytes, stored_length, why);
    if (!inflated) {
        set_result(error, fault, ContainerFault::damaged_frames, why);
        return std::nullopt;
    }
    const qsizetype settings_start =
        packed + PACKED_HEADER_LENGTH + inflated->consumed + EXE_MARKER_LENGTH;
    if (!file.sliced(packed + PACKED_HEADER_LENGTH + inflated->consumed).startsWith(marker)) {
        set_result(error, fault, ContainerFault::damaged_frames, "no marker behind the frame data");
        return std::nullopt;
    }

    ParsedContainer result;
    const std::vector<std::pair<qsizetype, qsizetype>> pictures = std::move(inflated->frames.pictures);
    const qsizetype delays_at = inflated->frames.delays_at;
    result.contents.frame_data = std::move(inflated->data);
    const QByteArrayView data(result.contents.frame_data);
    const QList<QByteArrayView> delays = split_items(data.sliced(delays_at), '|', true);
    result.frames.reserve(static_cast<std::size_t>(delays.size()));
    for (qsizetype i = 0; i < delays.size(); ++i) {
        const auto& [offset, length] = pictures[static_cast<std::size_t>(i)];
        result.frames.push_back({offset, length, view_to_int(delays[i])});
    }

    // The settings text runs to the next marker.
    const qsizetype settings_end = file.indexOf(marker, settings_start);
    if (settings_end < 0) {
        set_result(error, fault, ContainerFault::damaged_settings, "settings text not closed");
        return std::nullopt;
    }
    const QByteArrayView settings = file.sliced(settings_start, settings_end - settings_start);
    result.contents.settings_text = settings.toByteArray();
    const QList<QByteArrayView> items = split_items(settings, ';', false);
    if (items.size() < 2 || items[0].indexOf(',') < 0) {
        set_result(error, fault, ContainerFault::damaged_settings, "settings text incomplete");
        return std::nullopt;
    }
    const QList<QByteArrayView> size = split_items(items[0], ',', false);
    result.width = view_to_int(size[0]);
    result.height = view_to_int(size[1]);
    if (!picture_size_allowed(result.width, result.height)) {
        set_result(error, fault, ContainerFault::damaged_settings, "board size out of range");
        return std::nullopt;
    }
    result.colour = static_cast<std::uint32_t>(text_to_int64(QString::fromLatin1(items[1]))) &
                    0xFFFFFFu;
    if (items.size() >= 3) result.title = from_gbk(items[2]);

    // Behind the settings: the padding closes the file; a sound piece stands in front of it,
    // closed by a marker of its own. Marker bytes inside the sound are the sound's.
    QByteArrayView tail = file.sliced(settings_end + EXE_MARKER_LENGTH);
    if (tail.endsWith(exe_padding())) {
        tail.chop(EXE_PADDING_LENGTH);
    } else {
        // A file cut or padded otherwise: the sound, if any, ends at the last marker.
        const qsizetype last = tail.lastIndexOf(marker);
        tail = last < 0 ? QByteArrayView() : tail.first(last + EXE_MARKER_LENGTH);
    }
    if (tail.endsWith(marker)) {
        tail.chop(EXE_MARKER_LENGTH);
        result.contents.sound_kind = tail.first(std::min<qsizetype>(3, tail.size())).toByteArray();
        result.contents.sound = tail.sliced(std::min<qsizetype>(3, tail.size())).toByteArray();
    }
    return result;
}

}  // namespace platform
