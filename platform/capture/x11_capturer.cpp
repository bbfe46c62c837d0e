#include "platform/capture/x11_capturer.h"

#include "platform/capture/pixel_rows.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/bmp_rows.h"
#include "platform/hotkeys/virtual_keys.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

namespace platform {
namespace {

// --- X errors as results ---------------------------------------------------------------------
// Xlib reports errors through one process-wide handler whose default ends the program. While a
// trap is open, errors on the trapped connection are recorded instead; errors on any other
// connection go on to the handler that was there before.
Display* g_trapped = nullptr;
// The first error code since the innermost open trap began, 0 for none.
int g_trapped_error = 0;
// Counts open traps, nested ones included; the handler is swapped only when this leaves 0 or comes
// back to it.
int g_trap_depth = 0;
XErrorHandler g_previous_handler = nullptr;

int trap_handler(Display* display, XErrorEvent* event) {
    if (display == g_trapped) {
        // The first error is kept, since later ones may only follow from it.
        if (g_trapped_error == 0) g_trapped_error = event->error_code;
        return 0;
    }
    return g_previous_handler ? g_previous_handler(display, event) : 0;
}

// Requests are buffered and their errors arrive late, so a trap syncs with the server at both
// ends. Traps nest: if the outer one has recorded error 3, the inner one saves the 3, starts from
// 0 and puts the 3 back in finish(), so the outer ok() still reports a failure. They must close in
// the reverse order of opening and use the same connection, because g_trapped is set by the
// outermost trap alone.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display) : display_(display) {
        if (g_trap_depth++ == 0) {
            g_previous_handler = XSetErrorHandler(trap_handler);
            g_trapped = display;
        }
        // Errors of earlier requests are not this trap's.
        XSync(display_, False);
        // The handler was in place before the sync above, so a late error of an earlier request
        // has been recorded instead of ending the program. It is set aside here and does not count
        // against this trap.
        saved_error_ = g_trapped_error;
        g_trapped_error = 0;
    }
    // Methods with early returns rely on this to put the handler back.
    ~ErrorTrap() { finish(); }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    // Waits for the server to answer every request so far; true when none of them failed.
    bool ok() {
        // Once the trap is closed the globals may serve another one, so the stored result answers.
        if (!open_) return error_ == 0;
        XSync(display_, False);
        return g_trapped_error == 0;
    }
    int finish() {
        if (!open_) return error_;
        // This sync has to come before the handler is put back, or a late error would reach the
        // previous handler.
        XSync(display_, False);
        error_ = g_trapped_error;
        g_trapped_error = saved_error_;
        if (--g_trap_depth == 0) {
            XSetErrorHandler(g_previous_handler);
            g_previous_handler = nullptr;
            g_trapped = nullptr;
        }
        open_ = false;
        return error_;
    }

private:
    Display* display_;
    int saved_error_ = 0;
    int error_ = 0;
    bool open_ = true;
};

// A property's raw value, freed with the object.
struct Property {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;

    Property() = default;
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property() {
        if (data) XFree(data);
    }
    // Call this once per object: a second read would overwrite data without freeing the first
    // value. The length is counted in 32-bit units, so the default of 1 << 16 reads at most 262144
    // bytes and leaves out the rest.
    bool read(Display* display, Window window, Atom name, Atom wanted_type, long max_longs = 1 << 16) {
        unsigned long after = 0;
        const int status = XGetWindowProperty(display, window, name, 0, max_longs, False, wanted_type,
                                              &type, &format, &count, &after, &data);
        // A missing property also returns Success, but with type None.
        return status == Success && type != None && data != nullptr;
    }
    // Format-32 items are longs in Xlib's memory, whatever their width on the wire.
    long item32(unsigned long i) const { return reinterpret_cast<const long*>(data)[i]; }
};

// A property that holds one window id (format 32, type WINDOW); 0 when it does not.
Window window_property(Display* display, Window window, Atom name) {
    Property value;
    if (!value.read(display, window, name, XA_WINDOW, 1) || value.format != 32 || value.count != 1)
        return 0;
    return static_cast<Window>(value.item32(0));
}

// The largest side of a capture. A 24-bit picture of 16384 x 16384 takes 49152 * 16384 = 805306368
// bytes plus the header, which still fits the 32-bit size fields of a BMP.
constexpr int kMaxSide = 16384;
// Each visit costs at least one round trip to the server, so client_below gives up after this many
// windows.
constexpr int kMaxTreeVisits = 4096;
constexpr qsizetype kBmpHeaderBytes = 54;

