/*
 * Keeps pictures in one process-wide table and hands out numbers for them, so that callers work
 * with handles instead of images. New pictures, whether from BMP bytes, a capture, the clipboard
 * or a copy, end in store, which gives the handle. Operations on a handle look it up first and
 * report an unknown one through their result or do nothing; an unknown copy target is different,
 * since a bitmap is made for it. An entry stays until bitmap_delete erases it.
 */
#include "app/bitmap_operations.h"

#include "frames/recording/recording_targets.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/media/private_folder.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QStandardPaths>
#include <QtEndian>

#include <cstring>
#include <limits>
#include <unordered_map>

namespace app {

namespace {

// The depth is kept beside the image because the format alone cannot tell it: depths 4 and 8 are
// both held as Format_Indexed8. The format must be the one in_depth gives for the depth, as
// bmp_rows reads the rows by depth.
struct Bitmap {
    QImage image;
    int depth = 32;
};

std::unordered_map<BitmapHandle, Bitmap> bitmaps;
// The last number given out. store counts on from it, so a deleted handle is not reused before the
// 32-bit count has wrapped.
BitmapHandle last_handle = 0;

constexpr int file_header_size = 14;
constexpr int info_header_size = 40;
constexpr int colour_entry_size = 4;
constexpr int pixel_offset = file_header_size + info_header_size + colour_entry_size;  // 58
constexpr const char* load_file_name = "位图操作类_载入位图.bmp";
constexpr std::uint32_t invalid_colour = 0xFFFFFFFFu;

bool valid_depth(int depth) {
    return depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
}

bool valid_size(int width, int height) {
    return width >= 1 && height >= 1 && width <= platform::kMaxPictureSide && height <= platform::kMaxPictureSide;
}

// The sixteen colours of a 4-bit bitmap.
QList<QRgb> sixteen_colours() {
    static const QList<QRgb> colours = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
    };
    return colours;
}

// The image in the layout of a bitmap of depth bits per pixel.
QImage in_depth(const QImage& image, int depth) {
    // ThresholdDither maps each pixel to its closest table colour. Depth 4 takes one byte per
    // pixel in memory because QImage has no 4-bit format; only the sixteen-colour table limits it.
    switch (depth) {
    case 1:
        return image.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    case 4:
        return image.convertToFormat(QImage::Format_Indexed8, sixteen_colours(), Qt::ThresholdDither);
    case 8:
        return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    case 16:
        return image.convertToFormat(QImage::Format_RGB555);
    case 24:
        return image.convertToFormat(QImage::Format_RGB888);
    default:
        return image.convertToFormat(QImage::Format_RGB32);
    }
}

// Takes the image over and returns its new handle. A null image gives 0, so callers can pass on
// the result of a conversion unchecked.
BitmapHandle store(QImage image, int depth) {
    if (image.isNull()) return 0;
    // Skips 0, which means no bitmap, and numbers still in use. After 0xFFFFFFFF the counter wraps
    // to 0 and the loop moves on to 1, then to the next free number.
    do {
        ++last_handle;
    } while (last_handle == 0 || bitmaps.count(last_handle) != 0);
    bitmaps[last_handle] = Bitmap{std::move(image), depth};
    return last_handle;
}

// The pointer goes into the map: adding other bitmaps leaves it valid, erasing this handle ends
// it.
const Bitmap* find(BitmapHandle handle) {
    const auto it = bitmaps.find(handle);
    return it == bitmaps.end() ? nullptr : &it->second;
}

Bitmap* find_mutable(BitmapHandle handle) {
    const auto it = bitmaps.find(handle);
    return it == bitmaps.end() ? nullptr : &it->second;
}

// Bits per pixel of the display: what a screen-compatible bitmap has.
int display_depth() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int depth = screen ? screen->depth() : 32;
    // A 15-bit screen gives 16 and a 24-bit one gives 32.
    if (depth <= 8) return 8;
    if (depth <= 16) return 16;
    return 32;
}

