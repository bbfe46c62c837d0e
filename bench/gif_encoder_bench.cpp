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

#include <cmath>
#include <sys/resource.h>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace platform;

namespace {

struct Options {
    int frames = 0;      // 0: each scene's own count
    int threads = 0;
    QString keep;        // folder to keep the files in
    QString only;        // run one scene
};

struct Scene {
    QString name;
    QString what;
    std::vector<QImage> frames;
    int delay = 10;  // hundredths
    bool lossless = false;
};

// ---------- scenes ----------

void draw_window(QPainter& p, QRect r, const QString& title, QColor title_colour, bool flat) {
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(r, QColor(0xF0, 0xF0, 0xF0));
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QLinearGradient g(r.topLeft(), r.topRight());
    g.setColorAt(0, title_colour);
    g.setColorAt(1, title_colour.lighter(160));
    if (flat)
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 22), title_colour);
    else
        p.fillRect(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 22), g);
    p.setPen(Qt::white);
    p.drawText(QRect(r.left() + 8, r.top() + 1, r.width() - 16, 22), Qt::AlignVCenter, title);
}

// A photo-like picture: a smooth landscape of colour with fine texture.
QImage photo(int w, int h, int t, unsigned seed) {
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const double fx = (x + 2.0 * t) / w, fy = y / double(h);
            const double v = std::sin(7 * fx + 3 * std::sin(5 * fy + 0.1 * t)) * 0.5 + 0.5;
            int r = int(60 + 150 * v + 40 * fy);
            int g = int(90 + 100 * std::sin(3 * fy + 2 * fx) + 40 * v);
            int b = int(140 + 90 * std::cos(4 * fx - 2 * fy + 0.05 * t));
            const int noise = int(rng() % 9) - 4;
            row[x] = qRgb(std::clamp(r + noise, 0, 255), std::clamp(g + noise, 0, 255), std::clamp(b + noise, 0, 255));
        }
    }
    return image;
}

// A screen recording: two windows, typing, a moving pointer, a menu, a scroll. `flat`: no
// smoothed text and no gradients, so that every frame has fewer than 256 colours.
enum class Look { flat, smooth, photo };
Scene screen_scene(int count, Look look) {
    Scene s;
    const bool with_photo = look == Look::photo;
    const bool flat = look == Look::flat;
    s.name = flat ? "flat" : with_photo ? "mixed" : "screen";
    s.what = flat ? "800x600 screen, flat colours, unsmoothed text (typing, pointer, menu, scroll)"
         : with_photo ? "800x600 screen with a photo in a window (typing, pointer, menu, scroll)"
                      : "800x600 screen, smoothed text, gradients (typing, pointer, menu, scroll)";
    s.lossless = flat;
    const int w = 800, h = 600;
    const QImage picture = photo(300, 200, 0, 5);
    const QString text =
        "The quick brown fox jumps over the lazy dog. Screen recordings are mostly still: "
        "only the changed rectangle of each frame needs storing, and the rest stays as it was. ";
    QFont font("DejaVu Sans");
    font.setPixelSize(13);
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
        const int scroll = i > count * 6 / 10 ? 16 : 0;
        p.setClipRect(QRect(32, 54, 400, 390));
        p.drawText(QRect(36, 58 - scroll, 392, 800), Qt::TextWordWrap, shown);
        p.setClipping(false);
        // A menu is open during the second fifth.
        if (i > count / 5 && i < 2 * count / 5) {
            p.fillRect(QRect(60, 80, 150, 120), QColor(0xFF, 0xFF, 0xE8));
            p.setPen(QColor(0x99, 0x33, 0x00));
            for (int k = 0; k < 5; ++k) p.drawText(QPoint(70, 100 + 22 * k), QString("Menu item %1").arg(k + 1));
        }
        const double t = i / double(std::max(1, count - 1));
        bench_support::draw_cursor(p, QPointF(100 + 550 * t, 300 + 120 * std::sin(6.28 * t)));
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
        QImage frame = photo(320, 240, i, 100 + unsigned(i));
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setBrush(QColor(0xE0, 0x30, 0x30));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(40 + 8 * i, 120 + 60 * std::sin(i * 0.3)), 25, 25);
        p.end();
        s.frames.push_back(frame);
    }
    return s;
}

// ---------- measuring ----------

