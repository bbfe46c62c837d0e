/*
 * Shows a modal dialog that copies a FontChoice into its controls and builds a new one from them
 * once it is accepted. font_dialog() writes to the caller's choice only after acceptance. An
 * installed answerer takes the dialog's place and is held to the same rule.
 */
#include "platform/ui/font_dialog.h"

#include "platform/board/colour.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace platform {

namespace {

// Built on first use, so it is ready even for a caller that runs during static initialisation. An
// empty function means the real dialog.
FontDialogAnswerer& answerer() {
    static FontDialogAnswerer instance;
    return instance;
}

}  // namespace

// Face, size, the four styles and a colour swatch, with OK and Cancel. The face is kept as
// given ("宋体" reaches the installed CJK font by substitution, not by that name).
class FontColourDialog : public QDialog {
public:
    FontColourDialog(const FontChoice& choice, QWidget* parent) : QDialog(parent) {
        setWindowTitle(QStringLiteral("字体"));
        face_ = new QFontComboBox(this);
        face_->setObjectName(QStringLiteral("字体名"));
        face_->setEditable(true);
        // Sets the text alone, without looking for a list entry, so a face that is not installed
        // stays as given.
        face_->setEditText(choice.font.face);
        size_ = new QSpinBox(this);
        size_->setObjectName(QStringLiteral("字号"));
        // The range must come before the value: a spin box clamps to its current range, and the
        // default one ends at 99, so 120 would become 99.
        size_->setRange(1, 1638);
        // A size of 0 or less starts at 9; one above 1638 is clamped to 1638.
        size_->setValue(choice.font.size > 0 ? choice.font.size : 9);
        bold_ = add_check(QStringLiteral("粗体"), choice.font.bold);
        italic_ = add_check(QStringLiteral("斜体"), choice.font.italic);
        underline_ = add_check(QStringLiteral("下划线"), choice.font.underline);
        strike_out_ = add_check(QStringLiteral("删除线"), choice.font.strike_out);
        // No control shows the angle; it is carried along so that choice() can hand it back.
        angle_ = choice.font.angle;

        colour_button_ = new QPushButton(this);
        colour_button_->setObjectName(QStringLiteral("颜色"));
        colour_button_->setFixedSize(48, 20);
        // Needs colour_button_ to exist already, as it restyles the button.
        set_colour(choice.colour);
        connect(colour_button_, &QPushButton::clicked, this, [this] {
            const QColor picked =
                QColorDialog::getColor(colour_from_bgr(colour_), this, QStringLiteral("颜色"));
            // A cancelled colour dialog returns an invalid colour, which leaves the current one in
            // place.
            if (picked.isValid()) set_colour(bgr_from_colour(picked));
        });

        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

        auto* form = new QFormLayout;
        form->addRow(QStringLiteral("字体："), face_);
        form->addRow(QStringLiteral("大小："), size_);
        auto* styles = new QHBoxLayout;
        for (QCheckBox* box : {bold_, italic_, underline_, strike_out_}) styles->addWidget(box);
        form->addRow(QStringLiteral("效果："), styles);
        form->addRow(QStringLiteral("颜色："), colour_button_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }

    FontChoice choice() const {
        FontChoice result;
        result.font.angle = angle_;
        // The edit text, so a typed name that is in no list entry is returned too.
        result.font.face = face_->currentText();
        result.font.size = size_->value();
        result.font.bold = bold_->isChecked();
        result.font.italic = italic_->isChecked();
        result.font.underline = underline_->isChecked();
        result.font.strike_out = strike_out_->isChecked();
        result.colour = colour_;
        return result;
    }

private:
    // The caption doubles as the object name, by which the box can be found from outside. The
    // dialog owns the box as its parent.
    QCheckBox* add_check(const QString& text, bool checked) {
        auto* box = new QCheckBox(text, this);
        box->setObjectName(text);
        box->setChecked(checked);
        return box;
    }

    void set_colour(std::uint32_t colour) {
        // Keeps the three colour bytes only: 0xFF000000 becomes 0, which shows as black and is
        // what choice() returns.
        colour_ = colour & 0xFFFFFFu;
        // name() gives the "#rrggbb" form that style sheets take, so 0x000000FF (red in the low
        // byte) is written as "#ff0000".
        colour_button_->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                                          .arg(colour_from_bgr(colour_).name()));
    }

    QFontComboBox* face_ = nullptr;
    QSpinBox* size_ = nullptr;
    QCheckBox* bold_ = nullptr;
    QCheckBox* italic_ = nullptr;
    QCheckBox* underline_ = nullptr;
    QCheckBox* strike_out_ = nullptr;
    QPushButton* colour_button_ = nullptr;
    std::uint32_t colour_ = 0;
    int angle_ = 0;
};

bool font_dialog(FontChoice& choice, QWidget* parent) {
    if (answerer()) {
        // The answerer works on a copy, so whatever it changed before returning false is dropped.
        FontChoice answer = choice;
        if (!answerer()(answer)) return false;
        choice = answer;
        return true;
    }
    FontColourDialog dialog(choice, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The controls still hold their values after exec() returns, because the dialog lives until
    // the end of this function.
    choice = dialog.choice();
    return true;
}

void set_font_dialog_answerer(FontDialogAnswerer answerer_function) {
    answerer() = std::move(answerer_function);
}

}  // namespace platform
