#pragma once
// What the frame tests share: a program folder of their own with a working frame file, the main
// board and canvas, and the file dialog and message boxes answered in-process and recorded.
#include "board/main_board.h"
#include "board/work_boards.h"
#include "board/work_boards_owner.h"
#include "frames/dialog_hooks.h"
#include "frames/editing/frame_panel.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/frame_store.h"
#include "frames/store/frame_table_owner.h"
#include "platform/board/drawing_board.h"
#include "platform/codecs/bmp.h"
#include "platform/sys/paths.h"
#include "platform/ui/message_box.h"
#include "support/file_size_limit.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QProgressBar>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <memory>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace frames_test {

inline QImage solid(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Pixels that differ from place to place and from seed to seed, so that a compressed picture
// cannot be small and every frame differs from the one before.
inline QImage noise(int width, int height, unsigned seed) {
    QImage image(width, height, QImage::Format_RGB32);
    unsigned state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            image.setPixel(x, y, 0xFF000000u | (state >> 8));
        }
    }
    return image;
}

// Bytes that differ from seed to seed and from place to place, so that a block landing in the
// wrong place or a shifted byte shows.
inline QByteArray patterned_bytes(int seed, qsizetype length) {
    QByteArray bytes(length, Qt::Uninitialized);
    unsigned state = 2654435761u * static_cast<unsigned>(seed + 1);
    for (qsizetype i = 0; i < length; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The image written in a format Qt writes ("jpeg", "png"...).
inline QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The whole file, or nothing when it cannot be read.
inline QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

using FileSizeLimit = test_support::FileSizeLimit;

// A program folder in a temporary folder, with an empty frame table and an open working frame file.
class WorkingFrameFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        frames::owned_frame_table().clear();
        ASSERT_TRUE(frames::open_working_frame_file());
    }

    void TearDown() override {
        frames::close_and_delete_working_frame_file();
        frames::owned_frame_table().clear();
        frames::set_frame_file_path_for_tests(QString());
        platform::set_program_folder_for_tests(QString());
    }

    // Writes the bytes to a file of that name in the folder; its path.
    QString write_in_folder(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(write_file(path, bytes)) << path.toStdString();
        return path;
    }

    QTemporaryDir folder;
};

// The windows' surroundings: boards made with make_boards, the progress bar, and every file
// dialog and message box recorded. A dialog takes the next queued answer, else answer_path; an
// empty answer cancels it. Message boxes are answered with OK.
class FramesTest : public WorkingFrameFileTest {
protected:
    struct Dialog {
        int kind;
        QString filter;
        QString extension;
        QString title;
    };
    struct Message {
        QString text;
        int flags;
        QString title;
    };

    void SetUp() override {
        WorkingFrameFileTest::SetUp();
        if (HasFatalFailure()) return;
        frames::file_dialog_hook = [this](int kind, QString& path, const QString& filter,
                                          const QString& extension, const QString& title) {
            dialogs.push_back({kind, filter, extension, title});
            QString answer = answer_path;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            if (answer.isEmpty()) return false;
            path = answer;
            return true;
        };
        platform::set_message_box_answerer([this](const QString& text, int flags, const QString& title) {
            messages.push_back({text, flags, title});
            return int{platform::answer_ok};
        });
        frames::set_progress_bar(&progress);
    }

    void TearDown() override {
        frames::set_progress_bar(nullptr);
        frames::file_dialog_hook = nullptr;
        frames::stop_recording_hook = nullptr;
        platform::set_message_box_answerer(nullptr);
        frames::destroy_frame_panel();
        frames::destroy_recording_panel();
        board::owned_work_boards().board_canvas = nullptr;
        board::set_main_board(nullptr);
        WorkingFrameFileTest::TearDown();
    }

    // The main board alone, registered; of the size when one is given, else a new widget's own.
    void make_main_board(std::optional<QSize> size = std::nullopt) {
        main_board = std::make_unique<platform::DrawingBoard>();
        if (size) main_board->set_board_size(size->width(), size->height());
        board::set_main_board(main_board.get());
    }

    // The main board and the canvas copied from it.
    void make_boards(std::optional<QSize> size = std::nullopt) {
        make_main_board(size);
        canvas = main_board->make_copy();
        board::owned_work_boards().board_canvas = canvas.get();
    }

    // A frame stored as a 24-bit BMP, keeping the delay as given (0 included).
    void add_frame(const QImage& picture, int delay_ms = 100) {
        ASSERT_TRUE(frames::add_frame_picture(platform::encode_bmp24(picture), 0, false, delay_ms));
        frames::owned_frame_table().at(frames::owned_frame_table().count()).delay_ms = delay_ms;  // 0 given to the store is its default
    }

    // The texts of the message boxes shown, in order.
    std::vector<QString> message_texts() const {
        std::vector<QString> texts;
        for (const Message& message : messages) texts.push_back(message.text);
        return texts;
    }

    std::unique_ptr<platform::DrawingBoard> main_board;
    std::unique_ptr<platform::DrawingBoard> canvas;
    QProgressBar progress;
    QString answer_path;
    std::deque<QString> answers;
    std::vector<Dialog> dialogs;
    std::vector<Message> messages;
};

}  // namespace frames_test
