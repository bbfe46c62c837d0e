// GIF encoder benchmark: our encoder against ffmpeg (palettegen/paletteuse) and gifsicle -O3
// on the same frames. Prints file sizes, quality (PSNR of the decoded frames against the
// source) and times. See bench/README.md.
#include "platform/codecs/colour_depth.h"
#include "platform/codecs/gif_decoder.h"
#include "platform/codecs/gif_encoder.h"

#include "bench_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QHash>

#include <cmath>
#include <cstdarg>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Draws made-up desktop and video animations in memory and puts each of them through one measuring
// pass. main builds a scene, hands it to bench() with the parsed options and drops it before the
// next. bench() encodes the frames in memory with our encoder, gives ffmpeg the same pixels as a
// raw file and gifsicle ffmpeg's result, then decodes each file for its quality. The plain pass
// has to come before the dithered one, which is judged against its size and its drift. One Goals
// object runs through all scenes; it collects the misses that decide the exit status and the sizes
// that --record writes.
struct Options {
    int frames = 0;      // 0: each scene's own count
    int threads = 0;
    int rounds = 3;      // CPU runs of ours on one thread and of ffmpeg, alternating; the least counts
    QString keep;        // folder to keep the files in
    QString only;        // run one scene
    QString record;      // file to write our sizes to
    QString compare;     // file of sizes written earlier by --record, to hold ours to
};

// One animation with the facts that pick its goals. There must be at least one frame, and all have
// the same size, because the encoders take the picture size from frames[0]. A delay of 10
// hundredths becomes 100 / 10 = 10 frames a second for ffmpeg. A lossless scene is run without
// dithering only and must come back with every pixel exact.
struct Scene {
    QString name;
    QString what;
    std::vector<QImage> frames;
    int delay = 10;  // hundredths
    bool lossless = false;
    bool steady = false;  // looks the same throughout: the last frame's PSNR is held to the first's
};

// ---------- scenes ----------

void draw_window(QPainter& p, QRect r, const QString& title, QColor title_colour, bool flat) {
    // Without antialiasing the edges fall on whole pixels and add no blended shades, which the
    // flat scene needs to stay below 256 colours.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QColor(0x70, 0x70, 0x70));
    // A one-pixel pen draws the right and bottom lines just outside the given rectangle, so it is
    // made one pixel smaller to keep the border inside r.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, title_colour);
    g.setColorAt(1, title_colour.lighter(160));
    // The flat look gets a single colour here, since a gradient would add many shades of its own.
    if (flat)
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 22), title_colour);
    else
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 22), g);
    p.setPen(Qt::white);
    p.drawText(QRect(r.left() + 8, r.top() + 1, r.width() - 16, 22), Qt::AlignVCenter, title);
}

// A photo-like picture: a smooth landscape of colour with fine texture.
QImage photo(int w, int h, int t, unsigned seed) {
    // The generator's sequence is fixed by its seed, so the same arguments give the same texture
    // in every run and recorded sizes stay comparable.
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Each step of t slides the picture two pixels to the left; the separate t terms in
            // the sines below also bend its shapes, so the motion is no pure shift that could be
            // copied.
            const double fx = (x + 2.0 * t) / w, fy = y / double(h);
            // v stays within 0 and 1. Red therefore runs from 60 to 250, while green can fall to
            // 90 - 100 = -10 where its sine is at its lowest.
            const double v = std::sin(7 * fx + 3 * std::sin(5 * fy + 0.1 * t)) * 0.5 + 0.5;
            int r = int(60 + 150 * v + 40 * fy);
            int g = int(90 + 100 * std::sin(3 * fy + 2 * fx) + 40 * v);
            int b = int(140 + 90 * std::cos(4 * fx - 2 * fy + 0.05 * t));
            // One value from -4 to 4 is added to all three channels, so the texture changes
            // brightness rather than hue.
            const int noise = int(rng() % 9) - 4;
            // The clamp is needed because qRgb keeps only the low 8 bits of each channel: a green
            // of -10 would turn into 246.
            row[x] = qRgb(std::clamp(r + noise, 0, 255), std::clamp(g + noise, 0, 255), std::clamp(b + noise, 0, 255));
        }
    }
    return image;
}

