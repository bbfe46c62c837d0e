#pragma once
// Picture and text drawing onto a painter, in three classes: GdiPlusHelper (start/shutdown token,
// drawing, font and brush handles), MemoryStream (bytes as a readable stream) and FontFamily (a
// face name resolved to an installed family). Every drawing goes onto the QPainter it is given.
// Use from the user-interface thread (fonts).
#include <QBrush>
#include <QByteArray>
#include <QByteArrayView>
#include <QFont>
#include <QString>

#include <map>
#include <memory>

class QBuffer;
class QIODevice;
class QPainter;

namespace app {

// Bytes held as a stream. Each object owns its bytes; a copy gets bytes of its own, so no two
// objects ever free the same memory.
class MemoryStream {
public:
    MemoryStream() = default;
    ~MemoryStream();  // memstream_release
    MemoryStream(const MemoryStream& other);
    MemoryStream& operator=(const MemoryStream& other);

    // Drops the bytes and the stream.
    void memstream_release();
    // given: a stream reading a copy of bytes; not given: an empty stream that grows as it is
    // written. Releases what was held first. Never null.
    QIODevice* memstream_from_bytes(QByteArrayView bytes, bool given);
    // The stream, null when none is held.
    QIODevice* memstream_stream() const;
    qint64 memstream_size() const;
    QByteArray memstream_to_bytes() const;

private:
    void open_over_data(qint64 position);

    QByteArray data_;
    std::unique_ptr<QBuffer> buffer_;
};

// Shared, so copies of a family never release it twice.
using FontFamilyHandle = std::shared_ptr<const QString>;

// A face name resolved to an installed family, directly or through a font substitution.
class FontFamily {
public:
    FontFamily() = default;
    ~FontFamily();  // fontfamily_release
    FontFamily(const FontFamily& other) = default;
    FontFamily& operator=(const FontFamily& other) = default;

    void fontfamily_release();
    // 0 (Ok) with the family held; 2 for an empty name, 14 (family not found) for an unknown
    // one, with no family held.
    int fontfamily_from_name(const QString& face);
    // The held family (its resolved name), null when none.
    FontFamilyHandle fontfamily_handle() const { return handle_; }
    void fontfamily_attach(FontFamilyHandle handle);

private:
    FontFamilyHandle handle_;
};

// Drawing of pictures and texts onto a painter. Fonts and brushes are handed out as int handles
// (0 on failure) from a table of the helper's own. Until started (token 0) every drawing
// operation returns false and every creating one 0.
class GdiPlusHelper {
public:
    GdiPlusHelper();   // gdiplus_start
    ~GdiPlusHelper();  // gdiplus_shutdown
    // Copies the token and the handle table (fonts and brushes are values).
    GdiPlusHelper(const GdiPlusHelper& other) = default;
    GdiPlusHelper& operator=(const GdiPlusHelper& other) = default;

    void gdiplus_start();
    // Only when started; every font and brush handle becomes invalid.
    void gdiplus_shutdown();
    quint32 token() const { return token_; }

    // The picture in file scaled into the rectangle x, y, w, h.
    bool gdiplus_draw_image_file(QPainter* dc, const QString& file, int x, int y, float w, float h);
    // The picture in bytes at x, y at its own size; w and h do not change the drawing. Bytes that
    // are not a picture draw nothing and give false.
    bool gdiplus_draw_image_bytes(QPainter* dc, QByteArrayView bytes, int x, int y, float w,
                                  float h);

    // style: 1 bold, 2 italic, 4 underline, 8 strike-out. unit: 0 world and 2 pixel (pixels),
    // 3 point, 4 inch, 5 document (1/300 inch), 6 millimetre, at 96 dpi; 1 (display) is refused.
    int gdiplus_create_font(const QString& face, float size, int style, int unit);
    // colour 0x00BBGGRR, alpha 0-255.
    int gdiplus_solid_brush(quint32 colour, int alpha);
    // The picture in file, tiled.
    int gdiplus_texture_brush(const QString& file);
    void gdiplus_delete_brush(int brush);
    void gdiplus_delete_font(int font);
    // 0x00BBGGRR and alpha as 0xAARRGGBB.
    static quint32 gdiplus_colour_to_argb(quint32 colour, int alpha);

    // text with its top-left corner at x, y, antialiased, with the brush and font handles.
    bool gdiplus_draw_string(QPainter* dc, const QString& text, int x, int y, int brush,
                             int font);
    // As gdiplus_draw_string with an opaque solid brush of colour and a font of size (world
    // units) made for this one drawing.
    bool gdiplus_draw_string_styled(QPainter* dc, const QString& text, int x, int y,
                                    quint32 colour, const QString& face, int size, int style,
                                    int unused);

private:
    bool can_draw(const QPainter* dc) const;
    int add_handle();

    quint32 token_ = 0;
    int next_handle_ = 1;
    std::map<int, QFont> fonts_;
    std::map<int, QBrush> brushes_;
};

// The program's one helper, started at start and shut down by the exit routine.
GdiPlusHelper& gdiplus();

}  // namespace app
