/*
 * Decodes GIF data with giflib and composes each frame onto one running screen image, which is
 * handed to a sink as a viewer would see it. Both readers, from memory and from a file, wrap their
 * input in a Source and run the same record loop, which draws a frame, calls the sink and only
 * then applies that frame's disposal. The decoding functions at the end either pass a sink that
 * collects the screens or map the file and decode the mapped bytes. Errors come back as text in
 * the result.
 */
#include "platform/codecs/gif_decoder.h"

#include "platform/codecs/bmp.h"
#include "platform/codecs/gif_lzw.h"

#include <QFile>

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace platform {

namespace {

// Bytes in memory, or a file read as giflib asks (so that a file is never held whole).
struct Source {
    // When device is set it alone is read, and data, size and at stay unused; otherwise at runs
    // from 0 to size.
    const char* data = nullptr;
    qsizetype size = 0;
    qsizetype at = 0;
    QIODevice* device = nullptr;
    bool ended() const { return device ? device->atEnd() : at >= size; }
};

// giflib's read callback. It returns fewer bytes than asked only when the input ends or a read
// fails, which giflib takes as a read error.
int read_bytes(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<Source*>(gif->UserData);
    if (source->device) {
        qint64 total = 0;
        // One device read may deliver only part of the request, so reading goes on until it is
        // filled or nothing more comes.
        while (total < length) {
            const qint64 got = source->device->read(reinterpret_cast<char*>(out) + total, length - total);
            if (got <= 0) break;
            total += got;
        }
        return static_cast<int>(total);
    }
    const qsizetype n = std::min<qsizetype>(length, source->size - source->at);
    if (n <= 0) return 0;
    std::memcpy(out, source->data + source->at, static_cast<std::size_t>(n));
    source->at += n;
    return static_cast<int>(n);
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

QString describe(int code) {
    const char* text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("damaged GIF file");
}

// Total bytes of frames decode_gif holds at once.
constexpr qint64 kMaxHeldBytes = qint64(2) << 30;

}  // namespace

namespace {

GifReadResult read_gif_from(Source& source, const GifFrameSink& sink) {
    GifReadResult result;
    int open_error = 0;
    // giflib keeps the address of source as its user data, so source has to outlive the handle.
    GifHandle gif(DGifOpen(&source, read_bytes, &open_error));
    if (!gif) {
        result.error = open_error == D_GIF_ERR_NOT_GIF_FILE ? QStringLiteral("not a GIF file") : describe(open_error);
        return result;
    }
    // An empty text stands for giflib's own last error. The result keeps what was found before the
    // failure, such as the size and the number of frames drawn.
    auto fail = [&](const QString& text) {
        result.error = text.isEmpty() ? describe(gif->Error) : text;
        return result;
    };
    if (!picture_size_allowed(gif->SWidth, gif->SHeight))
        return fail(QStringLiteral("the GIF screen is too large"));
    result.width = gif->SWidth;
    result.height = gif->SHeight;

    const ColorMapObject* global_map = gif->SColorMap;
    // Opaque white unless the global table holds the background index.
    std::uint32_t background = 0xFFFFFFFFu;
    if (global_map && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < global_map->ColorCount) {
        const GifColorType& c = global_map->Colors[gif->SBackGroundColor];
        background = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
    }

    QImage screen;
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::vector<GifPixelType> line;
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            // Data that simply stops between records, after at least one complete frame, counts as
            // success with trailer_missing set; with no frame yet, or with input left over, it is
            // an error.
            if (gif->Error == D_GIF_ERR_READ_FAILED && source.ended() && result.frame_count > 0) {
                result.trailer_missing = true;
                return result;
            }
            return fail({});
        }
        if (type == TERMINATE_RECORD_TYPE) return result;

        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) return fail({});
            // The first byte of a block is its length, and the four bytes of a graphic control
            // must be there before they are unpacked.
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
                DGifExtensionToGCB(block[0], block + 1, &control);
            // The remaining sub-blocks must be read to the end, or the next record type would be
            // taken from the middle of this extension.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) return fail({});
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) return fail(QStringLiteral("damaged GIF file"));

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return fail({});
        const GifImageDesc desc = gif->Image;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > 65535 || desc.Height > 65535)
            return fail(QStringLiteral("damaged GIF frame"));
        if (screen.isNull()) {
            // A screen of no size takes the first frame's extent.
            if (result.width == 0 || result.height == 0) {
                result.width = std::min(kMaxPictureSide + 1, desc.Left + desc.Width);
                result.height = std::min(kMaxPictureSide + 1, desc.Top + desc.Height);
                if (!picture_size_allowed(result.width, result.height))
                    return fail(QStringLiteral("the GIF screen is too large"));
            }
            screen = QImage(result.width, result.height, QImage::Format_RGB32);
            if (screen.isNull()) return fail(QStringLiteral("not enough memory for the GIF screen"));
            screen.fill(background);
        }

        // A frame's own table replaces the global one entirely.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : global_map;
        std::uint32_t colours[256];
        for (int i = 0; i < 256; ++i) {
            if (map && i < map->ColorCount) {
                const GifColorType& c = map->Colors[i];
                colours[i] = 0xFF000000u | std::uint32_t(c.Red) << 16 | std::uint32_t(c.Green) << 8 | c.Blue;
            } else {
                // Indices past the end of a table are black. With no table at all they become
                // greys: index 128 gives 0xFF808080.
                colours[i] = map ? 0xFF000000u : 0xFF000000u | std::uint32_t(i) * 0x010101u;
            }
        }
        // Without a transparent index this is NO_TRANSPARENT_COLOR, -1, which no pixel equals.
        const int transparent = control.TransparentColor;
        const QRect rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height).intersected(screen.rect());
        QImage before;
        // Saved before any pixel is drawn, as it is put back once the sink has seen the frame.
        if (control.DisposalMode == DISPOSE_PREVIOUS) before = screen.copy();

        line.resize(static_cast<std::size_t>(desc.Width));
        // Rows off the screen are still decoded, since the compressed data can only be read in
        // order; just the drawing is skipped.
        for (int n = 0; n < desc.Height; ++n) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) return fail({});
            const int y = desc.Top + (desc.Interlace ? interlaced_row(n, desc.Height) : n);
            if (y < rect.top() || y > rect.bottom()) continue;
            // scanLine detaches a shared image, so screens a sink has kept are not changed by
            // later drawing.
            auto* row = reinterpret_cast<std::uint32_t*>(screen.scanLine(y));
            for (int x = rect.left(); x <= rect.right(); ++x) {
                const int k = line[static_cast<std::size_t>(x - desc.Left)];
                if (k != transparent) row[x] = colours[k];
            }
        }
        ++result.frame_count;
        // Called before disposal, so the sink gets the frame as shown. An empty sink lets the
        // frames be counted only; one that returns false ends the read with an error.
        if (sink && !sink(screen, rect, control.DelayTime)) return fail(QStringLiteral("stopped"));

        if (control.DisposalMode == DISPOSE_BACKGROUND && !rect.isEmpty()) {
            for (int y = rect.top(); y <= rect.bottom(); ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(screen.scanLine(y));
                // QRect's right edge is inclusive, hence the + 1 for the end of the range.
                std::fill(row + rect.left(), row + rect.right() + 1, background);
            }
        } else if (control.DisposalMode == DISPOSE_PREVIOUS) {
            screen = before;
        }
        // A graphic control applies to one image only; the next frame starts from the defaults.
        control = {DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
}

}  // namespace

