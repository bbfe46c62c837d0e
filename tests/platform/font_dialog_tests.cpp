// The font dialog that also chooses the text colour.
#include "platform/ui/font_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The answerer takes the dialog's place: it may change the choice, and its result says whether the
// user confirmed.
TEST(FontDialog, AnswererGetsTheChoiceAndCancelKeepsIt) {
    platform::FontChoice seen;
    platform::set_font_dialog_answerer([&seen](platform::FontChoice& choice) {
        seen = choice;
        choice.font.size = 30;
        return true;
    });
    platform::FontChoice choice;
    choice.colour = 0x123456;
    EXPECT_TRUE(platform::font_dialog(choice));
    EXPECT_EQ(seen.colour, 0x123456u);
    EXPECT_EQ(choice.font.size, 30);
    // It changes the size and then cancels, so the caller's 30 survives only if the change is not
    // passed on.
    platform::set_font_dialog_answerer([](platform::FontChoice& c) {
        c.font.size = 1;
        return false;
    });
    EXPECT_FALSE(platform::font_dialog(choice));
    EXPECT_EQ(choice.font.size, 30);
    // The answerer outlasts the test, and the next one needs the real dialog.
    platform::set_font_dialog_answerer(nullptr);
}

TEST(FontDialog, RealDialogConfirmedAsOpenedGivesBackWhatItWasGiven) {
    platform::FontChoice given;
    given.font.face = QStringLiteral("宋体");
    given.font.size = 14;
    given.font.angle = 450;  // not the dialog's: it comes back as it went in
    given.font.bold = true;
    given.font.underline = true;
    given.font.strike_out = true;
    given.colour = 0x00FF8040;
    // font_dialog does not return until its dialog closes, so the answer is queued first. The
    // timer fires inside the dialog's own event loop, where the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->accept();
        }
    });
    platform::FontChoice choice = given;
    ASSERT_TRUE(platform::font_dialog(choice));
    // Compares the whole choice, so a field the dialog dropped or rounded would show, including
    // those it has no control for.
    EXPECT_EQ(choice, given);

    // The user's changes come back; the rest stays.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // The controls are found by object name, so renaming one in the dialog needs the same
            // change here.
            dialog->findChild<QCheckBox*>(QStringLiteral("斜体"))->setChecked(true);
            dialog->findChild<QCheckBox*>(QStringLiteral("粗体"))->setChecked(false);
            dialog->findChild<QSpinBox*>(QStringLiteral("字号"))->setValue(20);
            dialog->accept();
        }
    });
    platform::FontChoice changed = given;
    ASSERT_TRUE(platform::font_dialog(changed));
    // Starts from what was given and alters three fields only, so a change to any other field
    // fails the comparison.
    platform::FontChoice expected = given;
    expected.font.italic = true;
    expected.font.bold = false;
    expected.font.size = 20;
    EXPECT_EQ(changed, expected);

    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            // The size is really changed before the dialog is rejected; otherwise an unchanged
            // choice would prove nothing.
            dialog->findChild<QSpinBox*>(QStringLiteral("字号"))->setValue(40);
            dialog->reject();
        }
    });
    platform::FontChoice untouched = given;
    EXPECT_FALSE(platform::font_dialog(untouched));
    EXPECT_EQ(untouched, given);
}

}  // namespace