// A screen recording: two windows, typing, a moving pointer, a menu, a scroll. `flat`: no
// smoothed text and no gradients, so that every frame has fewer than 256 colours.
enum class Look { flat, smooth, photo };
// Draws every frame from scratch as a function of its index i alone, so a frame does not depend on
// the one before, and the points at which things happen scale with count.
Scene screen_scene(int count, Look look) {
    Scene s;
    const bool with_photo = look == Look::photo;
    const bool flat = look == Look::flat;
    s.name = flat ? "flat" : with_photo ? "mixed" : "screen";
    s.what = flat ? "800x600 screen, flat colours, unsmoothed text (typing, pointer, menu, scroll)"
         : with_photo ? "800x600 screen with a photo in a window (typing, pointer, menu, scroll)"
                      : "800x600 screen, smoothed text, gradients (typing, pointer, menu, scroll)";
    // Fewer than 256 colours fit a GIF colour table without loss, so bench() demands an exact
    // result for this look and skips the dithered run.
    s.lossless = flat;
    const int w = 800, h = 600;
    // Drawn once, outside the loop, so the photo in the window is the same in every frame and only
    // its many colours make the scene harder.
    const QImage picture = photo(300, 200, 0, 5);
    const QString text =
        "The quick brown fox jumps over the lazy dog. Screen recordings are mostly still: "
        "only the changed rectangle of each frame needs storing, and the rest stays as it was. ";
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
    // Smoothed glyph edges would bring in shades between text and background and break the colour
    // limit of the flat look.
    if (flat) font.setStyleStrategy(QFont::NoAntialias);
    for (int i = 0; i < count; ++i) {
        QImage frame(w, h, QImage::Format_RGB32);
        QPainter p(&frame);
        p.fillRect(frame.rect(), QColor(0x3A, 0x6E, 0xA5));
        p.fillRect(QRect(0, h - 30, w, 30), QColor(0x20, 0x20, 0x28));
        p.setFont(font);
        draw_window(p, QRect(30, 30, 480, 420), "notes.txt - Editor", QColor(0x00, 0x50, 0x90), flat);
        draw_window(p, QRect(440, 120, 330, 300), with_photo ? "holiday.jpg" : "Properties", QColor(0x60, 0x60, 0x60), flat);
        if (with_photo) {
            p.drawImage(QPoint(455, 150), picture);
        } else {
            p.setPen(Qt::black);
            for (int k = 0; k < 10; ++k) p.drawText(QPoint(455, 165 + 22 * k), QString("Setting %1: value %2").arg(k).arg(k * 7));
        }
        // Typed text, wrapped; after 60 % of the frames the editor scrolls by a line.
        const int typed = std::min<int>(int(text.size()) * 3, 2 + i * 2);
        QString shown;
        for (int k = 0; k < typed; ++k) shown += text[k % text.size()];
        p.setRenderHint(QPainter::TextAntialiasing, !flat);
        p.setPen(QColor(0x10, 0x10, 0x10));
        // The scroll is one single jump of 16 pixels. With 120 frames the limit is 72, so frames 0
        // to 72 stand still and frame 73 is the first one moved up.
        const int scroll = i > count * 6 / 10 ? 16 : 0;
        // Keeps the text inside the editor: the scrolled first line must not run into the title
        // bar above y = 54, nor long text out of the window's bottom.
        p.setClipRect(QRect(32, 54, 400, 390));
        p.drawText(QRect(36, 58 - scroll, 392, 800), Qt::TextWordWrap, shown);
        p.setClipping(false);
        // A menu is open during the second fifth.
        if (i > count / 5 && i < 2 * count / 5) {
            // With 120 frames the menu shows in frames 25 to 47. Opening uncovers nothing, but
            // closing makes the encoder bring back the text that was beneath it.
            p.fillRect(QRect(60, 80, 150, 120), QColor(0xFF, 0xFF, 0xE8));
            p.setPen(QColor(0x99, 0x33, 0x00));
            for (int k = 0; k < 5; ++k) p.drawText(QPoint(70, 100 + 22 * k), QString("Menu item %1").arg(k + 1));
        }
        // Runs from 0 in the first frame to 1 in the last; the lower limit of 1 avoids dividing by
        // zero when there is a single frame.
        const double t = i / double(std::max(1, count - 1));
        // The pointer crosses from x = 100 to x = 650 along one full sine wave, passing over both
        // windows, so a small area changes in every frame.
        bench_support::draw_cursor(p, QPointF(100 + 550 * t, 300 + 120 * std::sin(6.28 * t)));
        // Painting ends before the frame is copied into the list, so that the copy can share the
        // finished pixels instead of duplicating an image still being painted.
        p.end();
        s.frames.push_back(frame);
    }
    return s;
}

// Video-like content: everything moves every frame.
Scene video_scene(int count) {
    Scene s;
    s.name = "video";
    s.what = "320x240 moving photo-like picture";
    for (int i = 0; i < count; ++i) {
        // A new seed for each frame changes the noise everywhere, so hardly any area stays still
        // long enough to be left out of the next frame.
        QImage frame = photo(320, 240, i, 100 + unsigned(i));
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QColor(0xE0, 0x30, 0x30));
        p.setPen(Qt::NoPen);
        // The disc moves 8 pixels a frame and leaves over the right edge: in frame 39 its centre
        // is at x = 352, beyond the 320 pixels of the picture.
        p.drawEllipse(QPointF(40 + 8 * i, 120 + 60 * std::sin(i * 0.3)), 25, 25);
        p.end();
        s.frames.push_back(frame);
    }
    return s;
}

// ---------- recordings of a desktop: 800x600 at 10 frames a second ----------

const QString kProse =
    "Recording a desktop mostly records stillness: the text stays where it is, the windows stay "
    "where they are, and what moves is small. A title bar may shade its colours, a page may "
    "scroll, a video may play in a corner. Each of these asks something else of the encoder. ";