// The low byte goes first whatever the host's byte order, and p need not be aligned.
void put16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, std::uint32_t v) {
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

qsizetype header_bytes(BmpHeader header) {
    return header == BmpHeader::with_colour_entry ? kBmpHeaderBytes + 4 : kBmpHeaderBytes;
}

// The header of a 24-bit bottom-up BMP, byte for byte what encode_bmp24 writes; with the colour
// entry, four zero bytes follow the info header and the pixels start at 58.
void write_bmp24_header(unsigned char* p, int width, int height, BmpHeader header) {
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) / 4 * 4;
    const std::uint32_t pixels = stride * std::uint32_t(height);
    const auto offset = std::uint32_t(header_bytes(header));
    std::memset(p, 0, offset);
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, offset + pixels);
    put32(p + 10, offset);
    put32(p + 14, 40);
    put32(p + 18, std::uint32_t(width));
    put32(p + 22, std::uint32_t(height));
    put16(p + 26, 1);
    put16(p + 28, 24);
    put32(p + 34, pixels);
}

// Black where area is off the screen (outside clip) and zero padding at every row's end, so
// that equal screens give equal bytes whatever the buffer held before.
void clear_outside(unsigned char* rows, qsizetype stride, const QRect& area, const QRect& clip) {
    // Byte offsets of the visible part within a row. QRect::right() is the last column inside,
    // hence the + 1: an area at x -2 with width 5 and a clip over columns 0 to 2 give left 6 and
    // right 15, so one byte of the 16-byte stride is padding.
    const qsizetype left = qsizetype(clip.x() - area.x()) * 3;
    const qsizetype right = qsizetype(clip.right() - area.x() + 1) * 3;
    for (int row = 0; row < area.height(); ++row) {
        unsigned char* line = rows + qsizetype(area.height() - 1 - row) * stride;
        const int y = area.y() + row;
        if (y < clip.top() || y > clip.bottom()) {
            std::memset(line, 0, size_t(stride));
            continue;
        }
        if (left > 0) std::memset(line, 0, size_t(left));
        // The clip lies within area, so right is at most the row's pixel bytes and the length
        // cannot go below 0.
        std::memset(line + right, 0, size_t(stride - right));
    }
}

}  // namespace

// Holds the connection and what depends on it. When the server cannot be opened, display stays
// null and the methods that would talk to it return empty results.
struct ScreenCapturer::State {
    Display* display = nullptr;
    Window root = 0;
    int screen = 0;
    Visual* visual = nullptr;
    int depth = 0;

    // MIT-SHM: one segment, kept while the captured size stays the same.
    bool shm_usable = false;
    XImage* shm_image = nullptr;
    // XShmCreateImage stores the address of this struct in the image, so it has to stay in place
    // for as long as shm_image exists.
    XShmSegmentInfo shm_info{};
    QSize shm_size;

    // The BMP bytes of the last two captures. A capture writes over one that nobody else holds
    // any more: a recording keeps only its previous picture, so two buffers take turns and no
    // capture allocates.
    std::array<QByteArray, 2> bmp_buffers;

    // A buffer of size bytes that only this object holds.
    QByteArray& free_bmp_buffer(qsizetype size) {
        // With a caller that keeps one picture, the first capture fills buffer 0, the second fills
        // buffer 1 while 0 is still held, and the third finds 0 free again.
        for (QByteArray& buffer : bmp_buffers) {
            // isDetached() means that no other QByteArray shares the bytes, so writing cannot
            // change a picture handed out earlier and data() makes no copy.
            if (buffer.size() == size && buffer.isDetached()) return buffer;
        }
        // None: one that only we hold, else one of another size, else the first is replaced
        // (whoever holds the old bytes keeps them).
        QByteArray* replaced = nullptr;
        for (QByteArray& buffer : bmp_buffers) {
            if (!replaced && buffer.isDetached()) replaced = &buffer;
        }
        for (QByteArray& buffer : bmp_buffers) {
            if (!replaced && buffer.size() != size) replaced = &buffer;
        }
        if (!replaced) replaced = &bmp_buffers[0];
        *replaced = QByteArray(size, Qt::Uninitialized);
        return *replaced;
    }

    bool fixes_usable = false;
    // The opcode that marks XInput2 events, or -1 when the server has no usable version.
    int xi_opcode = -1;
    bool watching_clicks = false;

    Atom wm_state = None;
    Atom net_frame_extents = None;
    Atom net_wm_name = None;
    Atom utf8_string = None;
    Atom net_wm_state = None;
    Atom net_wm_state_hidden = None;

    ~State() {
        if (!display) return;
        // The segment is detached through the connection, so this comes before XCloseDisplay.
        release_shm();
        XCloseDisplay(display);
    }

    void release_shm() {
        if (!shm_image) return;
        {
            // Closing the trap waits for the server, so an error of the detach is caught here and
            // not charged to a later request.
            ErrorTrap trap(display);
            XShmDetach(display, &shm_info);
        }
        shm_image->data = nullptr;  // the segment is not Xlib's to free
        XDestroyImage(shm_image);
        shmdt(shm_info.shmaddr);
        shm_image = nullptr;
        shm_info = {};
        shm_size = {};
    }

