// The recording panel's window: made once, closing only hides it, controls as defined.
#include "frames/recording/recording_panel.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

TEST(RecordingPanelTest, IsMadeOnceAndCloseOnlyHidesIt) {
    // Another test in the same program may have left a panel behind, and this one must start from
    // a new panel.
    frames::destroy_recording_panel();
    frames::RecordingPanel* panel = frames::recording_panel();
    EXPECT_EQ(frames::recording_panel(), panel);
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::Tool));
    int hidden = 0;
    QObject::connect(panel, &frames::RecordingPanel::hidden_by_close, [&hidden] { ++hidden; });
    panel->show();
    // close() returns false because the panel turns the close request down and hides itself
    // instead, so the pointer stays valid afterwards.
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(hidden, 1);
    // The connected lambda writes to the local counter, so the panel must not outlive this test.
    frames::destroy_recording_panel();
}

TEST(RecordingPanelTest, PauseStartsDisabledAndTheLimitBoxesTakeTypedValues) {
    frames::RecordingPanel* panel = frames::recording_panel();
    EXPECT_FALSE(panel->findChild<QPushButton*>(QStringLiteral("暂停钮"))->isEnabled());
    struct Box {
        const char* name;
        int items;
        const char* last;
    };
    // Item count and last item together pin down the length and the end of each list.
    for (const Box& box : {Box{"组合框_秒帧", 10, "自定"}, Box{"组合框_帧数", 7, "1000"},
                           Box{"限大小", 7, "1024"}}) {
        auto* combo = panel->findChild<QComboBox*>(QString::fromUtf8(box.name));
        // Stops here when the name finds no box, since the following lines dereference it.
        ASSERT_NE(combo, nullptr) << box.name;
        EXPECT_TRUE(combo->isEditable()) << box.name;
        EXPECT_EQ(combo->count(), box.items) << box.name;
        EXPECT_EQ(combo->itemText(combo->count() - 1), QString::fromUtf8(box.last)) << box.name;
    }
    frames::destroy_recording_panel();
}

}  // namespace