// A desktop window whose title bar is a gradient starting `shift` pixels to the right (a
// shifted, mirrored gradient: it moves without a seam), with smoothed text in it.
void draw_desktop_window(QPainter& p, QRect r, const QString& title, QColor colour, double shift) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, QColor(0xFA, 0xFA, 0xF7));
    p.setPen(QColor(0x66, 0x66, 0x70));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    const QRect bar(r.left() + 1, r.top() + 1, r.width() - 2, 24);
    // The gradient spans three quarters of the bar, so part of its mirrored repeat is visible as
    // well. For the 520 pixel wide editor that is 518 * 0.75 = 388.5 pixels.
    QLinearGradient g(QPointF(bar.left() + shift, 0), QPointF(bar.left() + shift + bar.width() * 0.75, 0));
    // Outside its span the gradient runs back the way it came, so no hard edge appears at any
    // shift.
    g.setSpread(QGradient::ReflectSpread);
    g.setColorAt(0, colour);
    g.setColorAt(1, colour.lighter(175));
    p.fillRect(bar, g);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setPen(Qt::white);
    p.drawText(bar.adjusted(8, 0, -8, 0), Qt::AlignVCenter, title);
}

// Paints the background, the task bar and a clock that never changes, so nothing here differs
// between frames. The clock uses the painter's current font, which callers set first.
void draw_desktop(QPainter& p) {
    p.fillRect(QRect(0, 0, 800, 600), QColor(0x2F, 0x5F, 0x8F));
    p.fillRect(QRect(0, 570, 800, 30), QColor(0x1C, 0x1C, 0x24));
    p.setPen(QColor(0xE0, 0xE0, 0xE0));
    p.drawText(QRect(700, 570, 90, 30), Qt::AlignVCenter | Qt::AlignRight, "10:42");
}

QFont desktop_font(int pixels) {
    QFont font("DejaVu Sans");
    // A size in pixels rather than points keeps the text the same whatever resolution the screen
    // reports.
    font.setPixelSize(pixels);
    return font;
}

// A still desktop: two windows of smoothed text, only the editor's title-bar gradient moves,
// by a fraction of a pixel each frame (so its shades change slowly), and its caret blinks.
Scene still_scene(int count) {
    Scene s;
    s.name = "still";
    s.what = "800x600 still text, a title-bar gradient moving a little each frame";
    // The content barely changes, so a falling PSNR would come from errors piling up over the
    // animation; bench() holds the last frame to the first for this reason.
    s.steady = true;
    for (int i = 0; i < count; ++i) {
        QImage frame(800, 600, QImage::Format_RGB32);
        QPainter p(&frame);
        p.setFont(desktop_font(13));
        draw_desktop(p);
        // Drawn before the editor, which covers the left 50 pixels of this window and the start of
        // its lines.
        draw_desktop_window(p, QRect(500, 60, 270, 260), "Details", QColor(0x50, 0x50, 0x58), 0);
        p.setPen(QColor(0x20, 0x20, 0x20));
        for (int k = 0; k < 9; ++k) p.drawText(QPoint(512, 110 + 22 * k), QString("Property %1: %2").arg(k + 1).arg(k * 13 + 4));
        const QRect editor(30, 30, 520, 500);
        // The shift grows by 0.7 pixels a frame, 69.3 pixels after 99 steps, so most shades in the
        // bar change by very little at a time.
        draw_desktop_window(p, editor, "report.txt - Editor", QColor(0x10, 0x48, 0x88), 0.7 * i);
        p.setPen(QColor(0x14, 0x14, 0x14));
        p.drawText(editor.adjusted(10, 34, -10, -10), Qt::TextWordWrap, kProse + kProse + kProse + kProse);
        // The caret shows in frames 0 to 4, is gone in 5 to 9 and so on: half a second each at 10
        // frames a second.
        if ((i / 5) % 2 == 0) p.fillRect(QRect(editor.left() + 200, editor.bottom() - 40, 1, 15), Qt::black);
        p.end();
        s.frames.push_back(frame);
    }
    return s;
}

