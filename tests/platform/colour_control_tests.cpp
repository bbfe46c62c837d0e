// The colour control: a press is reported before the dialog, only the user's choice is a
// colour change, a cancelled dialog changes nothing.
#include "platform/ui/colour_control.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

class ColourControlTest : public ::testing::Test {
protected:
    // The chooser is static and its lambda holds this fixture's address, so it must be gone before
    // the fixture is.
    void TearDown() override { platform::ColourControl::set_chooser_for_tests({}); }
    // Puts a function in the dialog's place that returns the given colour, or nothing for a
    // cancel. It notes the colour it was asked with and how many presses had been reported by
    // then, which shows the order.
    void answer(std::optional<std::uint32_t> colour) {
        platform::ColourControl::set_chooser_for_tests([this, colour](std::uint32_t current, QWidget*) {
            asked_with = current;
            pressed_before_dialog = pressed.count();
            return colour;
        });
    }

    // The control comes before the spies because they connect to it as they are built.
    platform::ColourControl control;
    QSignalSpy pressed{&control, &platform::ColourControl::pressed};
    QSignalSpy changed{&control, &platform::ColourControl::colour_changed};
    std::optional<std::uint32_t> asked_with;
    int pressed_before_dialog = -1;
};

TEST_F(ColourControlTest, AClickReportsThePressThenTheChosenColour) {
    // mouseClick aims at the middle of the widget, so it gets a definite size.
    control.resize(40, 20);
    control.set_colour(0x123456);
    answer(0x00FF00);
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_EQ(pressed_before_dialog, 1);
    EXPECT_EQ(asked_with, 0x123456u);
    EXPECT_EQ(control.colour(), 0x00FF00u);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toUInt(), 0x00FF00u) << "the report carries the colour chosen";

    answer(0x00FF00);
    // Called directly, without a click: the dialog's answer is still reported as a change.
    control.choose_colour();
    ASSERT_EQ(changed.count(), 2) << "the same colour chosen again is still a choice";
    EXPECT_EQ(changed.at(1).at(0).toUInt(), 0x00FF00u);
}

TEST_F(ColourControlTest, CancelledDialogAndColoursSetFromCodeReportNoChange) {
    control.resize(40, 20);
    answer(std::nullopt);
    QTest::mouseClick(&control, Qt::LeftButton);
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(control.colour(), 0u);
    // A colour set from code is stored with its top byte intact and is not reported.
    control.set_colour(0xFF000000u);
    EXPECT_EQ(control.colour(), 0xFF000000u);
    EXPECT_EQ(changed.count(), 0);
    QTest::mouseClick(&control, Qt::RightButton);
    EXPECT_EQ(pressed.count(), 1) << "only the left button";
}

TEST_F(ColourControlTest, TheTagIsAPropertyWindowsSet) {
    // A declared property (a dynamic one would give false), as the windows' .ui files set it.
    EXPECT_TRUE(control.setProperty("tag", QStringLiteral("4")));
    EXPECT_EQ(control.tag(), QStringLiteral("4"));
}

}  // namespace