bool paintable(const QImage& image) {
    return image.format() != QImage::Format_Indexed8 && image.format() != QImage::Format_Mono;
}

// Pixels of the bitmap's rows, bottom-up, padded to 4 bytes, in the file's bit count.
QByteArray bmp_rows(const Bitmap& bitmap, int& bit_count) {
    const int width = bitmap.image.width();
    const int height = bitmap.image.height();
    QImage source = bitmap.image;
    bit_count = bitmap.depth;
    if (bit_count <= 8) {
        // No room for a colour table: such bitmaps are written as true colour.
        bit_count = 24;
        source = source.convertToFormat(QImage::Format_RGB888);
    }
    // Rounds the row up to whole 32-bit units. Three pixels at 24 bits are 72 bits: (72 + 31) / 32
    // = 3 units, so 12 bytes, of which the last 3 are padding and keep the zeros of the fill.
    const qsizetype row_bytes = ((qsizetype(width) * bit_count + 31) / 32) * 4;
    QByteArray rows(row_bytes * height, '\0');
    for (int y = 0; y < height; ++y) {
        // The file's first row is the image's lowest: with height 2, y = 0 reads row 1 and y = 1
        // reads row 0.
        const uchar* in = source.constScanLine(height - 1 - y);
        auto* out = reinterpret_cast<uchar*>(rows.data()) + row_bytes * y;
        switch (bit_count) {
        case 16:
            // Qt's RGB555 is the DIB's 5-5-5, little-endian.
            std::memcpy(out, in, std::size_t(width) * 2);
            break;
        case 24:
            // RGB888 holds red, green, blue in memory and the file wants blue, green, red, so the
            // outer bytes change places.
            for (int x = 0; x < width; ++x) {
                out[3 * x] = in[3 * x + 2];
                out[3 * x + 1] = in[3 * x + 1];
                out[3 * x + 2] = in[3 * x];
            }
            break;
        default: {
            const auto* pixels = reinterpret_cast<const QRgb*>(in);
            for (int x = 0; x < width; ++x) {
                out[4 * x] = uchar(qBlue(pixels[x]));
                out[4 * x + 1] = uchar(qGreen(pixels[x]));
                out[4 * x + 2] = uchar(qRed(pixels[x]));
                out[4 * x + 3] = 0;
            }
            break;
        }
        }
    }
    return rows;
}

// Red goes into the lowest byte: red 0x12, green 0x34 and blue 0x56 give 0x00563412. rgb_of goes
// the other way and ignores the top byte.
std::uint32_t bgr_of(QRgb rgb) {
    return std::uint32_t(qRed(rgb)) | (std::uint32_t(qGreen(rgb)) << 8) | (std::uint32_t(qBlue(rgb)) << 16);
}

QRgb rgb_of(std::uint32_t bgr) { return qRgb(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)); }

// Compares squared distances in RGB. For (200, 0, 0) in the sixteen-colour table, (255, 0, 0) is
// 3025 away and (128, 0, 0) is 5184 away, so index 9 wins. A tie goes to the lower index, and an
// empty table gives 0.
int nearest_index(const QList<QRgb>& table, QRgb colour) {
    int best = 0;
    long long best_distance = std::numeric_limits<long long>::max();
    for (int i = 0; i < table.size(); ++i) {
        const long long dr = qRed(table[i]) - qRed(colour);
        const long long dg = qGreen(table[i]) - qGreen(colour);
        const long long db = qBlue(table[i]) - qBlue(colour);
        const long long distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    return best;
}

}  // namespace

BitmapHandle BitmapHelper::bitmap_from_picture_bytes(QByteArrayView bytes) {
    const QString folder = temp_folder_path(1);
    if (folder.isEmpty()) return 0;
    const QString path = folder + QString::fromUtf8(load_file_name);
    QFile::remove(path);
    QFile file(path);
    // A fresh file in our private folder, never one that something else put there.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return 0;
    const bool written = file.write(bytes.data(), bytes.size()) == bytes.size();
    // Closing flushes the buffered bytes; bitmap_load_file opens the path anew and could otherwise
    // miss the end of the picture.
    file.close();
    const BitmapHandle handle = written ? bitmap_load_file(path) : 0;
    QFile::remove(path);
    return handle;
}