// A page that scrolls: headings, smoothed prose, coloured lines and a figure, a few pixels
// more each frame, and the scroll bar's thumb with it.
Scene scroll_scene(int count) {
    Scene s;
    s.name = "scroll";
    s.what = "800x600 a document page scrolling by 5 pixels a frame";
    const QRect window(20, 20, 760, 540);
    // The 18 pixels left out of the width are the two border lines and the 16 pixel scroll bar;
    // the 26 left out of the height are the border lines and the 24 pixel title bar.
    const QRect view(window.left() + 1, window.top() + 25, window.width() - 18, window.height() - 26);
    const int step = 5;
    // The whole document is drawn once and each frame shows a part of it. With 100 frames it is
    // 514 + 500 = 1014 pixels high, and the last frame reads rows 495 to 1008, so the view never
    // runs past the end.
    QImage page(view.width(), view.height() + step * count, QImage::Format_RGB32);
    {
        // The inner block ends the painter before the frames start to read from the page.
        page.fill(QColor(0xFF, 0xFF, 0xFF));
        QPainter p(&page);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        const QImage figure = photo(240, 150, 0, 11);
        int y = 16;
        // Sections are added until the page is full; whatever of the last one falls below the
        // bottom edge is cut off by the image.
        for (int section = 1; y < page.height(); ++section) {
            p.setFont(desktop_font(20));
            p.setPen(QColor(0x1A, 0x3C, 0x7A));
            p.drawText(QPoint(24, y + 20), QString("%1. Part %1 of the notes").arg(section));
            y += 36;
            p.setFont(desktop_font(13));
            p.setPen(QColor(0x22, 0x22, 0x22));
            const QRect block(24, y, page.width() - 48, 120);
            QRect used;
            // The height of the wrapped text depends on the font, so drawText reports the area it
            // used and the next item is placed beneath that.
            p.drawText(block, Qt::TextWordWrap, kProse + kProse, &used);
            y += used.height() + 10;
            // Odd sections carry a figure, even ones a coloured note, so that both photo-like and
            // flat areas scroll through the view.
            if (section % 2 == 1) {
                p.drawImage(QPoint(24, y), figure);
                p.setPen(QColor(0x55, 0x55, 0x55));
                p.drawText(QPoint(280, y + 80), QString("Figure %1: the view from the window").arg(section));
                y += figure.height() + 14;
            } else {
                p.fillRect(QRect(24, y, page.width() - 48, 22), QColor(0xFF, 0xF2, 0xC8));
                p.setPen(QColor(0x99, 0x44, 0x00));
                p.drawText(QRect(30, y, page.width() - 60, 22), Qt::AlignVCenter, "Note: keep the draft until the end.");
                y += 34;
            }
        }
    }
    for (int i = 0; i < count; ++i) {
        QImage frame(800, 600, QImage::Format_RGB32);
        QPainter p(&frame);
        p.setFont(desktop_font(13));
        draw_desktop(p);
        draw_desktop_window(p, window, "notes.pdf - Reader", QColor(0x60, 0x30, 0x30), 0);
        // Copies the part of the page that starts 5 * i pixels down, so the text moves by whole
        // pixels and its smoothed edges keep the same shades.
        p.drawImage(view.topLeft(), page, QRect(0, step * i, view.width(), view.height()));
        const QRect track(view.right() + 1, view.top(), 16, view.height());
        p.fillRect(track, QColor(0xE4, 0xE4, 0xE4));
        // The thumb travels the track less its own 60 pixels: from y = 45 in the first frame to 45
        // + 454 = 499 in the last.
        const int thumb = track.top() + (track.height() - 60) * i / std::max(1, count - 1);
        p.fillRect(QRect(track.left() + 3, thumb, 10, 60), QColor(0x90, 0x90, 0x98));
        p.end();
        s.frames.push_back(frame);
    }
    return s;
}

// A video playing in a window on a still desktop, with its progress bar and time.
Scene player_scene(int count) {
    Scene s;
    s.name = "player";
    s.what = "800x600 a video playing in a window (480x270) on a still desktop";
    const QRect window(60, 50, 500, 340);
    for (int i = 0; i < count; ++i) {
        QImage frame(800, 600, QImage::Format_RGB32);
        QPainter p(&frame);
        p.setFont(desktop_font(13));
        draw_desktop(p);
        // Drawn before the player, which lies over its upper left corner.
        draw_desktop_window(p, QRect(420, 300, 350, 250), "Playlist", QColor(0x30, 0x50, 0x30), 0);
        p.setPen(QColor(0x20, 0x20, 0x20));
        for (int k = 0; k < 8; ++k) p.drawText(QPoint(432, 350 + 22 * k), QString("%1. Clip of the day %1").arg(k + 1));
        draw_desktop_window(p, window, "holiday.mp4 - Player", QColor(0x20, 0x20, 0x20), 0);
        // Time advances by 2 a frame, which slides the picture 4 pixels, and the seed changes too,
        // so the whole video area is new each time while the desktop around it stays.
        p.drawImage(QPoint(window.left() + 10, window.top() + 30), photo(480, 270, 2 * i, 300 + unsigned(i)));
        const QRect bar(window.left() + 10, window.bottom() - 25, 400, 8);
        p.fillRect(bar, QColor(0xC8, 0xC8, 0xC8));
        // Counting from i + 1 makes the bar full in the last frame.
        p.fillRect(QRect(bar.left(), bar.top(), bar.width() * (i + 1) / count, bar.height()), QColor(0xD0, 0x30, 0x30));
        p.setPen(QColor(0x20, 0x20, 0x20));
        // Ten frames make a second, so frame 37 shows 0:03.
        p.drawText(QPoint(bar.right() + 12, bar.bottom() + 1), QString("0:%1").arg(i / 10, 2, 10, QChar('0')));
        p.end();
        s.frames.push_back(frame);
    }
    return s;
}

// ---------- measuring ----------

