// The program's own file chooser: its listing rules, the folder walk, renaming, deleting, new
// folders and what "确定" gives back. Driven in-process on a folder tree of the test's own.
#include "app/file_chooser_window.h"
#include "platform/sys/special_folders.h"
#include "platform/ui/message_box.h"
#include "ui_file_chooser_window.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QStringList row_names(QTreeWidget* list) {
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i) names.push_back(list->topLevelItem(i)->text(0));
    return names;
}

// A failed ASSERT returns from this helper alone; the calling test is marked as failed but goes
// on.
void touch(const QString& path, const QByteArray& bytes = QByteArray("x")) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// folders_below lists the folders from just under the root down to the path, outermost first and
// without the root itself. "/homework/me" yields nothing under "/home", because equal leading
// letters do not make it a subfolder.
TEST(FileChooserRules, WalksDownToTheFolderOnNamesNotPatterns) {
    const struct {
        QString root;
        QString path;
        QStringList folders;
    } cases[] = {
        {"/", "/home/me/x", {"/home", "/home/me", "/home/me/x"}},
        // A name that is the tail of an earlier one, or the same name again.
        {"/", "/home/me/me", {"/home", "/home/me", "/home/me/me"}},
        {"/", "/x/ab/b/ab", {"/x", "/x/ab", "/x/ab/b", "/x/ab/b/ab"}},
        // Names a pattern would choke on, and ";".
        {"/", "/a(b/[c]*/d;e/\\f", {"/a(b", "/a(b/[c]*", "/a(b/[c]*/d;e", "/a(b/[c]*/d;e/\\f"}},
        {"/home", "/home/me", {"/home/me"}},
        {"/home", "/homework/me", {}},
        {"/", "/", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(app::folders_below(c.root, c.path), c.folders) << c.path.toStdString();
}

TEST(FileChooserRules, GroupsSortedNamesByExtension) {
    // Grouping works by exchanges: the next name with the current extension trades places with
    // whatever stands in its way. Here c.bmp trades with b.gif, then e.gif with d.jpg, which gives
    // a.bmp, c.bmp, b.gif, e.gif, d.jpg.
    EXPECT_EQ(app::group_by_extension({"a.bmp", "b.gif", "c.bmp", "d.jpg", "e.gif"}),
              (QStringList{"a.bmp", "c.bmp", "b.gif", "e.gif", "d.jpg"}));
    // Case does not matter for the extension, and names without one form a group of their own.
    EXPECT_EQ(app::group_by_extension({"a.BMP", "b", "c.bmp", "d"}), (QStringList{"a.BMP", "c.bmp", "b", "d"}));
    EXPECT_EQ(app::group_by_extension({}), QStringList{});
}

// The arguments are the name, whether it is a folder, the filter's index and its text. "c.jpeg"
// ends in "peg", which the picture filter lacks, so it is left out. A folder passes whatever its
// name, and index 0 lets every name here through.
TEST(FileChooserRules, TheFilterTakesTheLastThreeCharactersAndEveryFolder) {
    const QString pictures = QStringLiteral("图片文件(*.jpg;*.gif;*.bmp;*.png)");
    EXPECT_TRUE(app::chooser_name_listed("a.jpg", false, 2, pictures));
    EXPECT_TRUE(app::chooser_name_listed("B.GIF", false, 2, pictures));
    EXPECT_FALSE(app::chooser_name_listed("c.jpeg", false, 2, pictures));
    EXPECT_FALSE(app::chooser_name_listed("notes", false, 2, pictures));
    EXPECT_TRUE(app::chooser_name_listed("notes", true, 2, pictures));
    EXPECT_TRUE(app::chooser_name_listed("c.jpeg", false, 0, "所有文件(*.*)"));
}

// Gives each test a home folder of its own. The chooser's state outlives a window, so SetUp resets
// the folder, filter and lock that an earlier test may have changed.
class FileChooserTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        saved_home = qgetenv("HOME");
        // HOME and the XDG folders have to be redirected before a window opens, so that the
        // special folders and recent files come from the test's tree and not from the real user's.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
        QDir(home.path()).mkpath("pics");
        base = home.path() + "/pics";
        app::chooser_state_for_tests().chooser_last_folder = base;
        app::chooser_state_for_tests().chooser_filter_index = 2;
        app::chooser_state_for_tests().chooser_lock_filter = false;
        // The callback reads answer at each question, so a test can change its reply between two
        // calls. It holds this, which is why TearDown must remove it.
        platform::set_message_box_answerer([this](const QString& text, int, const QString&) {
            questions.push_back(text);
            return answer;
        });
    }
    void TearDown() override {
        // The window goes first, while the redirected folders and the message box callback are
        // still in place.
        window.reset();
        platform::set_message_box_answerer(nullptr);
        qputenv("HOME", saved_home);
        qunsetenv("XDG_CONFIG_HOME");
        qunsetenv("XDG_DATA_HOME");
        app::chooser_state_for_tests().chooser_last_folder.clear();
    }

    // The window lists chooser_last_folder as it is built. Files and state a test needs in the
    // first listing must therefore be ready before this call.
    void open() { window = std::make_unique<app::FileChooserWindow>(); }
    QTreeWidget* list() const { return window->ui()->文件列表框; }
    // Null when no row has exactly this name, which the deletion test uses to see that a row has
    // gone.
    QTreeWidgetItem* row(const QString& name) const {
        const auto found = list()->findItems(name, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }

    QTemporaryDir home;
    QByteArray saved_home;
    QString base;
    std::unique_ptr<app::FileChooserWindow> window;
    QStringList questions;
    int answer = platform::answer_yes;
};

TEST_F(FileChooserTest, ListsFoldersFirstThenFilesGroupedUnderTheFilter) {
    // "dotted.folder" ends in "der", which the picture filter would refuse for a file; as a folder
    // it must still be listed.
    for (const char* name : {"A", "B", "C", "dotted.folder"}) QDir(base).mkdir(name);
    for (const char* name : {"b.gif", "a.bmp", "c.bmp", "d.jpg", "e.gif", "x.jpeg", "plain", ".hidden.png", "n;o(te).png"}) {
        touch(base + "/" + name);
    }
    // A link is listed by what it points to: "link to A" belongs with the folders and "link.bmp"
    // with the files.
    ASSERT_TRUE(QFile::link(base + "/A", base + "/link to A"));
    ASSERT_TRUE(QFile::link(base + "/a.bmp", base + "/link.bmp"));
    open();
    EXPECT_EQ(window->ui()->目录显示框->text(), base);
    EXPECT_EQ(window->ui()->扩展名框->currentIndex(), 2);
    // Folders in reverse order; the files sorted, then grouped by exchanges (which may leave
    // a group out of alphabetical order).
    EXPECT_EQ(row_names(list()), (QStringList{"link to A", "dotted.folder", "C", "B", "A", "a.bmp", "c.bmp", "link.bmp",
                                              "d.jpg", "e.gif", "b.gif", "n;o(te).png"}));
    // The tree walked down to the folder.
    QTreeWidgetItem* current = window->ui()->目录列表框->currentItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("pics"));

    // Changing the filter refills the list at once. Names outside the picture filter appear, but a
    // hidden name stays out even under "all files".
    window->ui()->扩展名框->setCurrentIndex(0);
    EXPECT_TRUE(row_names(list()).contains("plain"));
    EXPECT_TRUE(row_names(list()).contains("x.jpeg"));
    EXPECT_FALSE(row_names(list()).contains(".hidden.png"));
}