double psnr(const std::vector<QImage>& source, const std::vector<QImage>& decoded) {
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
                sum += dr * dr + dg * dg + db * db;
            }
        }
        n += 3.0 * a.width() * a.height();
    }
    const double mse = sum / n;
    return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Result {
    QString tool;
    qint64 bytes = -1;
    double psnr = -1;
    double seconds = -1;
    double cpu = -1;  // user + system seconds: our process's threads, or the tool's process
    std::vector<double> marks;  // PSNR of frames 1, 50 and 100 (those the scene has)
};

// The frames whose own PSNR shows a drift over the animation.
constexpr std::size_t kMarkFrames[] = {0, 49, 99};

std::vector<double> mark_psnrs(const std::vector<QImage>& source, const std::vector<QImage>& decoded) {
    std::vector<double> marks;
    for (std::size_t i : kMarkFrames) {
        if (i >= source.size() || i >= decoded.size()) break;
        marks.push_back(psnr({source[i]}, {decoded[i]}));
    }
    return marks;
}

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
        std::printf("  frames 1/50/100:");
        for (double m : r.marks) std::printf(std::isinf(m) ? " exact" : " %.1f", m);
    }
    std::printf("\n");
}

std::vector<QImage> decoded_frames(const QByteArray& gif) {
    DecodedGif d = decode_gif(gif);
    return d.ok() ? d.frames : std::vector<QImage>{};
}

Result ours(const Scene& s, bool dither, int depth, const Options& o, QByteArray& out) {
    Result r;
    r.tool = depth ? QString("ours, %1 bits%2 first").arg(depth).arg(dither ? " dithered" : "")
                   : QString("ours%1").arg(dither ? ", dithered" : "");
    if (o.threads == 1) r.tool += ", one thread";
    QElapsedTimer timer;
    timer.start();
    const double cpu_start = bench_support::cpu_seconds();
    GifEncoder encoder;
    GifSettings settings;
    settings.width = s.frames[0].width();
    settings.height = s.frames[0].height();
    settings.threads = o.threads;
    out.clear();
    if (!encoder.begin(settings, [&](const char* d, qsizetype n) {
            out.append(d, n);
            return true;
        }))
        return r;
    // The save window's path: the encoder reduces the depth on its threads.
    for (const QImage& f : s.frames) encoder.add_frame({f, s.delay, dither, depth});
    if (!encoder.finish()) return r;
    r.seconds = timer.elapsed() / 1000.0;
    r.cpu = bench_support::cpu_seconds() - cpu_start;
    r.bytes = out.size();
    const std::vector<QImage> decoded = decoded_frames(out);
    r.psnr = psnr(s.frames, decoded);
    r.marks = mark_psnrs(s.frames, decoded);
    return r;
}