double psnr(const std::vector<QImage>& source, const std::vector<QImage>& decoded) {
    // -1 stands for "cannot be compared"; it is no real result, and print() shows it as n/a.
    if (source.size() != decoded.size() || source.empty()) return -1;
    double sum = 0, n = 0;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const QImage& a = source[i];
        const QImage& b = decoded[i];
        if (a.size() != b.size()) return -1;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int dr = qRed(pa[x]) - qRed(pb[x]), dg = qGreen(pa[x]) - qGreen(pb[x]);
                const int db = qBlue(pa[x]) - qBlue(pb[x]);
                // The largest sum for one pixel is 3 * 255 * 255 = 195075, which fits an int; the
                // total is kept as a double because it grows over all frames.
                sum += dr * dr + dg * dg + db * db;
            }
        }
        n += 3.0 * a.width() * a.height();
    }
    // The error is averaged over all frames before the logarithm is taken, so a poor frame is not
    // hidden by exact ones. One exact frame and one with a mean squared error of 2 give 1, about
    // 48.13 dB, where averaging the two PSNR values would give infinity.
    const double mse = sum / n;
    // Identical pictures have no error to divide by; infinity marks them, and the lossless goal
    // tests for exactly that.
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

// What one tool made of one scene. Fields stay at -1 until they are measured, and bytes < 0 tells
// the callers that the tool is missing or failed.
struct Result {
    QString tool;
    qint64 bytes = -1;
    double psnr = -1;
    double seconds = -1;
    double cpu = -1;  // user + system seconds: our process's threads, or the tool's process
    std::vector<double> marks;  // PSNR of the first, the middle and the last frame
    QByteArray gif;
};

// For 100 frames the marks are frames 0, 49 and 99; a single frame gives the same value three
// times. The list stays empty when the decoded count differs, as no frame could then be matched to
// its source.
std::vector<double> mark_psnrs(const std::vector<QImage>& source, const std::vector<QImage>& decoded) {
    std::vector<double> marks;
    if (source.empty() || decoded.size() != source.size()) return marks;
    for (std::size_t i : {std::size_t(0), (source.size() - 1) / 2, source.size() - 1})
        marks.push_back(psnr({source[i]}, {decoded[i]}));
    return marks;
}

double first_psnr(const Result& r) { return r.marks.empty() ? -1 : r.marks.front(); }
double last_psnr(const Result& r) { return r.marks.empty() ? -1 : r.marks.back(); }

// Percentages are relative to reference, the size of our plain file, so the dithered results of a
// scene are measured on the same scale.
void print(const Result& r, qint64 reference) {
    if (r.bytes < 0) {
        std::printf("  %-38s  (not available)\n", qPrintable(r.tool));
        return;
    }
    const QString quality = r.psnr < 0 ? QString("n/a") : std::isinf(r.psnr) ? QString("lossless")
                                                                                : QString::number(r.psnr, 'f', 2) + " dB";
    std::printf("  %-38s %9lld bytes %6.1f %%  %-9s wall %6.2f s  CPU %6.2f s", qPrintable(r.tool),
                static_cast<long long>(r.bytes), reference > 0 ? 100.0 * double(r.bytes) / double(reference) : 100.0,
                qPrintable(quality), r.seconds, r.cpu);
    if (!r.marks.empty()) {
        std::printf("  first/middle/last:");
        // An infinite value picks the format without a placeholder; the surplus argument is then
        // simply ignored by printf.
        for (double m : r.marks) std::printf(std::isinf(m) ? " exact" : " %.2f", m);
    }
    std::printf("\n");
}

// Decodes every tool's file with the same decoder, so the values can be compared. A file that does
// not decode counts as no frames, which gives a PSNR of -1 and no marks. It runs after the tool's
// clock has stopped and adds nothing to the times.
void measure_quality(const Scene& s, Result& r) {
    r.bytes = r.gif.size();
    DecodedGif d = decode_gif(r.gif);
    const std::vector<QImage> decoded = d.ok() ? d.frames : std::vector<QImage>{};
    r.psnr = psnr(s.frames, decoded);
    r.marks = mark_psnrs(s.frames, decoded);
}

// Encodes the scene into memory and times it from before the encoder is set up until finish()
// returns. A depth of 0 leaves the colours unreduced. If begin or finish fails, the result goes
// back with bytes still at -1.
Result ours(const Scene& s, bool dither, int depth, int threads) {
    Result r;
    r.tool = depth ? QString("ours, %1 bits%2 first").arg(depth).arg(dither ? " dithered" : "")
                   : QString("ours%1").arg(dither ? ", dithered" : "");
    if (threads == 1) r.tool += ", one thread";
    QElapsedTimer timer;
    timer.start();
    const double cpu_start = bench_support::cpu_seconds();
    GifEncoder encoder;
    GifSettings settings;
    settings.width = s.frames[0].width();
    settings.height = s.frames[0].height();
    settings.threads = threads;
    QByteArray out;
    // The encoder hands over its output in pieces, which are appended in memory, so no disk time
    // is counted for ours.
    if (!encoder.begin(settings, [&](const char* d, qsizetype n) {
            out.append(d, n);
            return true;
        }))
        return r;
    // The save window's path: the encoder reduces the depth on its threads.
    for (const QImage& f : s.frames) encoder.add_frame({f, s.delay, dither, depth});
    // The output is complete only after finish(), so the clocks are read and the bytes taken
    // behind it.
    if (!encoder.finish()) return r;
    r.seconds = timer.elapsed() / 1000.0;
    r.cpu = bench_support::cpu_seconds() - cpu_start;
    r.gif = out;
    r.bytes = out.size();
    return r;
}