TEST_F(FileChooserTest, ConfirmsTheSelectedRowsInRowOrderWithLinksResolved) {
    for (const char* name : {"a.bmp", "b.gif", "c;d.png"}) touch(base + "/" + name);
    ASSERT_TRUE(QFile::link(base + "/a.bmp", base + "/z.bmp"));
    open();
    list()->setCurrentItem(row("c;d.png"));
    // setSelected adds rows without moving the current item, so the name box goes on showing
    // c;d.png with three rows selected.
    row("z.bmp")->setSelected(true);
    row("b.gif")->setSelected(true);
    EXPECT_EQ(window->ui()->文件名框->text(), QStringLiteral("c;d.png"));
    window->file_chooser_ok();
    // In row order (a.bmp, z.bmp, c;d.png, b.gif), the link as its target.
    EXPECT_EQ(app::chooser_state().chooser_paths.join(QLatin1Char('|')).toStdString(),
              (QStringList{base + "/a.bmp", base + "/c;d.png", base + "/b.gif"}).join(QLatin1Char('|')).toStdString());
    // The joined text is ambiguous when a name holds ";": these three paths would split into four
    // pieces. chooser_paths keeps them apart.
    EXPECT_EQ(app::chooser_state().chooser_result, app::chooser_state().chooser_paths.join(';'));
    EXPECT_EQ(app::chooser_state().chooser_last_folder, base);

    // With an empty name box nothing is chosen.
    open();
    // The rows' selection does not count once the name box is empty, and the result of the earlier
    // confirmation must not remain either.
    window->ui()->文件名框->clear();
    window->file_chooser_ok();
    EXPECT_TRUE(app::chooser_state().chooser_result.isEmpty());
}

