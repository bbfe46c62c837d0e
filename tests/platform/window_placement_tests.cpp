#include "platform/ui/window_placement.h"

#include <gtest/gtest.h>

namespace {

// Frames as openbox draws them: a 20-pixel title bar and one-pixel borders.
constexpr QSize main_frame_size(652, 565);
constexpr QSize frame_panel(181, 602);
constexpr QSize recording_panel(566, 127);
constexpr QSize properties_panel(189, 602);
const QRect screen(0, 0, 1280, 1024);

platform::PanelSite site_at(int x, int y = 100) {
    const QRect frame(QPoint(x, y), main_frame_size);
    // Title bar, menu bar and toolbar.
    return {frame, frame.top() + 20 + 21 + 29, screen};
}

struct Case {
    const char* name;
    platform::PanelSite site;
    QPoint frames, recording, properties;
};

TEST(PanelPlacementTest, PanelsStandBesideTheMainWindowsFrameAndOnTheScreen) {
    const Case cases[] = {
        // At the screen's left edge: no room on the left, so right of the frame panel.
        {"x = 0", site_at(0), {652, 100}, {43, 665}, {833, 100}},
        {"x = 100", site_at(100), {752, 100}, {143, 665}, {933, 100}},
        // Room on the left.
        {"x = 400", site_at(400), {1052, 100}, {443, 665}, {211, 100}},
        // Near the right edge: the frame panel is kept on the screen; the properties panel
        // left of the main window.
        {"x = 620", site_at(620), {1099, 100}, {663, 665}, {431, 100}},
        // Maximised: nothing fits beside it, the properties panel goes below the toolbar.
        {"maximised", {screen, 70, screen}, {1099, 0}, {357, 897}, {0, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::frame_panel_place(c.site, frame_panel), c.frames);
        EXPECT_EQ(platform::recording_panel_place(c.site, recording_panel), c.recording);
        EXPECT_EQ(platform::properties_panel_place(c.site, properties_panel, frame_panel), c.properties);
        const QRect bars(c.site.main_frame.topLeft(), QPoint(c.site.main_frame.right(), c.site.bars_bottom - 1));
        EXPECT_FALSE(QRect(c.properties, properties_panel).intersects(bars));
        for (const auto& [at, size] : {std::pair{c.frames, frame_panel}, std::pair{c.recording, recording_panel},
                                       std::pair{c.properties, properties_panel}}) {
            EXPECT_TRUE(screen.contains(QRect(at, size)));
        }
    }
}

TEST(PanelPlacementTest, WithoutAScreenThePlaceIsTakenAsItIs) {
    const platform::PanelSite site{QRect(-50, 10, 652, 565), 80, QRect()};
    EXPECT_EQ(platform::frame_panel_place(site, frame_panel), QPoint(602, 10));
    EXPECT_EQ(platform::properties_panel_place(site, properties_panel, frame_panel), QPoint(-239, 10));
}

}  // namespace