// User + system seconds of the finished child processes so far.
double children_cpu() {
    // RUSAGE_CHILDREN counts a child only once it has ended and been waited for, so a reading
    // taken while the tool still runs would miss it.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs a tool to its end and reports whether it exited normally with 0. Its CPU time is the growth
// of children_cpu() meanwhile, which belongs to this tool alone because the tools run one after
// another.
bool run(const QString& program, const QStringList& args, double* cpu = nullptr) {
    const double cpu_start = children_cpu();
    QProcess p;
    // Error messages of the tool go straight to our own error output, while its standard output is
    // kept out of the report.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    // -1 waits without a time limit, since a long scene may take the tool longer than the usual 30
    // seconds.
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (cpu) *cpu = children_cpu() - cpu_start;
    return ok;
}

// A file that cannot be opened reads as empty, the same as one without content.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Makes ffmpeg's GIF in one command. Its time includes starting the process, reading the raw
// frames and writing the file. The result keeps bytes at -1 when ffmpeg is not installed or fails.
Result ffmpeg(const Scene& s, const QString& raw, const QString& out, bool dither) {
    Result r;
    r.tool = QString("ffmpeg palettegen/paletteuse%1").arg(dither ? " (sierra)" : ", no dither");
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) return r;
    const QString size = QString("%1x%2").arg(s.frames[0].width()).arg(s.frames[0].height());
    // The frames are split in two streams: one is gathered into a single palette for the whole
    // animation, the other is then drawn with that palette.
    const QString filter = QString("split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=%1")
                               .arg(dither ? "sierra2_4a" : "none");
    QElapsedTimer timer;
    timer.start();
    // Raw video has no header, so pixel format, size and rate must be given before the input. -y
    // lets later rounds write over the same output file.
    if (!run("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-framerate",
                        QString::number(100 / s.delay), "-i", raw, "-filter_complex", filter, out},
             &r.cpu))
        return r;
    r.seconds = timer.elapsed() / 1000.0;
    r.gif = read_all(out);
    r.bytes = r.gif.size();
    return r;
}