TEST_F(FileChooserTest, RenamesOnlyToAPlainNewName) {
    touch(base + "/old.png");
    touch(base + "/taken.png");
    open();
    for (const QString& refused : {QString(), QString("."), QString(".."), QString("../escaped.png"),
                                   QString("sub/x.png"), QString("taken.png")}) {
        // Each round selects the row and starts renaming again. Finding it as "old.png" also
        // relies on the previous refusal having restored the row's text.
        list()->setCurrentItem(row("old.png"));
        window->rename_current_file();
        // Setting the item's text plays the part of the user finishing the edit, which triggers
        // the rename.
        row("old.png")->setText(0, refused);
        EXPECT_EQ(list()->currentItem()->text(0), QStringLiteral("old.png")) << refused.toStdString();
        EXPECT_TRUE(QFile::exists(base + "/old.png"));
    }
    // "../escaped.png" would have landed here, one level above the listed folder.
    EXPECT_FALSE(QFile::exists(home.path() + "/escaped.png"));
    list()->setCurrentItem(row("old.png"));
    window->rename_current_file();
    row("old.png")->setText(0, "new name.png");
    EXPECT_TRUE(QFile::exists(base + "/new name.png"));
    EXPECT_FALSE(QFile::exists(base + "/old.png"));
}

TEST_F(FileChooserTest, DeletesFilesAndAsksBeforeAFolder) {
    touch(base + "/gone.png");
    QDir(base).mkpath("keep/inner");
    touch(base + "/keep/inner/f.png");
    open();
    list()->setCurrentItem(row("gone.png"));
    window->delete_current_file();
    EXPECT_FALSE(QFile::exists(base + "/gone.png"));
    EXPECT_EQ(row("gone.png"), nullptr);
    // A single file is deleted without a question; a folder, checked next, needs a confirmation.
    EXPECT_TRUE(questions.isEmpty());

    answer = platform::answer_no;
    list()->setCurrentItem(row("keep"));
    window->delete_current_file();
    // Exactly one question was asked, and the answer "no" leaves the folder with its nested file.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(QFile::exists(base + "/keep/inner/f.png"));
    answer = platform::answer_yes;
    // The refused folder is still the current row, so it needs no new selection. With "yes" it
    // goes together with everything inside it.
    window->delete_current_file();
    EXPECT_FALSE(QFileInfo::exists(base + "/keep"));
}

TEST_F(FileChooserTest, NumbersNewFoldersAndGoesUp) {
    QDir(base).mkdir(QStringLiteral("新建文件夹"));
    QDir(base).mkdir(QStringLiteral("新建文件夹0"));
    open();
    // The plain name and the one ending in 0 are taken, so the first free number is 1.
    window->make_new_folder();
    EXPECT_TRUE(QFileInfo(base + QStringLiteral("/新建文件夹1")).isDir());
    EXPECT_NE(row(QStringLiteral("新建文件夹1")), nullptr);

    window->go_up();
    EXPECT_EQ(window->ui()->目录显示框->text(), home.path());
    EXPECT_NE(row("pics"), nullptr);
    window->show_special_folder(QStringLiteral("桌面"));
    // A special folder is shown by its name and not by a path, so there is no parent to go to and
    // the view stays.
    window->go_up();
    EXPECT_EQ(window->ui()->目录显示框->text(), QStringLiteral("桌面"));
}

TEST_F(FileChooserTest, PreviewsOnePictureAndKeepsItForSeveral) {
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(base + "/a.png"));
    ASSERT_TRUE(picture.save(base + "/b.bmp"));
    open();
    list()->setCurrentItem(row("a.png"));
    ASSERT_FALSE(window->ui()->图片框1->pixmap().isNull());
    // The cache key identifies the pixmap's content, so an equal key later means the preview was
    // not replaced.
    const qint64 shown = window->ui()->图片框1->pixmap().cacheKey();
    row("b.bmp")->setSelected(true);
    // The Select flag makes b.bmp current without clearing a.png's selection. With two rows
    // selected the old preview stays, while the name box follows the current row.
    list()->setCurrentItem(row("b.bmp"), 0, QItemSelectionModel::Select);
    EXPECT_EQ(window->ui()->图片框1->pixmap().cacheKey(), shown);
    EXPECT_EQ(window->ui()->文件名框->text(), QStringLiteral("b.bmp"));
}

