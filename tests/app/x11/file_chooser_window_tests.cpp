// The file chooser on a real X server: the drop-down folder tree over a home of the test's own,
// captured as a screenshot, and renaming through the row's own editor.
#include "app/file_chooser_window.h"
#include "platform/sys/special_folders.h"
#include "support/waiting.h"
#include "ui_file_chooser_window.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <cstdio>

#include <memory>

namespace {

// Runs the file chooser over a temporary home folder that holds one picture, so what it lists and
// renames is known exactly. SetUp redirects HOME and presets the remembered folder before the
// window is built, and the window then opens on that folder. The tests click the real tree and
// buttons and type into the row's own editor. They then compare the widgets with the files on
// disk, since a wrong rename could leave the two disagreeing.
class FileChooserWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The old value is kept so that TearDown can put it back, as the environment is shared by
        // the whole test process.
        saved_home = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        // Parentheses and brackets have a meaning in search patterns, so this folder shows that
        // names are taken literally.
        folder = home.path() + QStringLiteral("/图片/a(b)[c]");
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        ASSERT_TRUE(picture.save(folder + QStringLiteral("/blue.png")));
        // The chooser's state outlives a window. It is set before the window is built and the
        // folder is cleared again in TearDown.
        app::chooser_state_for_tests().chooser_last_folder = folder;
        app::chooser_state_for_tests().chooser_filter_index = 2;
        window = std::make_unique<app::FileChooserWindow>();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), test_support::patience_ms));
    }
    void TearDown() override {
        window.reset();
        qputenv("HOME", saved_home);
        app::chooser_state_for_tests().chooser_last_folder.clear();
    }

    QTemporaryDir home;
    QByteArray saved_home;
    QString folder;
    std::unique_ptr<app::FileChooserWindow> window;
};

TEST_F(FileChooserWindowTest, TheTreeDropsDownToTheFolderShown) {
    QTreeWidget* tree = window->ui()->目录列表框;
    EXPECT_TRUE(tree->isHidden());
    QTest::mouseClick(window->ui()->图形按钮1, Qt::LeftButton);
    EXPECT_TRUE(tree->isVisible());
    EXPECT_EQ(tree->height(), 400);
    // The tree opens with the listed folder as its current item, not at the top.
    QTreeWidgetItem* current = tree->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("a(b)[c]"));
    EXPECT_EQ(current->parent()->text(0), QStringLiteral("图片"));
    // Every folder above it is open, up to its volume.
    for (QTreeWidgetItem* above = current->parent(); above; above = above->parent()) EXPECT_TRUE(above->isExpanded());

    // The layout the drop-down asked for, before the picture is taken.
    QCoreApplication::sendPostedEvents();
    const QImage shot = window->grab().toImage();
    // The environment variable chooses where the picture goes; without it the system's temporary
    // folder is used.
    const QString shots = qEnvironmentVariable("WELKMOOR_SCREENSHOT_DIR", QDir::tempPath());
    const QString saved = QDir(shots).filePath(QStringLiteral("file_chooser_tree.png"));
    EXPECT_TRUE(shot.save(saved));
    std::printf("screenshot: %s\n", qPrintable(saved));
    // The tree covers the file list where it hangs down.
    const QPoint inside = tree->geometry().center();
    // childAt gives the topmost widget at that point. For a tree this is its viewport, which
    // covers the inside of the frame.
    EXPECT_EQ(window->childAt(inside), tree->viewport());
    // A grab is measured in device pixels, so at a ratio of 2 it is twice the window's size in
    // each direction.
    EXPECT_EQ(shot.size(), window->size() * window->devicePixelRatio());

    // Choosing an item lists it and folds the tree away.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(current->parent()).center());
    EXPECT_TRUE(tree->isHidden());
    EXPECT_EQ(window->ui()->目录显示框->text(), home.path() + QStringLiteral("/图片"));
}

TEST_F(FileChooserWindowTest, TheRowEditorRenamesButNeverOutOfTheFolder) {
    QTreeWidget* list = window->ui()->文件列表框;
    QTreeWidgetItem* row = list->findItems(QStringLiteral("blue.png"), Qt::MatchExactly).value(0);
    ASSERT_NE(row, nullptr);
    const auto rename_to = [&](const QString& name) {
        // rename_current_file works on the current row, so the row is selected first. The editor
        // it opens is a child of the list's viewport.
        list->setCurrentItem(row);
        window->rename_current_file();
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(name);
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor goes once the event loop runs.
        ASSERT_TRUE(test_support::wait_until([&] { return !list->viewport()->findChild<QLineEdit*>(); }));
    };
    // From the folder "图片/a(b)[c]" this name would lead to "图片/out.png", so that is where the test
    // looks for a stray file.
    rename_to(QStringLiteral("../out.png"));
    EXPECT_EQ(row->text(0), QStringLiteral("blue.png"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/blue.png")));
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/图片/out.png")));
    // A refused name must not block the row: a second rename works, here with a space, parentheses
    // and a character outside ASCII.
    rename_to(QStringLiteral("蓝 (1).png"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/蓝 (1).png")));
}

TEST_F(FileChooserWindowTest, RenamesCancelledOrUnchangedRenameNothingLaterInAnyFolder) {
    QTreeWidget* list = window->ui()->文件列表框;
    const auto edit_and_close = [&](Qt::Key key) {
        QTreeWidgetItem* row = list->findItems(QStringLiteral("blue.png"), Qt::MatchExactly).value(0);
        ASSERT_NE(row, nullptr);
        list->setCurrentItem(row);
        window->rename_current_file();
        auto* editor = list->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        // Another name is typed before Esc, so a cancel that was applied anyway would show up on
        // disk. With Return the text stays as it was.
        if (key == Qt::Key_Escape) editor->setText(QStringLiteral("never.png"));
        QTest::keyClick(editor, key);
        // The editor goes once the event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return list->viewport()->findChild<QLineEdit*>() == nullptr; }, 30000));
        // The row may be edited only while its editor is open, so the flag must be gone whichever
        // key closed it.
        EXPECT_FALSE(row->flags() & Qt::ItemIsEditable);
    };
    edit_and_close(Qt::Key_Escape);  // cancelled
    edit_and_close(Qt::Key_Return);  // confirmed with the name unchanged
    const QStringList volumes = platform::mounted_volumes();
    // A rename left pending by the two edits could strike when the list is filled again, so
    // several other places are visited. The volume button comes first and last, to check its rows
    // both before and after the folders.
    for (QToolButton* special : {window->ui()->图形按钮3, window->ui()->图形按钮4, window->ui()->图形按钮6,
                                 window->ui()->图形按钮5, window->ui()->图形按钮2, window->ui()->图形按钮3}) {
        SCOPED_TRACE(special->objectName().toStdString());
        QTest::mouseClick(special, Qt::LeftButton);
        if (special == window->ui()->图形按钮3) {
            QStringList shown;
            for (int i = 0; i < list->topLevelItemCount(); ++i) shown << list->topLevelItem(i)->text(0);
            EXPECT_EQ(shown, volumes);
        }
    }
    // Read from disk, so a rename that the list does not show would be noticed too.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("blue.png")});
    // Typing the path and pressing Return leads back to the folder, where the row must still have
    // its old name.
    window->ui()->目录显示框->setText(folder);
    QTest::keyClick(window->ui()->目录显示框, Qt::Key_Return);
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("blue.png"));
}

}  // namespace