    // Returns true when shm_image is ready for exactly this size. A failure clears shm_usable, and
    // nothing sets it again, so a system that cannot share memory is not asked at every capture.
    bool ensure_shm(QSize size) {
        if (!shm_usable) return false;
        if (shm_image && shm_size == size) return true;
        // The old segment has to go first, because the new image uses the same shm_info.
        release_shm();
        XImage* image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm_info,
                                        size.width(), size.height());
        if (!image) {
            shm_usable = false;
            return false;
        }
        // The row length includes any padding the server's format asks for, so the size comes from
        // the image and not from the width.
        const size_t bytes = static_cast<size_t>(image->bytes_per_line) * image->height;
        shm_info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shm_info.shmid < 0) {
            XDestroyImage(image);
            shm_usable = false;
            return false;
        }
        void* address = shmat(shm_info.shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            shmctl(shm_info.shmid, IPC_RMID, nullptr);
            XDestroyImage(image);
            shm_usable = false;
            return false;
        }
        shm_info.shmaddr = image->data = static_cast<char*>(address);
        shm_info.readOnly = False;
        bool attached = false;
        {
            ErrorTrap trap(display);
            XShmAttach(display, &shm_info);
            attached = trap.finish() == 0;  // a remote server cannot attach
        }
        // Marked for removal now: it goes when both sides have detached, even after a crash.
        shmctl(shm_info.shmid, IPC_RMID, nullptr);
        if (!attached) {
            // As in release_shm, the image must not take the segment with it; shmdt below lets go
            // of the memory.
            image->data = nullptr;
            XDestroyImage(image);
            shmdt(address);
            shm_info = {};
            shm_usable = false;
            return false;
        }
        shm_image = image;
        shm_size = size;
        return true;
    }

    static ServerPixelLayout layout_of(const XImage* image) {
        ServerPixelLayout layout;
        layout.bits_per_pixel = image->bits_per_pixel;
        layout.bytes_per_line = image->bytes_per_line;
        layout.red_mask = static_cast<std::uint32_t>(image->red_mask);
        layout.green_mask = static_cast<std::uint32_t>(image->green_mask);
        layout.blue_mask = static_cast<std::uint32_t>(image->blue_mask);
        layout.msb_first = image->byte_order == MSBFirst;
        return layout;
    }

    // Copies the on-screen rectangle clip into target at `at`.
    bool grab(const QRect& clip, QImage& target, QPoint at) {
        bool shm_failed = false;
        if (ensure_shm(clip.size())) {
            ErrorTrap trap(display);
            const Bool got = XShmGetImage(display, root, shm_image, clip.x(), clip.y(), AllPlanes);
            if (trap.finish() == 0 && got) {
                return copy_server_pixels(reinterpret_cast<const uchar*>(shm_image->data),
                                          layout_of(shm_image), clip.width(), clip.height(),
                                          target, at);
            }
            shm_failed = true;
        }
        ErrorTrap trap(display);
        XImage* image = XGetImage(display, root, clip.x(), clip.y(), clip.width(), clip.height(),
                                  AllPlanes, ZPixmap);
        // A failed grab shows as a null image, so the code is not needed; the trap is there to
        // keep the error from ending the program.
        trap.finish();
        // Both failing means the rectangle was wrong (the screen changed size meanwhile), not
        // shared memory; only a plain grab that works where MIT-SHM did not retires MIT-SHM.
        if (!image) return false;
        if (shm_failed) {
            release_shm();
            shm_usable = false;
        }
        const bool copied = copy_server_pixels(reinterpret_cast<const uchar*>(image->data),
                                               layout_of(image), clip.width(), clip.height(),
                                               target, at);
        XDestroyImage(image);
        return copied;
    }

    // The on-screen rectangle clip straight into the rows of a 24-bit bottom-up BMP whose
    // picture shows area: no intermediate image. Only for MIT-SHM and the common server layout
    // (32 bits, 8-8-8, least significant byte first); false, touching nothing of the caller's,
    // where that does not hold, so that the caller takes the general path.
    bool grab_into_bmp(const QRect& clip, const QRect& area, unsigned char* bmp, qsizetype stride) {
        if (!ensure_shm(clip.size())) return false;
        const ServerPixelLayout layout = layout_of(shm_image);
        // The row length is checked as well, because the loop below reads 4 * clip.width() bytes
        // from each row without a further test.
        const bool common = layout.bits_per_pixel == 32 && layout.red_mask == 0xFF0000 &&
                            layout.green_mask == 0x00FF00 && layout.blue_mask == 0x0000FF &&
                            !layout.msb_first && std::endian::native == std::endian::little &&
                            layout.bytes_per_line >= clip.width() * 4;
        if (!common) return false;
        {
            ErrorTrap trap(display);
            const Bool got = XShmGetImage(display, root, shm_image, clip.x(), clip.y(), AllPlanes);
            if (trap.finish() != 0 || !got) return false;
        }
        const int height = area.height();
        const qsizetype left_bytes = qsizetype(clip.x() - area.x()) * 3;
        for (int y = 0; y < clip.height(); ++y) {
            // With area y -10, height 100 and clip y 0, the first grabbed line is picture row 10,
            // stored as row 100 - 1 - 10 = 89 because the BMP starts at the bottom.
            const int row = clip.y() - area.y() + y;  // from the top of the picture
            const auto* src = reinterpret_cast<const std::uint32_t*>(shm_image->data +
                                                                     qsizetype(y) * layout.bytes_per_line);
            rgb32_to_bgr24_row(src, bmp + qsizetype(height - 1 - row) * stride + left_bytes, clip.width());
        }
        return true;
    }

    bool has_property(Window window, Atom name) {
        // One 32-bit unit is enough to learn whether the property exists.
        Property p;
        return p.read(display, window, name, AnyPropertyType, 1);
    }

    // Copies the ids out, since Xlib's list has to be freed. A failed query gives an empty vector,
    // but it also raises an X error, so the caller must have a trap open.
    std::vector<Window> children_of(Window window) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        std::vector<Window> result;
        if (XQueryTree(display, window, &root_return, &parent, &children, &count) && children) {
            result.assign(children, children + count);
        }
        if (children) XFree(children);
        return result;
    }

    // Returns 0 for a failed query as well as for the root, which has no parent.
    Window parent_of(Window window) {
        Window root_return = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root_return, &parent, &children, &count)) return 0;
        if (children) XFree(children);
        return parent;
    }

    // The client window (the one with WM_STATE) at or below a top-level window, 0 if none.
    Window client_below(Window top) {
        // The search goes breadth first, starting with top itself, so a client near the top is
        // found before one nested deeper.
        std::deque<Window> queue{top};
        for (int visits = 0; !queue.empty() && visits < kMaxTreeVisits; ++visits) {
            const Window w = queue.front();
            queue.pop_front();
            if (has_property(w, wm_state)) return w;
            for (Window child : children_of(w)) queue.push_back(child);
        }
        return 0;
    }

    // The window's area without its border: the inner corner (0, 0) is translated to root
    // coordinates. Either request can fail when the window goes away, and then there is no result.
    std::optional<QRect> inside_rect(Window window) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes)) return std::nullopt;
        int x = 0, y = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child)) return std::nullopt;
        return QRect(x, y, attributes.width, attributes.height);
    }

    QString text_of(const XTextProperty& text) {
        if (!text.value || text.nitems == 0) return {};
        const auto* bytes = reinterpret_cast<const char*>(text.value);
        const auto length = static_cast<qsizetype>(text.nitems);
        if (text.encoding == utf8_string) return QString::fromUtf8(bytes, length);
        if (text.encoding == XA_STRING) return QString::fromLatin1(bytes, length);
        char** list = nullptr;
        int count = 0;
        QString result;
        XTextProperty copy = text;
        // A positive result counts characters that could not be converted, and the list is still
        // usable then; errors are negative. Only the first string is taken.
        if (Xutf8TextPropertyToTextList(display, &copy, &list, &count) >= Success && list) {
            if (count > 0 && list[0]) result = QString::fromUtf8(list[0]);
            XFreeStringList(list);
        }
        return result;
    }

    // Takes every waiting event off the queue, unwanted ones too, so they do not pile up between
    // polls. It sets *clicked to true but never to false, so the caller starts it at false; a null
    // pointer discards the presses.
    void drain_events(bool* clicked) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie* cookie = &event.xcookie;
            if (cookie->type != GenericEvent || cookie->extension != xi_opcode) continue;
            // The event's data has to be fetched before the next XNextEvent, and each successful
            // fetch needs its XFreeEventData.
            if (!XGetEventData(display, cookie)) continue;
            if (cookie->evtype == XI_RawButtonPress) {
                const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
                if (raw->detail == 1 && clicked) *clicked = true;
            }
            XFreeEventData(display, cookie);
        }
    }

    void select_raw_buttons(bool on) {
        if (xi_opcode < 0) return;
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        // The new mask replaces the earlier one for this window, so leaving it empty ends the
        // selection.
        if (on) XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask;
        mask.deviceid = XIAllMasterDevices;
        mask.mask_len = sizeof(bits);
        mask.mask = bits;
        // Closing the trap syncs, so on return the server has acted on the mask and the events it
        // sent before that have arrived. begin_click_watch and end_click_watch drain the queue
        // straight afterwards and depend on this.
        ErrorTrap trap(display);
        XISelectEvents(display, root, &mask, 1);
    }
};

