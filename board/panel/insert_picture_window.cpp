/*
 * Turns a picture file into a picture shape, from the dialog's boxes to the board and the shape
 * list. Browsing only fills the path, the preview and the two size boxes; confirming reads the
 * file again from the path box, checks the sizes, takes a snapshot and hands the bytes to
 * add_picture_shape. The transparent colour travels as a plain number, either typed, taken from
 * the colour control or read from the picture's top-left pixel. The functions outside the class
 * use no dialog state, so they work on bytes from anywhere.
 */
#include "board/panel/insert_picture_window.h"

#include "board/board_canvases.h"
#include "board/board_texts.h"
#include "board/main_board.h"
#include "board/shapes/shape_model.h"
#include "board/shapes/shape_state_owner.h"
#include "board/tools/tool_state.h"
#include "platform/board/colour.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/picture_limits.h"
#include "platform/text/number.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/number_range.h"
#include "ui_insert_picture_window.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPixmap>

#include <algorithm>

namespace board {

namespace {

// This unit is one of the shapes' owners.
ShapeState& shapes = owned_shape_state();

// Compared with the combo box's text on confirming; other text there is read as a colour number.
const QString top_left_choice = QStringLiteral("左上角色");

// The sides a picture may be inserted at: 0 is the picture's own size. Together they must also
// make a picture a board holds.
constexpr platform::NumberRange insert_ranges[] = {
    {"编辑框3", "宽度", 0, platform::kMaxPictureSide},
    {"编辑框4", "高度", 0, platform::kMaxPictureSide},
};

}  // namespace

// Decodes the whole picture to look at one pixel. A pure red pixel gives 0x000000FF, that is 255,
// since red sits in the low byte.
int top_left_colour(QByteArrayView bytes) {
    const QImage image = platform::decode_picture(bytes);
    if (image.isNull() || image.width() < 1 || image.height() < 1) return -1;
    return static_cast<int>(platform::bgr_from_colour(QColor(image.pixel(0, 0))));
}

// Only w decides between own size and given size; h is ignored when w is 0. For a 640 x 480
// picture, w = 0 and h = 100 give 640 x 480, while w = 320 and h = 100 give 320 x 100.
void add_picture_shape(QByteArrayView bytes, int w, int h, int colour) {
    ShapeRecord record;
    record.picture = platform::load_picture(bytes);
    // Leaving here, before the board or the list is touched, keeps bytes that hold no picture from
    // leaving an empty record behind.
    if (!record.picture || record.picture->isNull()) return;
    const QImage& picture = *record.picture;
    const int width = w == 0 ? picture.width() : w;
    const int height = w == 0 ? picture.height() : h;
    // The picture is painted straight onto the board when there is one; the shape is recorded
    // either way.
    if (platform::DrawingBoard* board = main_board()) {
        std::optional<std::uint32_t> transparent;
        if (colour != 0) transparent = static_cast<std::uint32_t>(colour);
        board->draw_picture(picture, 0, 0, width, height, transparent);
    }
    record.kind = ShapeKind::picture;
    // A picture shape carries its transparent colour in the x of its first point; y is unused and
    // stays 0.
    record.points.front() = Point(colour, 0);
    record.bounds = Rect{0, 0, width, height};
    shapes.shape_list.append(record);
    // The rectangle is set before the handles are drawn, because the drawing call is given none of
    // its own.
    if (tool_state().current_tool == Tool::select) {
        set_selected_rect(record.bounds);
        draw_selection_handles();
    }
}

std::span<const platform::NumberRange> InsertPictureWindow::number_ranges() { return insert_ranges; }

InsertPictureWindow::InsertPictureWindow(QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::InsertPictureWindow>()) {
    ui_->setupUi(this);
    setFixedSize(443, 368);
    connect(ui_->按钮1, &QPushButton::clicked, this, &InsertPictureWindow::insert_picture_browse);
    connect(ui_->按钮_确定, &QPushButton::clicked, this, &InsertPictureWindow::insert_picture_ok);
    connect(ui_->按钮3, &QPushButton::clicked, this, &QDialog::reject);
    // A picked colour reaches insert_picture_ok only as text: 0x000000FF is written into the combo
    // box as "255" and parsed back on confirming.
    connect(ui_->颜色选择器1, &platform::ColourControl::colour_changed, this, [this] {
        ui_->组合框1->setEditText(QString::number(ui_->颜色选择器1->colour()));
    });
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
InsertPictureWindow::~InsertPictureWindow() = default;

void InsertPictureWindow::insert_picture_browse() {
    platform::FileDialogRequest request;
    request.filter = QStringLiteral(
        "图片文件(gif,jpg,png,bmp)|*.gif;*.jpg;*.png;*.bmp|位图文件(*.bmp)|*.bmp|gif文件(*.gif)|"
        "*.gif|jpg文件(*.jpg)|*.jpg|png文件(*.png)|*.png");
    const QString path = platform::show_file_dialog(request, this);
    // A cancelled dialog leaves the boxes and the preview as they were.
    if (path.isEmpty()) return;
    ui_->编辑框1->setText(path);
    QFile file(path);
    QByteArray bytes;
    // A file that can't be opened leaves the bytes empty, and a null preview then clears the
    // picture box.
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    const QImage preview = platform::decode_picture(bytes);
    ui_->图片框1->setPixmap(preview.isNull() ? QPixmap() : QPixmap::fromImage(preview));
    // The reader takes the size from the file without decoding the pixels. Formats that can't tell
    // it give an invalid size, so the decoded preview's size stands in, or 0 x 0 without one.
    QSize size = QImageReader(path).size();
    if (!size.isValid()) size = preview.isNull() ? QSize(0, 0) : preview.size();
    ui_->编辑框3->setText(QString::number(size.width()));
    ui_->编辑框4->setText(QString::number(size.height()));
}

void InsertPictureWindow::insert_picture_ok() {
    // A size past its range: the window stays open for another.
    if (!platform::typed_numbers_in_range(this, number_ranges())) return;
    const QString path = ui_->编辑框1->text();
    QFile file(path);
    if (!path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.readAll();
        const int w = platform::text_to_int(ui_->编辑框3->text());
        const int h = platform::text_to_int(ui_->编辑框4->text());
        // Both the size in the file's header and the typed size are held to the limits before the
        // picture is decoded. With w = 0 the typed pair is not checked, as the picture's own size
        // is the one used.
        const QSize own = platform::picture_header_size(bytes);
        if ((own.isValid() && !platform::picture_size_allowed(own.width(), own.height())) ||
            (w != 0 && !platform::picture_size_allowed(w, h))) {
            platform::message_box(QString::fromUtf8(texts::picture_too_large),
                                  platform::mb_icon_warning, QString(), this);
            accept();
            return;
        }
        // Taken after the size checks and before the shape is added, so it holds the board without
        // the new picture.
        snapshot_board();
        const QString choice = ui_->组合框1->currentText();
        const int colour = choice == top_left_choice ? top_left_colour(bytes)
                                                     : platform::text_to_int(choice);
        add_picture_shape(bytes, w, h, colour);
    }
    accept();
}

void open_insert_picture_window(QWidget* owner) {
    // The window lives on the stack: exec returns once it is closed, and its boxes are gone with
    // it.
    InsertPictureWindow window(owner);
    window.exec();
}

}  // namespace board
