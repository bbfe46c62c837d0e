// The frame list panel: duplicate-group numbering, the rows it keeps, its window rules.
#include "frames/frame_panel.h"
#include "frames/frame_table.h"
#include "platform/ui/status_bar.h"

#include <QAction>
#include <QCoreApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

using frames::frame_table;

void fill_frames(const std::vector<QString>& keys, int first_delay = 100) {
    frame_table.clear();
    int delay = first_delay;
    for (const QString& key : keys) {
        frames::FrameRecord record;
        record.picture_key = key;
        record.delay_ms = delay++;
        frame_table.append(record);
    }
}

QTreeWidget* frame_list() {
    return frames::frame_panel()->findChild<QTreeWidget*>(QStringLiteral("帧列表框"));
}

QString status_text() {
    return frames::frame_panel()->findChild<platform::StatusBar*>(QStringLiteral("状态条1"))->panel_text(0);
}

class FramePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        frames::destroy_frame_panel();
        frame_table.clear();
    }
    void TearDown() override {
        frames::destroy_frame_panel();
        frame_table.clear();
    }
};

struct GroupCase {
    std::vector<QString> keys;
    QString groups;
};

TEST_F(FramePanelTest, NumbersGroupsInOrderOfFirstOccurrence) {
    const std::vector<GroupCase> cases = {
        {{"A", "B", "A", "C", "B"}, "12132"},
        {{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}, "123456789101112"},
        {{"x", "x", "x"}, "111"},
        // Keys compare exactly: case matters.
        {{"k", "K", "k"}, "121"},
        {{}, ""},
    };
    frames::frame_panel();
    for (const GroupCase& c : cases) {
        fill_frames(c.keys);
        const QString groups = frames::refresh_frame_list(true);
        EXPECT_EQ(groups, c.groups) << groups.toStdString();
        QTreeWidget* list = frame_list();
        ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(c.keys.size()));
        for (int i = 1; i <= frame_table.count(); ++i) {
            const QTreeWidgetItem* row = list->topLevelItem(i - 1);
            EXPECT_EQ(row->text(0), QString::number(i));
            EXPECT_EQ(row->text(1), QString::number(frame_table.at(i).delay_ms));
            EXPECT_EQ(row->text(2), QString::number(frame_table.at(i).duplicate_group));
        }
        EXPECT_EQ(status_text(), QStringLiteral("帧数：") + QString::number(c.keys.size()));
    }
}

TEST_F(FramePanelTest, RowsFollowTheFramesAsTheyShrinkAndGrow) {
    frames::frame_panel();
    fill_frames({"A", "B", "A", "C", "B"});
    frames::refresh_frame_list(true);

    fill_frames({"C", "C"}, 700);
    EXPECT_EQ(frames::refresh_frame_list(true), "11");
    QTreeWidget* list = frame_list();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(1), "701");
    EXPECT_EQ(list->topLevelItem(1)->text(2), "1");
    EXPECT_EQ(status_text(), "帧数：2");

    fill_frames({"A", "B", "C", "B"}, 40);
    EXPECT_EQ(frames::refresh_frame_list(true), "1232");
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(1), "40");
    EXPECT_EQ(list->topLevelItem(3)->text(0), "4");
    EXPECT_EQ(list->topLevelItem(3)->text(2), "2");

    fill_frames({});
    EXPECT_EQ(frames::refresh_frame_list(true), "");
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(status_text(), "帧数：0");
}

TEST_F(FramePanelTest, CountingOnlyLeavesTheRowsButNumbersTheFrames) {
    frames::frame_panel();
    fill_frames({"A", "B"});
    frames::refresh_frame_list(true);

    fill_frames({"A", "A", "B"});
    EXPECT_EQ(frames::refresh_frame_list(false), "112");
    EXPECT_EQ(frame_table.at(3).duplicate_group, 2);
    EXPECT_EQ(frame_list()->topLevelItemCount(), 2);
    EXPECT_EQ(status_text(), "帧数：3");
}

TEST_F(FramePanelTest, RefreshWorksBeforeThePanelIsMade) {
    fill_frames({"A", "B", "A"});
    EXPECT_EQ(frames::refresh_frame_list(true), "121");
    EXPECT_EQ(frame_table.at(3).duplicate_group, 1);
    EXPECT_EQ(frames::delay_box_text(), "300");

    frames::frame_panel()->findChild<QLineEdit*>(QStringLiteral("延迟框"))->setText("120");
    EXPECT_EQ(frames::delay_box_text(), "120");
}

TEST_F(FramePanelTest, CloseOnlyHidesAndReportsIt) {
    frames::FramePanel* panel = frames::frame_panel();
    int hidden = 0;
    QObject::connect(panel, &frames::FramePanel::hidden_by_close, [&hidden] { ++hidden; });
    panel->show();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(panel->close());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(frames::frame_panel(), panel);
}

TEST_F(FramePanelTest, ResizeKeepsControlsAgainstTheBottomAndTheWidth) {
    frames::FramePanel* panel = frames::frame_panel();
    panel->show();
    panel->resize(250, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->width(), 179);
    EXPECT_EQ(panel->height(), 700);
    EXPECT_EQ(frame_list()->height(), 700 - 115);
    EXPECT_EQ(frame_list()->y(), 3);
    EXPECT_EQ(panel->findChild<QFrame*>(QStringLiteral("外形框1"))->y(), 700 - 106);
    const QWidget* status = panel->findChild<platform::StatusBar*>(QStringLiteral("状态条1"));
    EXPECT_EQ(status->geometry().bottom(), 700 - 1);
}

TEST_F(FramePanelTest, PopupMenuListsTheFrameCommandsInOrder) {
    const QStringList expected = {"删除帧", "全部删除", "插入空帧", "添加空帧", "插入画板内容",
                                  "添加画板内容", "插入图片", "添加图片", "-", "上移一帧",
                                  "下移一帧", "-", "选中帧添加到列表后", "选中帧颠倒帧序",
                                  "清除连续相同帧", "保存当前帧", "保存所有帧"};
    QStringList texts;
    for (const QAction* action : frames::frame_panel()->frame_menu()->actions()) {
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(frames::frame_panel()->frame_menu()->objectName(), "帧操作");
}

}  // namespace
