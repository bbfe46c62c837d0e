#pragma once
// A colour control: a swatch showing one 0x00BBGGRR colour that opens the colour dialog when
// clicked. It reports a press of its left button (before the dialog opens) and a colour chosen
// in the dialog; a colour set from code changes the swatch and reports nothing, so that a window
// filling its controls never runs its own handlers. Each control carries a text tag that its
// window uses to tell its controls apart. Thread: the UI thread only.
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

class ColourControl : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString tag READ tag WRITE set_tag)
public:
    explicit ColourControl(QWidget* parent = nullptr);

    // 0x00BBGGRR; a value with a high byte (0xFF000000, "none" for a text background) shows as
    // an empty swatch crossed out.
    std::uint32_t colour() const { return colour_; }
    void set_colour(std::uint32_t colour);

    QString tag() const { return tag_; }
    void set_tag(const QString& tag) { tag_ = tag; }

    // Asks for a colour as if the dialog had been opened; tests answer here. Empty: the colour
    // dialog. A chooser that returns nothing stands for a cancelled dialog.
    using Chooser = std::function<std::optional<std::uint32_t>(std::uint32_t current, QWidget* parent)>;
    static void set_chooser_for_tests(Chooser chooser);

    // Opens the dialog (or the chooser) and, when a colour is chosen, takes it and reports
    // colour_changed, even when it is the colour already shown.
    void choose_colour();

signals:
    // The left button went down on the control.
    void pressed();
    // The user chose a colour in the dialog; it is the control's colour now.
    void colour_changed(std::uint32_t colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::uint32_t colour_ = 0;
    QString tag_;
    bool press_inside_ = false;
};

}  // namespace platform
