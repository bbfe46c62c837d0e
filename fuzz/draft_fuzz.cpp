// Fuzzes the draft reader: any bytes must give a checked description or a fault, never a crash,
// an overrun or a read outside the file; and a draft our writer makes from any pieces (pictures
// and texts holding every marker included) must read back as written.
#include "frames/drafts/draft_file.h"
#include "platform/text/gbk.h"

#include <QBuffer>
#include <QByteArray>

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

QByteArray bytes_of(std::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<frames::DraftContents> read(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    std::optional<frames::DraftContents> contents = frames::read_draft(buffer);
    if (contents) {
        QByteArray picture;
        for (const frames::DraftFrame& frame : contents->frames) {
            if (frame.offset + frame.length + 8 > contents->frames_length ||
                contents->frames_length > bytes.size() ||
                !frames::read_draft_picture(buffer, frame, picture) || picture.size() != frame.length) {
                std::abort();
            }
        }
    }
    return contents;
}

QByteArray le32(std::uint32_t value) {
    QByteArray out;
    for (int i = 0; i < 4; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
    return out;
}

// A text as a draft stores it and reads it back (what GBK cannot hold became "?").
QString stored_text(FuzzedDataProvider& input) {
    const std::string raw = input.ConsumeRandomLengthString(40);
    const QString once = platform::from_gbk(QByteArrayView(raw.data(), static_cast<qsizetype>(raw.size())));
    return platform::from_gbk(platform::to_gbk(platform::from_gbk(platform::to_gbk(once))));
}

// A 24-bit BMP of the given pixel bytes, header by hand.
QByteArray bmp_of(FuzzedDataProvider& input) {
    const int width = input.ConsumeIntegralInRange(1, 8);
    const int height = input.ConsumeIntegralInRange(1, 4);
    const int stride = (width * 3 + 3) / 4 * 4;
    QByteArray bmp = "BM" + le32(static_cast<std::uint32_t>(54 + stride * height)) + le32(0) + le32(54) + le32(40) +
                     le32(static_cast<std::uint32_t>(width)) + le32(static_cast<std::uint32_t>(height)) +
                     QByteArray("\x01\x00\x18\x00", 4) + QByteArray(24, '\0');
    const std::string pixels = input.ConsumeBytesAsString(static_cast<std::size_t>(stride * height));
    bmp.append(pixels.data(), static_cast<qsizetype>(pixels.size()));
    bmp.append(QByteArray(54 + stride * height - bmp.size(), 'x'));
    return bmp;
}

void round_trip(FuzzedDataProvider& input) {
    // Frames: blocks of any bytes, each with its separator, indexed in any order.
    QByteArray frames_part;
    std::vector<frames::DraftFrame> frames;
    const int blocks = input.ConsumeIntegralInRange(0, 3);
    for (int i = 0; i < blocks; ++i) {
        const std::string picture = input.ConsumeRandomLengthString(64);
        frames::DraftFrame frame;
        frame.offset = frames_part.size();
        frame.length = static_cast<std::int64_t>(picture.size());
        frame.delay_ms = input.ConsumeIntegral<int>();  // the delay box keeps any, negative ones too
        frame.key = QByteArray::number(i, 16).rightJustified(32, '0');
        frames_part.append(picture.data(), static_cast<qsizetype>(picture.size()));
        frames_part.append(bytes_of(frames::DRAFT_FRAME_SEPARATOR));
        frames.push_back(frame);
    }
    if (!frames.empty()) std::swap(frames.front(), frames.back());

    std::vector<frames::DraftShape> shapes;
    std::vector<QByteArray> pictures;
    const int count = input.ConsumeIntegralInRange(0, 3);
    const bool with_shapes = input.ConsumeBool() || count > 0;
    static const char* const kinds[] = {"直线", "箭头", "矩形", "椭圆", "画线", "多边", "文字", "图片"};
    for (int i = 0; i < count; ++i) {
        frames::DraftShape shape;
        shape.kind = QString::fromUtf8(kinds[input.ConsumeIntegralInRange(0, 7)]);
        const int points = input.ConsumeIntegralInRange(0, 3);
        for (int j = 0; j < points; ++j) {
            shape.points.emplace_back(input.ConsumeIntegral<int>(), input.ConsumeIntegral<int>());
        }
        shape.left = input.ConsumeIntegral<int>();
        shape.bottom = input.ConsumeIntegral<int>();
        shape.text = stored_text(input);
        // A text that holds "=" could close its record early, and one that holds a separator and
        // a field separator could pass for a whole index: neither can be told from the real end.
        if (shape.text.contains(QLatin1Char('=')) ||
            (shape.text.contains(QLatin1String("#!%^&$!*")) && shape.text.contains(QLatin1String("@*$")))) {
            shape.text.clear();
        }
        for (std::int32_t& value : shape.style) value = input.ConsumeIntegral<std::int32_t>();
        shape.bold = input.ConsumeBool();
        shape.strike_out = input.ConsumeBool();
        shape.font_size = input.ConsumeIntegralInRange(-100, 1000);
        shape.face = QStringLiteral("宋体");
        if (shape.kind == QStringLiteral("图片")) {
            pictures.push_back(bmp_of(input));
            shape.picno = static_cast<int>(pictures.size());
        }
        shapes.push_back(std::move(shape));
    }

    QByteArray draft = frames_part;
    for (const frames::DraftFrame& frame : frames) {
        draft += frames::draft_index_entry(frame.offset, frame.length, frame.delay_ms, frame.key);
    }
    if (frames.empty()) draft = bytes_of(frames::DRAFT_FRAME_SEPARATOR);
    std::vector<QByteArray> stored = pictures;
    for (QByteArray& picture : stored) frames::hide_draft_markers(picture);
    if (with_shapes) draft += bytes_of(frames::DRAFT_SHAPES_MARKER) + frames::draft_shape_part(shapes, pictures);

    const std::optional<frames::DraftContents> contents = read(draft);
    if (!contents || contents->frames != frames || contents->shapes != shapes ||
        contents->pictures != stored || contents->has_shapes != with_shapes ||
        contents->frames_length != (frames.empty() ? 0 : frames_part.size())) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)read(input);
    FuzzedDataProvider provider(data, size);
    round_trip(provider);
    return 0;
}