// User + system seconds of the finished child processes so far.
double children_cpu() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool run(const QString& program, const QStringList& args, double* cpu = nullptr) {
    const double cpu_start = children_cpu();
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    const bool ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (cpu) *cpu = children_cpu() - cpu_start;
    return ok;
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Result ffmpeg(const Scene& s, const QString& raw, const QString& out, bool dither) {
    Result r;
    r.tool = QString("ffmpeg palettegen/paletteuse%1").arg(dither ? "" : ", no dither");
    if (QStandardPaths::findExecutable("ffmpeg").isEmpty()) return r;
    const QString size = QString("%1x%2").arg(s.frames[0].width()).arg(s.frames[0].height());
    const QString filter = QString("split[a][b];[a]palettegen=stats_mode=full[p];[b][p]paletteuse=dither=%1")
                               .arg(dither ? "sierra2_4a" : "none");
    QElapsedTimer timer;
    timer.start();
    if (!run("ffmpeg", {"-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-framerate",
                        QString::number(100 / s.delay), "-i", raw, "-filter_complex", filter, out},
             &r.cpu))
        return r;
    r.seconds = timer.elapsed() / 1000.0;
    const QByteArray gif = read_all(out);
    r.bytes = gif.size();
    const std::vector<QImage> decoded = decoded_frames(gif);
    r.psnr = psnr(s.frames, decoded);
    r.marks = mark_psnrs(s.frames, decoded);
    return r;
}

Result gifsicle(const Scene& s, const QString& in, const QString& out, const QString& what) {
    Result r;
    r.tool = "gifsicle -O3 on " + what;
    if (QStandardPaths::findExecutable("gifsicle").isEmpty() || !QFile::exists(in)) return r;
    QElapsedTimer timer;
    timer.start();
    if (!run("gifsicle", {"-O3", in, "-o", out}, &r.cpu)) return r;
    r.seconds = timer.elapsed() / 1000.0;
    const QByteArray gif = read_all(out);
    r.bytes = gif.size();
    const std::vector<QImage> decoded = decoded_frames(gif);
    r.psnr = psnr(s.frames, decoded);
    r.marks = mark_psnrs(s.frames, decoded);
    return r;
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

void bench(const Scene& s, const Options& o, const QString& dir) {
    std::printf("\n%s: %s, %zu frames\n", qPrintable(s.name), qPrintable(s.what), s.frames.size());
    const QString raw = dir + "/" + s.name + ".bgra";
    {
        QFile f(raw);
        if (!f.open(QIODevice::WriteOnly)) return;
        for (const QImage& frame : s.frames)
            for (int y = 0; y < frame.height(); ++y)
                f.write(reinterpret_cast<const char*>(frame.constScanLine(y)), frame.width() * 4);
    }
    // Ours plain and dithered (and through the save window's 8-bit reduction), each followed
    // by the baselines made the same way.
    const std::vector<bool> ditherings = s.lossless ? std::vector<bool>{false} : std::vector<bool>{false, true};
    qint64 reference = -1;
    QByteArray gif;
    for (bool dither : ditherings) {
        std::vector<Result> results;
        const QString suffix = dither ? "-dither" : "";
        results.push_back(ours(s, dither, 0, o, gif));
        write_file(QString("%1/%2-ours%3.gif").arg(dir, s.name, suffix), gif);
        if (reference < 0) reference = results.back().bytes;
        const Result mine = results.back();
        const QString ff = QString("%1/%2-ffmpeg%3.gif").arg(dir, s.name, suffix);
        results.push_back(ffmpeg(s, raw, ff, dither));
        const Result theirs = results.back();
        results.push_back(gifsicle(s, ff, QString("%1/%2-ffmpeg%3-gifsicle.gif").arg(dir, s.name, suffix),
                                   QString("ffmpeg's%1").arg(dither ? "" : " (no dither)")));
        if (dither) {
            results.push_back(ours(s, true, 8, o, gif));
            write_file(QString("%1/%2-ours-8bits.gif").arg(dir, s.name), gif);
        }
        Options one = o;
        one.threads = 1;
        QByteArray single;
        results.push_back(ours(s, dither, 0, one, single));
        for (const Result& r : results) print(r, reference);
        if (mine.cpu > 0 && theirs.cpu > 0 && theirs.seconds > 0) {
            std::printf("  ours / ffmpeg: CPU %.2f (goal at most 1: %s), wall %.2f (goal at most 0.5: %s)\n",
                        mine.cpu / theirs.cpu, mine.cpu <= theirs.cpu ? "ok" : "MORE", mine.seconds / theirs.seconds,
                        mine.seconds <= 0.5 * theirs.seconds ? "ok" : "SLOW");
        }
    }
    QFile::remove(raw);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options o;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == "--frames") o.frames = value().toInt();
        else if (a == "--threads") o.threads = value().toInt();
        else if (a == "--keep") o.keep = value();
        else if (a == "--scene") o.only = value();
        else {
            std::fprintf(stderr, "usage: %s [--frames N] [--threads T] [--scene flat|screen|mixed|video] [--keep FOLDER]\n",
                         argv[0]);
            return 2;
        }
    }
    QTemporaryDir temp;
    QString dir = temp.path();
    if (!o.keep.isEmpty()) {
        QDir().mkpath(o.keep);
        dir = o.keep;
    }
    std::printf("sizes relative to ours (the scene's first line); PSNR of all decoded frames against the source; "
                "ours on %d threads\n", o.threads > 0 ? o.threads : int(std::max(1u, std::thread::hardware_concurrency())));
    auto want = [&](const char* name) { return o.only.isEmpty() || o.only == name; };
    if (want("flat")) bench(screen_scene(o.frames ? o.frames : 120, Look::flat), o, dir);
    if (want("screen")) bench(screen_scene(o.frames ? o.frames : 120, Look::smooth), o, dir);
    if (want("mixed")) bench(screen_scene(o.frames ? o.frames : 120, Look::photo), o, dir);
    if (want("video")) bench(video_scene(o.frames ? o.frames : 40), o, dir);
    return 0;
}