TEST_F(FileChooserTest, SpecialFoldersAreTheDesktopsOwn) {
    QDir(home.path()).mkpath(".config");
    QDir(home.path()).mkpath("Shared");
    // This file is where the desktop records the user's folders; the public share named in it is
    // what "网上邻居" lists.
    touch(home.path() + "/.config/user-dirs.dirs", "XDG_PUBLICSHARE_DIR=\"$HOME/Shared\"\n");
    touch(home.path() + "/Shared/s.png");
    QDir(home.path()).mkpath(".local/share");
    touch(base + "/recent.png");
    // One bookmark points to an existing file and the other to a missing one, so a single row is
    // expected.
    touch(home.path() + "/.local/share/recently-used.xbel",
          QStringLiteral("<?xml version=\"1.0\"?>\n<xbel version=\"1.0\"><bookmark href=\"file://%1/recent.png\" "
                         "modified=\"2026-12-30T10:00:00Z\"/><bookmark href=\"file:///no/such.png\"/></xbel>\n")
              .arg(base)
              .toUtf8());
    open();
    window->show_special_folder(QStringLiteral("网上邻居"));
    EXPECT_EQ(row_names(list()), QStringList{"s.png"});
    window->show_special_folder(QStringLiteral("我最近的文档"));
    EXPECT_EQ(row_names(list()), QStringList{"recent.png"});
    // Read only: nothing is deleted from there.
    list()->setCurrentItem(row("recent.png"));
    window->delete_current_file();
    EXPECT_TRUE(QFile::exists(base + "/recent.png"));
    // "我的电脑" lists the volumes, the root first.
    window->filechooser_fill_tree(true);
    EXPECT_EQ(window->ui()->目录显示框->text(), QStringLiteral("我的电脑"));
    ASSERT_GE(list()->topLevelItemCount(), 1);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("/"));
}

TEST_F(FileChooserTest, RowsShowTheImageOfTheirKindAndAPictureNoPlainDocument) {
    QDir(base).mkdir("sub");
    for (const char* name : {"a.png", "b.GIF", "c.bmp", "d.jpg", "e.txt", "f.ini", "g.zip", "h.htm", "i.swf", "j.flv", "k.e"}) {
        touch(base + "/" + name);
    }
    // This has to be set before open(): the picture filter would hide the text, archive and other
    // files whose rows are checked below.
    app::chooser_state_for_tests().chooser_filter_index = 0;
    open();
    struct Case {
        const char* name;
        int image;
    };
    const Case cases[] = {{"sub", 5},  {"a.png", 6}, {"b.GIF", 6}, {"c.bmp", 7}, {"d.jpg", 8},  {"e.txt", 1},
                          {"f.ini", 14}, {"g.zip", 0}, {"h.htm", 2}, {"i.swf", 11}, {"j.flv", 17}, {"k.e", 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The number comes from the path, and the cache key further down shows that the row really
        // carries that image. Case is ignored: b.GIF gets 6, as a.png does.
        EXPECT_EQ(window->file_icon_index(base + "/" + c.name), c.image);
        QTreeWidgetItem* shown = row(QString::fromUtf8(c.name));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->icon(0).cacheKey(), window->chooser_image(c.image).cacheKey());
    }
    // Compares rendered pixels, because two images loaded separately have different cache keys
    // even when they look the same.
    const auto looks = [this](int image) { return window->chooser_image(image).pixmap(32, 32).toImage(); };
    ASSERT_FALSE(looks(6).isNull());
    EXPECT_NE(looks(6), looks(10)) << "a picture is not a plain document";
    EXPECT_NE(looks(7), looks(10));
    EXPECT_NE(looks(1), looks(10));
}