ScreenCapturer::ScreenCapturer() : d_(std::make_unique<State>()) {
    State& s = *d_;
    // A null name makes Xlib take the server from the DISPLAY variable.
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return;
    s.screen = DefaultScreen(s.display);
    s.root = RootWindow(s.display, s.screen);
    s.visual = DefaultVisual(s.display, s.screen);
    s.depth = DefaultDepth(s.display, s.screen);

    int major = 0, minor = 0;
    Bool pixmaps = False;
    // This only shows that the server knows the extension. Whether it can reach this machine's
    // memory is found out by XShmAttach in ensure_shm.
    s.shm_usable = XShmQueryExtension(s.display) && XShmQueryVersion(s.display, &major, &minor, &pixmaps);
    int event_base = 0, error_base = 0;
    s.fixes_usable = XFixesQueryExtension(s.display, &event_base, &error_base);
    if (s.fixes_usable) {
        int fixes_major = 4, fixes_minor = 0;
        XFixesQueryVersion(s.display, &fixes_major, &fixes_minor);
        // Reading the cursor image needs version 1 of the extension or later.
        s.fixes_usable = fixes_major >= 1;
    }
    int opcode = 0;
    if (XQueryExtension(s.display, "XInputExtension", &opcode, &event_base, &error_base)) {
        // The server must be told which version the client speaks before other XInput2 requests.
        // Clients that ask for 2.1 or later also get raw events while another client holds a grab.
        int xi_major = 2, xi_minor = 2;
        if (XIQueryVersion(s.display, &xi_major, &xi_minor) == Success && xi_major >= 2)
            s.xi_opcode = opcode;
    }

    // False makes the server create a name it does not know yet, so a property nobody has set
    // still has a valid atom to ask for.
    s.wm_state = XInternAtom(s.display, "WM_STATE", False);
    s.net_frame_extents = XInternAtom(s.display, "_NET_FRAME_EXTENTS", False);
    s.net_wm_name = XInternAtom(s.display, "_NET_WM_NAME", False);
    s.utf8_string = XInternAtom(s.display, "UTF8_STRING", False);
    s.net_wm_state = XInternAtom(s.display, "_NET_WM_STATE", False);
    s.net_wm_state_hidden = XInternAtom(s.display, "_NET_WM_STATE_HIDDEN", False);
}

