// The transfer to an image editor against stand-in editors of the test's own: copies of a small
// program started under an editor's process name, which log every picture pasted into them.
#include "frames/export/editor_transfer.h"
#include "frames/frames_test_support.h"
#include "frames/frames_texts.h"
#include "frames/store/busy_guard.h"
#include "platform/capture/x11_capturer.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// Last: the X11 headers define names that Qt uses.
#include "support/x_client.h"

namespace {

using frames_test::solid;

// A running stand-in editor and its log.
class StandInEditor {
public:
    StandInEditor(const QString& folder, const QString& process_name)
        : program_(folder + u'/' + process_name), log_(program_ + QStringLiteral(".log")) {
        if (!QFile::copy(QStringLiteral(STAND_IN_EDITOR_EXE), program_)) return;
        QFile::setPermissions(program_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        process_.start(program_, {log_});
    }
    ~StandInEditor() {
        process_.kill();
        process_.waitForFinished();
    }

    // Waits until its window is shown and findable by the name.
    bool ready(const QString& name) {
        platform::ScreenCapturer capturer;
        return test_x11::wait_until(
            [&] {
                return lines().contains("ready") && frames::find_editor_window(capturer, name) != 0;
            });
    }
    QList<QByteArray> lines() const {
        QList<QByteArray> result = frames_test::file_bytes(log_).split('\n');
        result.removeAll(QByteArray());
        return result;
    }
    QList<QByteArray> pastes() const {
        QList<QByteArray> result;
        for (const QByteArray& line : lines())
            if (line.startsWith("paste")) result.append(line);
        return result;
    }
    // Runs the event loop (the clipboard is served from it) until count pastes arrived.
    bool wait_for_pastes(int count) {
        return test_x11::wait_until([&] { return pastes().size() >= count; });
    }

private:
    QString program_;
    QString log_;
    QProcess process_;
};

class EditorTransferTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NE(client.display, nullptr) << "no X display";
        platform::set_input_box_answerer(
            [this](const QString& prompt, const QString&, QString& value) {
                prompts.push_back(prompt);
                initial_values.push_back(value);
                value = answer;
                return true;
            });
        main_window.setGeometry(20, 20, 200, 100);
        main_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window, test_support::patience_ms));
    }
    void TearDown() override {
        frames::before_paste_hook_for_tests = nullptr;
        platform::set_input_box_answerer(nullptr);
        FramesTest::TearDown();
    }

    // Before each paste, the editor has taken every earlier one, so that each picture on the
    // clipboard is read before the next replaces it.
    void pace_by(StandInEditor& editor) {
        frames::before_paste_hook_for_tests = [this, &editor](int frame) {
            paste_frames.push_back(frame);
            ASSERT_TRUE(editor.wait_for_pastes(int(paste_frames.size()) - 1));
        };
    }

    test_x11::InputLock lock;
    test_x11::XClient client;
    QWidget main_window;
    QString answer = QStringLiteral("200");
    std::vector<QString> prompts;
    std::vector<QString> initial_values;
    std::vector<int> paste_frames;
};

TEST_F(EditorTransferTest, EveryFrameIsPastedInOrder) {
    add_frame(solid(40, 30, 0xFFFF0000));
    add_frame(solid(40, 30, 0xFF00FF00));
    add_frame(solid(40, 30, 0xFF0000FF));
    StandInEditor editor(folder.path(), QStringLiteral("Photoshop.exe"));
    ASSERT_TRUE(editor.ready(QStringLiteral("Photoshop.exe")));
    pace_by(editor);

    frames::transfer_to_editor(&main_window);

    ASSERT_TRUE(editor.wait_for_pastes(3));
    EXPECT_EQ(editor.pastes(), (QList<QByteArray>{"paste 40 30 ff0000", "paste 40 30 00ff00",
                                                   "paste 40 30 0000ff"}));
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], QStringLiteral("输入转移速度。根据你电脑情况设置，不宜过快，否则有的帧会转移失败。"));
    EXPECT_EQ(initial_values[0], QStringLiteral("200"));
    EXPECT_TRUE(messages.empty());  // no message at the end
    EXPECT_TRUE(main_window.isEnabled());
    EXPECT_FALSE(frames::frame_store_busy());
}

