#pragma once
// The window "加入图片" of "导入图片(&B)": a picture file becomes a picture shape at the board's
// top-left, on top of the other shapes, at its own size or one the user gives, with an optional
// transparent colour. Loaded for one use and modal over the main window.
// Thread: the user-interface thread only.
#include <QByteArrayView>
#include <QDialog>

#include <span>

#include <memory>

namespace platform { struct NumberRange; }
namespace Ui { class InsertPictureWindow; }

namespace board {

// Adds the picture the bytes hold as a picture shape drawn at (0, 0): at its own size when w is
// 0, else stretched to w x h; pixels of colour (0x00BBGGRR) are left out unless it is 0. Bytes
// that are no picture add nothing. With the select tool current the handles go round the new
// shape, which is not selected.
void add_picture_shape(QByteArrayView bytes, int w, int h, int colour);

// The colour of the top-left pixel of picture bytes of any format the program reads, as
// 0x00BBGGRR; -1 when they are no picture.
int top_left_colour(QByteArrayView bytes);

class InsertPictureWindow : public QDialog {
    Q_OBJECT
public:
    explicit InsertPictureWindow(QWidget* parent = nullptr);
    ~InsertPictureWindow() override;

    Ui::InsertPictureWindow* ui() const { return ui_.get(); }

    // The range of every number typed into the window, checked before a picture is read.
    static std::span<const platform::NumberRange> number_ranges();

    // "浏览...": the common open dialog; the path, the preview and the picture's size.
    void insert_picture_browse();
    // "确定": adds the picture named by the path box, then closes.
    void insert_picture_ok();

private:
    std::unique_ptr<Ui::InsertPictureWindow> ui_;
};

// "导入图片(&B)": the window, modal, owned by owner.
void open_insert_picture_window(QWidget* owner);

}  // namespace board