ScreenCapturer::~ScreenCapturer() = default;

bool ScreenCapturer::available() const { return d_->display != nullptr; }

// The answer can turn from true to false after a capture, when a failure has retired shared
// memory.
bool ScreenCapturer::uses_shared_memory() const { return d_->display && d_->shm_usable; }

// Asks the server each time, because the size Xlib keeps from the opening of the connection does
// not follow a later change of resolution.
QSize ScreenCapturer::screen_size() {
    State& s = *d_;
    if (!s.display) return {};
    Window root_return = 0;
    int x = 0, y = 0;
    unsigned int width = 0, height = 0, border = 0, depth = 0;
    ErrorTrap trap(s.display);
    if (!XGetGeometry(s.display, s.root, &root_return, &x, &y, &width, &height, &border, &depth))
        return {};
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

QImage ScreenCapturer::capture(const QRect& area) {
    State& s = *d_;
    if (!s.display || area.width() < 1 || area.height() < 1 || area.width() > kMaxSide ||
        area.height() > kMaxSide)
        return {};
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull()) return {};
    // Whatever the clip does not cover stays opaque black.
    image.fill(0xFF000000u);
    const QRect clip = area & QRect(QPoint(0, 0), screen_size());
    // An area wholly off the screen is a black picture and not a failure; failures return a null
    // image.
    if (clip.isEmpty()) return image;
    // An area at x -10 with width 100 is clipped to x 0 and width 90, and those pixels go in from
    // column 10.
    if (!s.grab(clip, image, clip.topLeft() - area.topLeft())) return {};
    return image;
}

QImage ScreenCapturer::capture_screen() {
    const QSize size = screen_size();
    if (size.isEmpty()) return {};
    return capture(QRect(QPoint(0, 0), size));
}

std::optional<CursorImage> ScreenCapturer::cursor() {
    State& s = *d_;
    if (!s.display || !s.fixes_usable) return std::nullopt;
    ErrorTrap trap(s.display);
    XFixesCursorImage* raw = XFixesGetCursorImage(s.display);
    if (!raw) return std::nullopt;
    CursorImage result;
    result.position = QPoint(raw->x, raw->y);
    result.hot_spot = QPoint(raw->xhot, raw->yhot);
    // A cursor outside these limits keeps its position but has a null image, which draw_cursor
    // skips.
    if (raw->width > 0 && raw->height > 0 && raw->width <= 1024 && raw->height <= 1024) {
        QImage image(raw->width, raw->height, QImage::Format_ARGB32_Premultiplied);
        // Each pixel is an unsigned long holding premultiplied ARGB in its low 32 bits.
        const unsigned long* src = raw->pixels;
        for (int y = 0; y < raw->height; ++y) {
            auto* dst = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
            // An unsigned long takes 8 bytes on 64-bit Linux, so the pixels are narrowed one by
            // one and cannot be copied as a block.
            for (int x = 0; x < raw->width; ++x) dst[x] = static_cast<std::uint32_t>(*src++ & 0xFFFFFFFFul);
        }
        result.image = image;
    }
    XFree(raw);
    return result;
}