TEST_F(EditorTransferTest, FocusTakenAwayDuringTheWaitStopsBeforeThePaste) {
    for (QRgb colour : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu}) add_frame(solid(20, 20, colour));
    StandInEditor editor(folder.path(), QStringLiteral("Photoshop.exe"));
    ASSERT_TRUE(editor.ready(QStringLiteral("Photoshop.exe")));
    const Window other = client.show(QRect(600, 600, 100, 100), 0x808080);
    answer = QStringLiteral("abc");  // reads as 0: no wait before the paste
    frames::before_paste_hook_for_tests = [&](int frame) {
        paste_frames.push_back(frame);
        ASSERT_TRUE(editor.wait_for_pastes(frame - 1));
        // The user clicks another program's window before the second paste.
        if (frame == 2) {
            XSetInputFocus(client.display, other, RevertToParent, CurrentTime);
            XSync(client.display, False);
        }
    };

    frames::transfer_to_editor(&main_window);

    EXPECT_EQ(paste_frames, (std::vector<int>{1, 2}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(frames::texts::editor_focus_lost));
    EXPECT_EQ(editor.pastes(), (QList<QByteArray>{"paste 20 20 ff0000"}));
    EXPECT_TRUE(main_window.isEnabled());
}

TEST_F(EditorTransferTest, FramesWithoutAPictureAreSkippedAndCounted) {
    add_frame(solid(10, 10, 0xFFFF0000));
    ASSERT_TRUE(frames::add_frame_picture(QByteArray(), 0, false, 100));
    ASSERT_TRUE(frames::add_frame_picture(QByteArray("not a picture"), 0, false, 100));
    add_frame(solid(10, 10, 0xFF0000FF));
    StandInEditor editor(folder.path(), QStringLiteral("Photoshop.exe"));
    ASSERT_TRUE(editor.ready(QStringLiteral("Photoshop.exe")));
    pace_by(editor);
    answer = QStringLiteral("0");

    frames::transfer_to_editor(&main_window);

    ASSERT_TRUE(editor.wait_for_pastes(2));
    // The blue frame is not preceded by a second paste of the red one.
    EXPECT_EQ(editor.pastes(), (QList<QByteArray>{"paste 10 10 ff0000", "paste 10 10 0000ff"}));
    EXPECT_EQ(paste_frames, (std::vector<int>{1, 4}));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QString::fromUtf8(frames::texts::frames_not_transferred).arg(2));
    EXPECT_EQ(messages[0].flags, platform::mb_icon_information);
}

TEST_F(EditorTransferTest, TheFirstEditorNameWinsAndNamesCompareWithoutCase) {
    add_frame(solid(12, 12, 0xFF00FF00));
    StandInEditor photoshop(folder.path(), QStringLiteral("PHOTOSHOP.EXE"));
    StandInEditor image_ready(folder.path(), QStringLiteral("ImageReady.exe"));
    ASSERT_TRUE(photoshop.ready(QStringLiteral("Photoshop.exe")));
    ASSERT_TRUE(image_ready.ready(QStringLiteral("imageready.EXE")));
    pace_by(image_ready);
    answer = QStringLiteral("0");

    frames::transfer_to_editor(&main_window);

    ASSERT_TRUE(image_ready.wait_for_pastes(1));
    EXPECT_EQ(image_ready.pastes(), (QList<QByteArray>{"paste 12 12 00ff00"}));
    EXPECT_TRUE(photoshop.pastes().isEmpty());
}

TEST_F(EditorTransferTest, NoFramesOrNoEditorSayWhyAndAskNothing) {
    frames::transfer_to_editor(&main_window);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("没有可转移的动画"));
    EXPECT_EQ(messages[0].flags, platform::mb_icon_information);

    add_frame(solid(10, 10, 0xFFFF0000));
    messages.clear();
    frames::transfer_to_editor(&main_window);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("请先打开PS窗口再使用此功能"));
    EXPECT_EQ(messages[0].flags, platform::mb_icon_error);
    EXPECT_EQ(messages[0].title, QStringLiteral("错误："));
    EXPECT_TRUE(prompts.empty());
}

}  // namespace