BitmapHandle BitmapHelper::bitmap_load_file(const QString& file_name) {
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return bitmap_from_file_bytes(file.readAll());
}

BitmapHandle BitmapHelper::bitmap_from_file_bytes(QByteArrayView bytes) {
    const QImage image = platform::decode_bmp(bytes);
    if (image.isNull()) return 0;
    return store(in_depth(image, 32), 32);
}

BitmapHandle BitmapHelper::bitmap_capture(platform::X11Window window, std::optional<int> depth) {
    // No depth means the display's, while an explicit 0 is a request of its own; that is why the
    // parameter is optional instead of having 0 as its default.
    const int bits = depth.value_or(display_depth());
    platform::ScreenCapturer& capture = frames::screen_capturer();
    if (window == 0) {
        const int screen_bits = bits == 0 ? 32 : bits;
        if (!valid_depth(screen_bits)) return 0;
        const QImage screen = capture.capture_screen();
        if (screen.isNull()) return 0;
        return store(in_depth(screen, screen_bits), screen_bits);
    }
    if (!capture.window_exists(window) || capture.is_iconic(window) || !capture.is_viewable(window)) return 0;
    if (bits != 0 && !valid_depth(bits)) return 0;
    const QRect window_rect = capture.window_rect(window);
    const QImage whole = capture.capture(window_rect);
    if (whole.isNull()) return 0;
    const QRect client = capture.client_rect(window);
    if (client.isEmpty()) return 0;
    // The client area, one pixel wider and higher, cut from the window's picture.
    QImage area(client.width() + 1, client.height() + 1, QImage::Format_RGB32);
    area.fill(Qt::black);
    {
        QPainter painter(&area);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        // The offset is the window's corner seen from the client corner. A window at (100, 100)
        // with its client area at (104, 126) is drawn at (-4, -26), so the first client pixel
        // lands on (0, 0).
        painter.drawImage(window_rect.topLeft() - client.topLeft(), whole);
    }
    if (bits == 0) return store(std::move(area), 32);
    return store(in_depth(area.copy(0, 0, client.width(), client.height()), bits), bits);
}

BitmapHandle BitmapHelper::bitmap_blank(int width, int height) {
    if (!valid_size(width, height)) return 0;
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::black);
    return store(std::move(image), 32);
}

QByteArray BitmapHelper::bitmap_to_file_bytes(BitmapHandle handle) {
    const Bitmap* bitmap = find(handle);
    if (!bitmap) return {};
    int bit_count = 0;
    // Sets bit_count too, which can differ from the stored depth, so it has to run before the
    // header is written.
    const QByteArray rows = bmp_rows(*bitmap, bit_count);
    // Starts zeroed, so the fields not set below say no compression and no colour count. A 3 x 2
    // bitmap at 24 bits has 2 rows of 12 bytes and a file size of 58 + 24 = 82.
    QByteArray bytes(pixel_offset, '\0');
    char* header = bytes.data();
    header[0] = 'B';
    header[1] = 'M';
    qToLittleEndian<quint32>(quint32(pixel_offset + rows.size()), header + 2);
    qToLittleEndian<quint32>(quint32(pixel_offset), header + 10);
    char* info = header + file_header_size;
    qToLittleEndian<quint32>(info_header_size, info);
    qToLittleEndian<qint32>(bitmap->image.width(), info + 4);
    qToLittleEndian<qint32>(bitmap->image.height(), info + 8);  // positive: bottom-up
    qToLittleEndian<quint16>(1, info + 12);
    qToLittleEndian<quint16>(quint16(bit_count), info + 14);
    qToLittleEndian<quint32>(quint32(rows.size()), info + 20);
    // Appending may move the buffer and leave header and info dangling, so the header fields are
    // written before it.
    bytes += rows;
    return bytes;
}