void ScreenCapturer::draw_cursor_into(QImage& image, QPoint image_origin) {
    if (image.isNull()) return;
    if (auto current = cursor()) draw_cursor(image, *current, image_origin);
}

QByteArray ScreenCapturer::capture_bmp(const QRect& area, bool with_cursor, BmpHeader header) {
    State& s = *d_;
    const qsizetype header_size = header_bytes(header);
    if (!with_cursor && s.display && area.width() >= 1 && area.height() >= 1 && area.width() <= kMaxSide &&
        area.height() <= kMaxSide) {
        // The recording's path, every tick: the server's pixels go straight into the BMP rows,
        // and the bytes of the last capture are written over when nobody holds them.
        const QRect clip = area & QRect(QPoint(0, 0), screen_size());
        const qsizetype stride = (qsizetype(area.width()) * 3 + 3) / 4 * 4;
        const qsizetype total = header_size + stride * area.height();
        if (!clip.isEmpty() && s.shm_usable) {
            QByteArray& buffer = s.free_bmp_buffer(total);
            auto* bytes = reinterpret_cast<unsigned char*>(buffer.data());
            unsigned char* rows = bytes + header_size;
            if (s.grab_into_bmp(clip, area, rows, stride)) {
                write_bmp24_header(bytes, area.width(), area.height(), header);
                clear_outside(rows, stride, area, clip);
                return buffer;
            }
        }
    }
    QImage image = capture(area);
    if (image.isNull()) return {};
    if (with_cursor) draw_cursor_into(image, area.topLeft());
    QByteArray bytes = encode_bmp24(image);
    if (header == BmpHeader::with_colour_entry && bytes.size() >= kBmpHeaderBytes) {
        // The same rows behind the longer header.
        QByteArray longer(header_size, '\0');
        write_bmp24_header(reinterpret_cast<unsigned char*>(longer.data()), image.width(), image.height(), header);
        longer.append(QByteArrayView(bytes).sliced(kBmpHeaderBytes));
        bytes = std::move(longer);
    }
    return bytes;
}

void ScreenCapturer::release_picture_buffers() {
    // Pictures already handed out keep their bytes; only the share held here is dropped.
    for (QByteArray& buffer : d_->bmp_buffers) buffer = QByteArray();
}

X11Window ScreenCapturer::root_window() const { return d_->root; }

X11Window ScreenCapturer::window_from_point(QPoint point) {
    State& s = *d_;
    if (!s.display) return 0;
    const QSize size = screen_size();
    if (!QRect(QPoint(0, 0), size).contains(point)) return 0;
    ErrorTrap trap(s.display);
    int x = 0, y = 0;
    Window child = 0;
    // Translating from the root to itself leaves the point unchanged. The call is made for child,
    // the top-level window under the point, or 0 over the bare root.
    if (!XTranslateCoordinates(s.display, s.root, s.root, point.x(), point.y(), &x, &y, &child))
        return 0;
    if (child == 0) return s.root;
    const Window client = s.client_below(child);
    // ok() leaves this trap open. window_exists nests its own inside it and counts errors from 0,
    // so the failure seen here does not spoil its answer.
    if (!trap.ok()) {
        // The window went while we looked: the top-level one is the best answer left.
        return window_exists(child) ? child : 0;
    }
    // When no window at or below it has WM_STATE, the top-level window itself is returned.
    return client ? client : child;
}

bool ScreenCapturer::window_exists(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return false;
    ErrorTrap trap(s.display);
    XWindowAttributes attributes;
    // A stale id gives a zero return and a BadWindow error; the trap takes the error.
    return XGetWindowAttributes(s.display, window, &attributes) != 0 && trap.finish() == 0;
}

QRect ScreenCapturer::client_rect(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return {};
    ErrorTrap trap(s.display);
    const auto inside = s.inside_rect(window);
    if (trap.finish() != 0 || !inside) return {};
    return *inside;
}