Result gifsicle(const QString& in, const QString& out, const QString& what) {
    Result r;
    r.tool = "gifsicle -O3 on " + what;
    // The input is ffmpeg's file, so without it there is nothing to squeeze and the result stays
    // unavailable.
    if (QStandardPaths::findExecutable("gifsicle").isEmpty() || !QFile::exists(in)) return r;
    QElapsedTimer timer;
    timer.start();
    if (!run("gifsicle", {"-O3", in, "-o", out}, &r.cpu)) return r;
    r.seconds = timer.elapsed() / 1000.0;
    r.gif = read_all(out);
    r.bytes = r.gif.size();
    return r;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    // A write that stores only part of the bytes counts as a failure too.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Sizes recorded by an earlier run (--record), "scene/line bytes" a line.
QHash<QString, qint64> read_sizes(const QString& path) {
    QHash<QString, qint64> sizes;
    for (const QByteArray& line : read_all(path).split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        // Lines without exactly two parts, such as the empty one after the last newline, are
        // skipped. "flat/plain 120000" becomes the key "flat/plain" with 120000; of two lines with
        // the same key the later one counts.
        if (parts.size() == 2) sizes.insert(QString::fromUtf8(parts[0]), parts[1].toLongLong());
    }
    return sizes;
}

// Shared by all scenes of a run. In the format attribute of check the hidden this counts as
// argument 1, which makes the format string number 3 and its values start at 4.
struct Goals {
    int missed = 0;
    QByteArray recorded;                 // --record's lines
    QHash<QString, qint64> earlier;      // --compare's sizes
    // Prints one goal's line and counts it when missed.
    __attribute__((format(printf, 3, 4))) void check(bool met, const char* format, ...) {
        std::printf("    %-4s ", met ? "ok" : "MISS");
        va_list args;
        va_start(args, format);
        std::vprintf(format, args);
        va_end(args);
        std::printf("\n");
        if (!met) ++missed;
    }
};

// The least CPU time of `rounds` runs, alternating ours on one thread and ffmpeg.
void least_cpu(const Scene& s, bool dither, const QString& raw, const QString& out, int rounds, Result& one, Result& theirs) {
    // Starts at 1 because the caller has already made the first run of each: 3 rounds mean two
    // more here.
    for (int k = 1; k < rounds; ++k) {
        const Result a = ours(s, dither, 0, 1);
        // CPU and wall time are taken over together, so both printed figures belong to the same
        // run. The GIF of the first run is kept.
        if (a.cpu >= 0 && a.cpu < one.cpu) one.cpu = a.cpu, one.seconds = a.seconds;
        if (theirs.bytes < 0) continue;
        const Result b = ffmpeg(s, raw, out, dither);
        if (b.cpu >= 0 && b.cpu < theirs.cpu) theirs.cpu = b.cpu, theirs.seconds = b.seconds;
    }
}

// Runs one scene through all tools, prints their lines and checks the goals. The raw frames must
// be on disk before ffmpeg runs, and ffmpeg's GIF before gifsicle does.
void bench(const Scene& s, const Options& o, const QString& dir, Goals& goals) {
    std::printf("\n%s: %s, %zu frames\n", qPrintable(s.name), qPrintable(s.what), s.frames.size());
    const QString raw = dir + "/" + s.name + ".bgra";
    {
        QFile f(raw);
        if (!f.open(QIODevice::WriteOnly)) return;
        // Each row is written with exactly four bytes a pixel and nothing between rows, the layout
        // that rawvideo input expects.
        for (const QImage& frame : s.frames)
            for (int y = 0; y < frame.height(); ++y)
                f.write(reinterpret_cast<const char*>(frame.constScanLine(y)), frame.width() * 4);
    }
    // Ours plain and dithered (and through the save window's 8-bit reduction), each followed
    // by the baselines made the same way.
    const std::vector<bool> ditherings = s.lossless ? std::vector<bool>{false} : std::vector<bool>{false, true};
    // Set once, by the plain run, and then kept for the dithered one.
    qint64 reference = -1;
    double plain_drop = 0;  // first to last frame of the plain file, in dB
    // Plain comes first: the dithered round reads the plain_drop and reference it leaves behind.
    for (bool dither : ditherings) {
        std::vector<Result> results;
        const QString suffix = dither ? "-dither" : "";
        Result mine = ours(s, dither, 0, o.threads);
        measure_quality(s, mine);
        write_file(QString("%1/%2-ours%3.gif").arg(dir, s.name, suffix), mine.gif);
        if (reference < 0) reference = mine.bytes;
        const QString ff = QString("%1/%2-ffmpeg%3.gif").arg(dir, s.name, suffix);
        Result theirs = ffmpeg(s, raw, ff, dither);
        if (theirs.bytes >= 0) measure_quality(s, theirs);
        Result squeezed = gifsicle(ff, QString("%1/%2-ffmpeg%3-gifsicle.gif").arg(dir, s.name, suffix),
                                   QString("ffmpeg's%1").arg(dither ? "" : " (no dither)"));
        if (squeezed.bytes >= 0) measure_quality(s, squeezed);
        Result one = ours(s, dither, 0, 1);
        // Changes the times in one and theirs, so it has to come before they are copied into the
        // results. It also writes ffmpeg's file anew, after gifsicle has read it.
        least_cpu(s, dither, raw, ff, o.rounds, one, theirs);
        results = {mine, theirs, squeezed};
        if (dither) {
            // Reduced to 8 bits a channel on the way in; this result is printed for comparison and
            // no goal is tied to it.
            Result reduced = ours(s, true, 8, o.threads);
            measure_quality(s, reduced);
            write_file(QString("%1/%2-ours-8bits.gif").arg(dir, s.name), reduced.gif);
            results.push_back(reduced);
        }
        one.bytes = one.gif.size();
        results.push_back(one);
        for (const Result& r : results) print(r, reference);
        if (o.rounds > 1) std::printf("    (CPU of ours on one thread and of ffmpeg: the least of %d runs)\n", o.rounds);

        const QString key = QString("%1/%2").arg(s.name, dither ? "dithered" : "plain");
        goals.recorded += QString("%1 %2\n").arg(key).arg(mine.bytes).toUtf8();
        // Compares the files byte by byte: the number of threads may change the time but not the
        // output.
        goals.check(one.gif == mine.gif, "the same file on one thread as on %d", o.threads > 0 ? o.threads : int(std::thread::hardware_concurrency()));
        if (s.lossless) goals.check(std::isinf(mine.psnr), "lossless");
        if (theirs.bytes >= 0) {
            // Must be strictly smaller than the smaller of the two files; without gifsicle,
            // ffmpeg's alone is the measure.
            goals.check(mine.bytes < theirs.bytes && (squeezed.bytes < 0 || mine.bytes < squeezed.bytes),
                        "smaller than ffmpeg's%s: %.1f %% of it", squeezed.bytes < 0 ? "" : " and gifsicle's",
                        100.0 * double(mine.bytes) / double(squeezed.bytes >= 0 ? std::min(theirs.bytes, squeezed.bytes) : theirs.bytes));
            if (!s.lossless)
                goals.check(mine.psnr >= theirs.psnr, "mean PSNR at least ffmpeg's: %.2f dB against %.2f", mine.psnr, theirs.psnr);
            // Both sides are CPU seconds summed over threads, so a tool that spreads its work over
            // more threads gains nothing here.
            goals.check(one.cpu <= theirs.cpu, "CPU on one thread at most ffmpeg's: %.2f s against %.2f, ratio %.2f", one.cpu,
                        theirs.cpu, one.cpu / theirs.cpu);
            std::printf("    wall on %d threads against ffmpeg's: %.2f\n",
                        o.threads > 0 ? o.threads : int(std::thread::hardware_concurrency()), mine.seconds / theirs.seconds);
        }
        if (!s.lossless) {
            // Dithered, nothing drifts over the animation: on a steady scene the last frame is
            // as good as the first; elsewhere the change from first to last is no worse than
            // that of our plain file, which has the same tables and keeps only exact pixels, so
            // that its change comes from the content alone. Plain frames: shown only.
            const double drop = first_psnr(mine) - last_psnr(mine);
            const double their_change = theirs.bytes >= 0 ? last_psnr(theirs) - first_psnr(theirs) : 0.0;
            if (!dither) {
                plain_drop = drop;
                std::printf("    info first to last frame: %.2f dB (ffmpeg's %.2f)\n", -drop, their_change);
            } else if (s.steady) {
                goals.check(std::abs(drop) <= 0.5, "last frame within 0.5 dB of the first: %.2f dB (ffmpeg's %.2f)", -drop,
                            their_change);
            } else {
                // The plain loss is allowed plus 0.5 dB: with a plain drop of 1.2 the limit is
                // 1.7. A plain file that gets better towards the end counts as 0, so it does not
                // tighten the limit below 0.5.
                goals.check(drop <= std::max(0.0, plain_drop) + 0.5,
                            "first to last frame no worse than plain by 0.5 dB: %.2f dB against %.2f (ffmpeg's %.2f)", -drop,
                            -plain_drop, their_change);
            }
        }
        // A scene without a recorded size, such as one added since, is simply not compared.
        if (goals.earlier.contains(key)) {
            const qint64 before = goals.earlier.value(key);
            // A recorded 100000 bytes allows 101000 for a plain file and 105000 for a dithered
            // one.
            const double allowed = dither ? 1.05 : 1.01;
            goals.check(double(mine.bytes) <= allowed * double(before), "at most %.0f %% above the recorded %lld bytes: %+.2f %%",
                        100 * (allowed - 1), static_cast<long long>(before), 100.0 * (double(mine.bytes) / double(before) - 1));
        }
    }
    // Removed even when the other files are kept: at 800x600 a frame takes 1.92 MB, so 120 frames
    // come to about 230 MB.
    QFile::remove(raw);
}

}  // namespace