BitmapHandle BitmapHelper::bitmap_copy(BitmapHandle handle) {
    const Bitmap* bitmap = find(handle);
    if (!bitmap) return 0;
    return store(bitmap->image.copy(), bitmap->depth);
}

bool BitmapHelper::bitmap_copy_part(BitmapHandle source, BitmapHandle& target, int x, int y, int width,
                                    int height, int dest_x, int dest_y) {
    const Bitmap* from = find(source);
    if (!from) return false;
    // With a source 100 wide and x = 30 the rest is 70. An x at or past the right edge gives 0 or
    // less, which valid_size refuses.
    if (width < 1) width = from->image.width() - x;
    if (height < 1) height = from->image.height() - y;
    if (!valid_size(width, height)) return false;
    // An unknown target, such as 0 or a deleted handle, gets a new bitmap of just the copied size,
    // and the caller's variable receives its handle. A known target keeps its own size and depth.
    if (!find(target)) {
        QImage blank(width, height, QImage::Format_RGB32);
        blank.fill(Qt::black);
        // The source may be deleted through the same table: copy what it holds first.
        const int depth = from->depth;
        const BitmapHandle made = store(in_depth(blank, depth), depth);
        if (made == 0) return false;
        target = made;
        from = find(source);
    }
    Bitmap* to = find_mutable(target);
    // The canvas separates from the stored image when painting starts, so a copy within one bitmap
    // reads the old pixels even where the two areas overlap.
    QImage canvas = paintable(to->image) ? to->image : to->image.convertToFormat(QImage::Format_RGB32);
    {
        QPainter painter(&canvas);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QImage& pixels = paintable(from->image) ? from->image : from->image.convertToFormat(QImage::Format_RGB32);
        // What lies outside the source leaves the target's pixels as they were.
        const QRect wanted(x, y, width, height);
        // Clipping at the left or top has to shift the destination as well: x = -2 with width 5
        // leaves source columns 0 to 2, which are drawn 2 to the right of dest_x.
        const QRect inside = wanted & pixels.rect();
        if (!inside.isEmpty()) {
            painter.drawImage(QPoint(dest_x, dest_y) + (inside.topLeft() - wanted.topLeft()), pixels, inside);
        }
    }
    // A canvas made as RGB32 for a colour-table bitmap is converted back, which keeps format and
    // depth in step. The block above has ended the painter, as it must before the canvas is moved.
    to->image = paintable(to->image) ? std::move(canvas) : in_depth(canvas, to->depth);
    return true;
}

bool BitmapHelper::bitmap_draw(BitmapHandle handle, quintptr window) {
    const Bitmap* bitmap = find(handle);
    if (!bitmap || window == 0) return false;
    // QWidget::find knows only this process's widgets. For another window it returns null, both
    // casts then give null, and the result is false.
    QWidget* widget = QWidget::find(WId(window));
    if (auto* board = qobject_cast<platform::DrawingBoard*>(widget)) {
        const QImage image = bitmap->image.convertToFormat(QImage::Format_RGB32);
        board->draw_picture(image, 0, 0, image.width(), image.height());
        return true;
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setPixmap(QPixmap::fromImage(bitmap->image));
        return true;
    }
    return false;
}

void BitmapHelper::bitmap_to_clipboard(BitmapHandle handle) {
    const Bitmap* bitmap = find(handle);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!bitmap || !clipboard) return;
    clipboard->setImage(bitmap->image.convertToFormat(QImage::Format_RGB32));
}

BitmapHandle BitmapHelper::bitmap_from_clipboard() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return 0;
    const QImage image = clipboard->image();
    if (image.isNull()) return 0;
    return store(in_depth(image, 32), 32);
}

int BitmapHelper::bitmap_width(BitmapHandle handle) const {
    const Bitmap* bitmap = find(handle);
    return bitmap ? bitmap->image.width() : 0;
}