// Gives the rectangle with its decorations, from the first source that answers: the root's own
// size, the frame extents published for the window, or the top-level window around it.
QRect ScreenCapturer::window_rect(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return {};
    ErrorTrap trap(s.display);
    const auto inside = s.inside_rect(window);
    if (!inside) return {};
    if (window == s.root) return *inside;
    Property extents;
    if (extents.read(s.display, window, s.net_frame_extents, XA_CARDINAL, 4) &&
        extents.format == 32 && extents.count == 4) {
        // The property lists left, right, top, bottom, while adjusted() takes left, top, right,
        // bottom.
        const int left = static_cast<int>(extents.item32(0));
        const int right = static_cast<int>(extents.item32(1));
        const int top = static_cast<int>(extents.item32(2));
        const int bottom = static_cast<int>(extents.item32(3));
        // An inside of 640 x 480 at (100, 100) with extents 1, 1, 30, 1 becomes 642 x 511 at (99,
        // 70).
        return inside->adjusted(-left, -top, right, bottom);
    }
    // No extents: the top-level window that holds it (a frame, or the window itself), border
    // included.
    Window top = window;
    // Climbs until the parent is the root, so top ends as the root's direct child. The step limit
    // ends the walk even if windows are moved about in the tree meanwhile.
    for (int steps = 0; steps < 64; ++steps) {
        const Window parent = s.parent_of(top);
        if (parent == 0 || parent == s.root) break;
        top = parent;
    }
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(s.display, top, &attributes)) return {};
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(s.display, top, s.root, 0, 0, &x, &y, &child)) return {};
    const int border = attributes.border_width;
    // The translated corner lies inside the border, so the border is added on both sides: corner
    // (12, 32), size 300 x 200 and border 2 give 304 x 204 at (10, 30).
    const QRect rect(x - border, y - border, attributes.width + 2 * border,
                     attributes.height + 2 * border);
    if (trap.finish() != 0) return {};
    return rect;
}

QString ScreenCapturer::window_title(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return {};
    ErrorTrap trap(s.display);
    {
        Property name;
        // Format 8 means that count is a number of bytes, which is the length fromUtf8 expects.
        if (name.read(s.display, window, s.net_wm_name, s.utf8_string) && name.format == 8) {
            const QString title =
                QString::fromUtf8(reinterpret_cast<const char*>(name.data),
                                  static_cast<qsizetype>(name.count));
            if (trap.ok()) return title;
            return {};
        }
    }
    // Without a usable _NET_WM_NAME the older WM_NAME is read, whose encoding varies, so text_of
    // decodes it.
    XTextProperty text{};
    QString title;
    if (XGetWMName(s.display, window, &text)) {
        title = s.text_of(text);
        // The value was allocated by Xlib for the caller; text_of only reads it.
        if (text.value) XFree(text.value);
    }
    if (trap.finish() != 0) return {};
    return title;
}

bool ScreenCapturer::is_iconic(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return false;
    ErrorTrap trap(s.display);
    {
        Property state;
        // The first item of WM_STATE is the window's state, so it alone decides here.
        if (state.read(s.display, window, s.wm_state, s.wm_state, 2) && state.format == 32 &&
            state.count >= 1 && state.item32(0) == IconicState)
            return trap.finish() == 0;
    }
    Property net_state;
    // _NET_WM_STATE is a list of atoms in no fixed order, so all of it is searched for the hidden
    // one.
    if (net_state.read(s.display, window, s.net_wm_state, XA_ATOM) && net_state.format == 32) {
        for (unsigned long i = 0; i < net_state.count; ++i) {
            if (static_cast<Atom>(net_state.item32(i)) == s.net_wm_state_hidden)
                return trap.finish() == 0;
        }
    }
    return false;
}

bool ScreenCapturer::is_viewable(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return false;
    ErrorTrap trap(s.display);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(s.display, window, &attributes)) return false;
    // IsViewable requires every ancestor to be mapped too. A window that others cover still
    // counts.
    return trap.finish() == 0 && attributes.map_state == IsViewable;
}

QPoint ScreenCapturer::pointer_position() {
    State& s = *d_;
    if (!s.display) return {};
    Window root_return = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    ErrorTrap trap(s.display);
    // The query also returns False when the pointer is on another screen; the result is then (0,
    // 0), which is also a real position.
    if (!XQueryPointer(s.display, s.root, &root_return, &child, &root_x, &root_y, &x, &y, &mask))
        return {};
    return QPoint(root_x, root_y);
}

bool ScreenCapturer::left_button_down() {
    State& s = *d_;
    if (!s.display) return false;
    Window root_return = 0, child = 0;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned int mask = 0;
    ErrorTrap trap(s.display);
    if (!XQueryPointer(s.display, s.root, &root_return, &child, &root_x, &root_y, &x, &y, &mask))
        return false;
    // This is the state at the moment of the query, so a press and release between two calls goes
    // unseen.
    return (mask & Button1Mask) != 0;
}

void ScreenCapturer::begin_click_watch() {
    State& s = *d_;
    if (!s.display) return;
    s.select_raw_buttons(true);
    s.drain_events(nullptr);  // presses before the watch do not count
    // This is set even without XInput2; end_click_watch then has no selection to undo.
    s.watching_clicks = true;
}