GifReadResult read_gif(QByteArrayView bytes, const GifFrameSink& sink) {
    Source source;
    source.data = bytes.data();
    source.size = bytes.size();
    return read_gif_from(source, sink);
}

GifReadResult read_gif_file(const QString& path, const GifFrameSink& sink) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GifReadResult result;
        result.error = QStringLiteral("the GIF file cannot be opened");
        return result;
    }
    Source source;
    source.device = &file;
    return read_gif_from(source, sink);
}

DecodedGif decode_gif(QByteArrayView bytes) {
    DecodedGif out;
    qint64 held = 0;
    bool too_large = false;
    GifReadResult r = read_gif(bytes, [&](const QImage& screen, const QRect& rect, int delay) {
        // The frame is counted before it is stored. At 1920 x 1080 one takes 8,294,400 bytes, so
        // 258 fit under the limit and the 259th stops the read.
        held += screen.sizeInBytes();
        if (held > kMaxHeldBytes) {
            too_large = true;
            return false;
        }
        out.frames.push_back(screen);
        out.rects.push_back(rect);
        out.delays_hundredths.push_back(delay);
        return true;
    });
    // Replaces the "stopped" that the refusing sink caused with the real reason.
    if (too_large) r.error = QStringLiteral("the GIF animation is too large to hold in memory");
    static_cast<GifReadResult&>(out) = r;
    // A failed decode gives no partial animation: the lists are emptied and the count is brought
    // in line with them.
    if (!out.ok()) {
        out.frames.clear();
        out.rects.clear();
        out.delays_hundredths.clear();
        out.frame_count = 0;
    }
    return out;
}

DecodedGif decode_gif_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        DecodedGif out;
        out.error = QStringLiteral("the GIF file cannot be opened");
        return out;
    }
    const qint64 size = file.size();
    if (size > 0) {
        // The mapping lasts as long as file is open, which covers the whole decode; the frames
        // hold their own pixels. An empty size or a refused mapping falls through to reading
        // everything into memory.
        if (const uchar* mapped = file.map(0, size))
            return decode_gif(QByteArrayView(reinterpret_cast<const char*>(mapped), size));
    }
    const QByteArray bytes = file.readAll();
    return decode_gif(bytes);
}

}  // namespace platform