int BitmapHelper::bitmap_height(BitmapHandle handle) const {
    const Bitmap* bitmap = find(handle);
    return bitmap ? bitmap->image.height() : 0;
}

int BitmapHelper::bitmap_depth(BitmapHandle handle) const {
    const Bitmap* bitmap = find(handle);
    return bitmap ? bitmap->depth : 0;
}

std::uint32_t BitmapHelper::bitmap_get_pixel(BitmapHandle handle, int x, int y) const {
    const Bitmap* bitmap = find(handle);
    if (!bitmap || !bitmap->image.valid(x, y)) return invalid_colour;
    return bgr_of(bitmap->image.pixel(x, y));
}

void BitmapHelper::bitmap_set_pixel(BitmapHandle handle, int x, int y, std::uint32_t colour) {
    Bitmap* bitmap = find_mutable(handle);
    if (!bitmap || !bitmap->image.valid(x, y)) return;
    QImage& image = bitmap->image;
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono) {
        // For these formats setPixel takes a table index, not a colour, so the nearest entry is
        // stored and may read back as a different colour.
        image.setPixel(x, y, uint(nearest_index(image.colorTable(), rgb_of(colour))));
    } else {
        image.setPixel(x, y, rgb_of(colour));
    }
}

// An unknown handle, 0 included, is ignored, so cleanup can delete without checking.
void BitmapHelper::bitmap_delete(BitmapHandle handle) { bitmaps.erase(handle); }

QString BitmapHelper::temp_folder_path(int kind) {
    constexpr int history = 0x22;
    if (kind == 1 || kind == history) {
        const QString folder = platform::private_temp_folder();
        // The slash is added only to a real path. On an empty one it would give "/" and send the
        // caller's file name to the root folder.
        return folder.isEmpty() ? QString() : folder + QLatin1Char('/');
    }
    struct Folder {
        int kind;
        QStandardPaths::StandardLocation location;
    };
    static constexpr Folder folders[] = {
        {0x00, QStandardPaths::DesktopLocation},       {0x05, QStandardPaths::DocumentsLocation},
        {0x0D, QStandardPaths::MusicLocation},         {0x0E, QStandardPaths::MoviesLocation},
        {0x10, QStandardPaths::DesktopLocation},       {0x14, QStandardPaths::FontsLocation},
        {0x1A, QStandardPaths::GenericConfigLocation}, {0x1C, QStandardPaths::GenericDataLocation},
        {0x20, QStandardPaths::GenericCacheLocation},  {0x27, QStandardPaths::PicturesLocation},
        {0x28, QStandardPaths::HomeLocation},
    };
    for (const Folder& folder : folders) {
        if (folder.kind != kind) continue;
        const QString path = QStandardPaths::writableLocation(folder.location);
        return path.isEmpty() ? QString() : path + QLatin1Char('/');
    }
    return {};
}

int live_bitmap_count() { return int(bitmaps.size()); }

QByteArray capture_client_area_through_bitmaps(platform::X11Window window) {
    platform::ScreenCapturer& capture = frames::screen_capturer();
    const QRect client = capture.client_rect(window);
    // A window that is gone has no client area; copying "the rest of the screen" would not do.
    if (window == 0 || client.isEmpty()) return {};
    BitmapHelper bitmaps_of;
    const BitmapHandle screen = bitmaps_of.bitmap_capture(0, 24);
    if (capture.is_iconic(window)) {
        bitmaps_of.bitmap_delete(screen);
        return {};
    }
    // Starting from 0 makes bitmap_copy_part create the part at the screen bitmap's 24 bits. Had
    // the capture failed, the copy would return false, part would stay 0 and the bytes would come
    // out empty.
    BitmapHandle part = 0;
    bitmaps_of.bitmap_copy_part(screen, part, client.x(), client.y(), client.width(), client.height());
    const QByteArray bytes = bitmaps_of.bitmap_to_file_bytes(part);
    bitmaps_of.bitmap_delete(part);
    bitmaps_of.bitmap_delete(screen);
    return bytes;
}

}  // namespace app