bool ScreenCapturer::left_click_since_last_poll() {
    State& s = *d_;
    if (!s.display) return false;
    bool clicked = false;
    s.drain_events(&clicked);
    // A quick press and release shows only in the events, and a button still held from an earlier
    // poll only in the state, so both are asked. A held button therefore gives true at every poll,
    // and without XInput2 the state alone answers.
    return clicked || left_button_down();
}

void ScreenCapturer::end_click_watch() {
    State& s = *d_;
    // Ending a watch that was not begun, or ending it twice, does nothing.
    if (!s.display || !s.watching_clicks) return;
    s.select_raw_buttons(false);
    // Presses still queued from this watch are dropped, so that they do not count in a later poll.
    s.drain_events(nullptr);
    s.watching_clicks = false;
}

// --- other programs' windows and synthetic keys -----------------------------------------------

X11Window ScreenCapturer::window_of_process(qint64 pid) {
    State& s = *d_;
    if (!s.display || pid <= 0) return 0;
    const Atom net_wm_pid = XInternAtom(s.display, "_NET_WM_PID", False);
    ErrorTrap trap(s.display);
    const std::vector<Window> tops = s.children_of(s.root);
    // From the top of the stack down: the window the user sees first.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(s.display, *it, &attributes)) continue;
        if (attributes.map_state != IsViewable || attributes.override_redirect) continue;
        // Under a window manager the client sits inside its frame; without one it is the top.
        const Window client = s.client_below(*it);
        const Window window = client ? client : *it;
        Property owner;
        if (owner.read(s.display, window, net_wm_pid, XA_CARDINAL, 1) && owner.format == 32 &&
            owner.count == 1 && static_cast<qint64>(static_cast<unsigned long>(owner.item32(0))) == pid)
            return window;  // errors of windows that vanished meanwhile do not matter
    }
    return 0;
}

bool ScreenCapturer::has_window_manager() {
    State& s = *d_;
    if (!s.display) return false;
    const Atom check = XInternAtom(s.display, "_NET_SUPPORTING_WM_CHECK", False);
    const Atom supported = XInternAtom(s.display, "_NET_SUPPORTED", False);
    const Atom active = XInternAtom(s.display, "_NET_ACTIVE_WINDOW", False);
    ErrorTrap trap(s.display);
    // A stale property left by a window manager that ended points to a window that is gone or
    // does not point back.
    const Window wm = window_property(s.display, s.root, check);
    if (wm == 0 || window_property(s.display, wm, check) != wm) return false;
    Property atoms;
    if (!atoms.read(s.display, s.root, supported, XA_ATOM) || atoms.format != 32) return false;
    for (unsigned long i = 0; i < atoms.count; ++i) {
        if (static_cast<Atom>(atoms.item32(i)) == active) return trap.finish() == 0;
    }
    return false;
}

bool ScreenCapturer::activate_window(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0 || !window_exists(window)) return false;
    const bool managed = has_window_manager();
    ErrorTrap trap(s.display);
    if (managed) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(s.display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2;  // asked for by the user's tool, as a pager would
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(s.display, s.root, False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    } else {
        XRaiseWindow(s.display, window);
        XSetInputFocus(s.display, window, RevertToParent, CurrentTime);
    }
    return trap.finish() == 0;
}

bool ScreenCapturer::has_input_focus(X11Window window) {
    State& s = *d_;
    if (!s.display || window == 0) return false;
    if (has_window_manager()) {
        const Atom active = XInternAtom(s.display, "_NET_ACTIVE_WINDOW", False);
        ErrorTrap trap(s.display);
        return window_property(s.display, s.root, active) == window && trap.finish() == 0;
    }
    ErrorTrap trap(s.display);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(s.display, &focus, &revert);
    // None and PointerRoot (keys follow the pointer) name no window.
    if (focus == None || focus == PointerRoot) return false;
    for (int steps = 0; steps < 64 && focus != 0 && focus != s.root; ++steps) {
        if (focus == window) return trap.finish() == 0;
        focus = s.parent_of(focus);
    }
    return false;
}

bool ScreenCapturer::send_key_chord(std::initializer_list<int> virtual_keys) {
    State& s = *d_;
    if (!s.display || virtual_keys.size() == 0) return false;
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(s.display, &event_base, &error_base, &major, &minor)) return false;
    std::vector<KeyCode> codes;
    for (int virtual_key : virtual_keys) {
        const std::uint32_t keysym = keysym_for_virtual_key(virtual_key);
        const KeyCode code = keysym ? XKeysymToKeycode(s.display, keysym) : 0;
        if (code == 0) return false;
        codes.push_back(code);
    }
    ErrorTrap trap(s.display);
    for (KeyCode code : codes) XTestFakeKeyEvent(s.display, code, True, CurrentTime);
    for (auto it = codes.rbegin(); it != codes.rend(); ++it)
        XTestFakeKeyEvent(s.display, *it, False, CurrentTime);
    return trap.finish() == 0;
}

}  // namespace platform
