#pragma once
// An edit box with up/down arrows (the run time's up-down control on an edit box): the text is
// free, and the arrows, the Up and Down keys and the wheel only report a step; the owner decides
// what a step does to the text. Thread: the UI thread only.
#include <QAbstractSpinBox>

namespace platform {

class ArrowEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit ArrowEdit(QWidget* parent = nullptr);

    QString text() const;
    // Sets the text as a user's edit does: text_changed follows.
    void set_text(const QString& text);

    void stepBy(int steps) override;

signals:
    // 1 for a step up, -1 for a step down, once per step.
    void stepped(int direction);
    void text_changed();
    void focus_gained();
    void focus_lost();
    // Enter or Return pressed in the box.
    void enter_pressed();

protected:
    StepEnabled stepEnabled() const override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace platform