// Exits with 0 when no goal was missed, 1 when at least one was, and 2 for wrong arguments or a
// size file that cannot be used or written.
int main(int argc, char** argv) {
    // Has to be set before the application object is made, because Qt picks its platform there.
    // Offscreen lets text be drawn without a display; a value set by the caller is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Line buffering keeps our lines in order with the tools' error messages when the output goes
    // to a file or a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Steps i past the value, so that it is not taken for an option next. A missing value
        // reads as an empty string, and as 0 where a number is wanted.
        auto value = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--frames") o.frames = value().toInt();
        else if (a == "--threads") o.threads = value().toInt();
        else if (a == "--rounds") o.rounds = std::max(1, value().toInt());
        else if (a == "--keep") o.keep = value();
        else if (a == "--scene") o.only = value();
        else if (a == "--record") o.record = value();
        else if (a == "--compare") o.compare = value();
        else {
            std::fprintf(stderr,
                         "usage: %s [--scene still|scroll|player|flat|screen|mixed|video] [--frames N] [--threads T]\n"
                         "          [--rounds R] [--keep FOLDER] [--record FILE] [--compare FILE]\n",
                         argv[0]);
            return 2;
        }
    }
    QTemporaryDir temp;
    QString dir = temp.path();
    // With --keep the results go to that folder and stay there; otherwise they go when temp is
    // destroyed at the end of main.
    if (!o.keep.isEmpty()) {
        QDir().mkpath(o.keep);
        dir = o.keep;
    }
    Goals goals;
    // Read before any scene runs, so a wrong file name ends the program at once. It also lets
    // --compare and --record name the same file, as the old sizes are in memory by the time new
    // ones are written.
    if (!o.compare.isEmpty()) {
        goals.earlier = read_sizes(o.compare);
        if (goals.earlier.isEmpty()) {
            std::fprintf(stderr, "no sizes in %s\n", qPrintable(o.compare));
            return 2;
        }
    }
    std::printf("sizes relative to ours (the scene's first line); PSNR of all decoded frames against the source; "
                "ours on %d threads\n", o.threads > 0 ? o.threads : int(std::max(1u, std::thread::hardware_concurrency())));
    auto want = [&](const char* name) { return o.only.isEmpty() || o.only == name; };
    const int screens = o.frames ? o.frames : 100;
    // Each scene is a temporary that is freed when its bench() call returns, so only one set of
    // frames is held at a time; 100 desktop frames already take 192 MB.
    if (want("still")) bench(still_scene(screens), o, dir, goals);
    if (want("scroll")) bench(scroll_scene(screens), o, dir, goals);
    if (want("player")) bench(player_scene(screens), o, dir, goals);
    if (want("flat")) bench(screen_scene(o.frames ? o.frames : 120, Look::flat), o, dir, goals);
    if (want("screen")) bench(screen_scene(o.frames ? o.frames : 120, Look::smooth), o, dir, goals);
    if (want("mixed")) bench(screen_scene(o.frames ? o.frames : 120, Look::photo), o, dir, goals);
    if (want("video")) bench(video_scene(o.frames ? o.frames : 40), o, dir, goals);
    // Written even when goals were missed, and holding only the scenes of this run: with --scene
    // the file has just that scene's lines.
    if (!o.record.isEmpty() && !write_file(o.record, goals.recorded)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(o.record));
        return 2;
    }
    std::printf("\n%s: %d goal%s missed\n", goals.missed ? "MISSED" : "all goals met", goals.missed, goals.missed == 1 ? "" : "s");
    return goals.missed ? 1 : 0;
}