TEST_F(FileChooserTest, ATypedFolderIsListedOnEnterAndATypedNameIsReturned) {
    QDir(base).mkpath("deeper/inside");
    touch(base + "/deeper/inside/typed.png");
    touch(base + "/top.png");
    open();
    // Enter in the folder line: the folder, not the dialog's default button.
    window->ui()->目录显示框->setText(base + "/deeper/inside/");
    // The folder line has to handle Enter itself, as the dialog's default button would otherwise
    // confirm and close. The trailing slash is dropped from the shown path.
    QTest::keyClick(window->ui()->目录显示框, Qt::Key_Return);
    EXPECT_EQ(window->ui()->目录显示框->text(), base + "/deeper/inside");
    EXPECT_EQ(row_names(list()), QStringList{"typed.png"});
    // A result of 0 means the dialog has been neither accepted nor rejected by a button that would
    // set another value.
    EXPECT_EQ(window->result(), 0);
    EXPECT_EQ(window->ui()->目录列表框->currentItem()->text(0), QStringLiteral("inside"));
    // What is no folder changes nothing.
    window->ui()->目录显示框->setText(base + "/nowhere");
    // The list keeps the last valid folder when the typed path does not exist.
    QTest::keyClick(window->ui()->目录显示框, Qt::Key_Return);
    EXPECT_EQ(row_names(list()), QStringList{"typed.png"});
    window->ui()->目录显示框->setText(QStringLiteral("我的电脑"));
    QTest::keyClick(window->ui()->目录显示框, Qt::Key_Enter);
    EXPECT_EQ(list()->topLevelItem(0)->text(0), QStringLiteral("/"));

    // A name typed with no row selected: a folder is listed, a missing name keeps the window,
    // a file is the answer.
    window->ui()->目录显示框->setText(base);
    QTest::keyClick(window->ui()->目录显示框, Qt::Key_Return);
    // Without this a selected row could decide the answer instead of the typed name.
    list()->clearSelection();
    window->ui()->文件名框->setText(QStringLiteral("deeper"));
    window->ui()->按钮1->click();
    EXPECT_EQ(window->ui()->目录显示框->text(), base + "/deeper");
    EXPECT_EQ(window->result(), 0);
    // Typed names are taken relative to the listed folder, now base/deeper, and may contain
    // subfolders. The missing file leaves the window open.
    window->ui()->文件名框->setText(QStringLiteral("inside/missing.png"));
    window->ui()->按钮1->click();
    EXPECT_EQ(window->result(), 0);
    window->ui()->文件名框->setText(QStringLiteral("inside/typed.png"));
    window->ui()->按钮1->click();
    EXPECT_EQ(window->result(), int(QDialog::Accepted));
    EXPECT_EQ(app::chooser_state().chooser_result, base + "/deeper/inside/typed.png");
    EXPECT_EQ(app::chooser_state().chooser_paths, QStringList{base + "/deeper/inside/typed.png"});
    // The remembered folder is the one holding the chosen file, not base/deeper, which was listed
    // at the time.
    EXPECT_EQ(app::chooser_state().chooser_last_folder, base + "/deeper/inside");

    // A full path, from anywhere.
    open();
    // The new window starts in deeper/inside, the folder just remembered, so this absolute path
    // shows that the listed folder is not put in front of it.
    window->ui()->文件名框->setText(base + "/top.png");
    window->ui()->按钮1->click();
    EXPECT_EQ(app::chooser_state().chooser_result, base + "/top.png");
}

}  // namespace

namespace {

// Checks the layout's arithmetic at 800 by 500: the preview gets 240 by 476, the list is 395 high,
// and the two bottom rows sit at 442 and, 30 lower, at 472.
TEST(FileChooserLayout, FollowsTheWindowsSize) {
    // This test has no fixture, so it chooses an existing folder itself and clears the shared
    // state again at the end.
    app::chooser_state_for_tests().chooser_last_folder = QDir::tempPath();
    app::FileChooserWindow window;
    window.resize(800, 500);
    window.show();  // resize events come with the show under the offscreen platform
    QCoreApplication::processEvents();
    const auto* ui = window.ui();
    EXPECT_EQ(ui->图片框1->size(), QSize(800 - 560, 500 - 24));
    EXPECT_EQ(ui->文件列表框->height(), 500 - 105);
    EXPECT_EQ(ui->文件名框->y(), 500 - 58);
    EXPECT_EQ(ui->按钮1->y(), 500 - 58);
    EXPECT_EQ(ui->扩展名框->y(), 500 - 58 + 30);
    EXPECT_EQ(ui->按钮3->y(), 500 - 58 + 30);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("选择文件对话框"));
    EXPECT_EQ(ui->扩展名框->count(), 11);
    EXPECT_EQ(ui->扩展名框->itemText(2), QStringLiteral("图片文件(*.jpg;*.gif;*.bmp;*.png)"));
    app::chooser_state_for_tests().chooser_last_folder.clear();
}

}  // namespace
