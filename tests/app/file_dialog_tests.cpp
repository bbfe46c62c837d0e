/*
 * Runs app::file_dialog with scripted answers in place of a real dialog and checks the request it
 * built, the path it handed back and the folder it stored. The fixture installs the answerer and
 * makes a temporary directory the program folder, so a folder remembered by one test does not
 * reach the next.
 */
#include "app/shared_helpers.h"
#include "board/panel/settings_file.h"
#include "platform/sys/paths.h"
#include "platform/ui/file_dialog.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

// Dialogs answered by a script: each request is kept, each answer taken in turn.
class FileDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        platform::set_program_folder_for_tests(folder.path());
        platform::set_file_dialog_answerer([this](const platform::FileDialogRequest& request) {
            requests.push_back(request);
            // Once the list is used up the answer is a null string, which stands for a cancelled
            // dialog. A test that sets no answers has its dialogs cancelled.
            const QString answer = answers.empty() ? QString() : answers.front();
            if (!answers.empty()) answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override {
        // The answerer captures this, so it has to go before the fixture does.
        platform::set_file_dialog_answerer({});
        platform::set_program_folder_for_tests(QString());
    }
    QTemporaryDir folder;
    std::vector<platform::FileDialogRequest> requests;
    std::vector<QString> answers;
};

TEST_F(FileDialogTest, DefaultsOfKindFilterAndTitle) {
    QString chosen = QStringLiteral("unchanged");
    EXPECT_FALSE(app::file_dialog(0, chosen));
    EXPECT_EQ(chosen, QStringLiteral("unchanged")) << "a cancelled dialog leaves the result";
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].save);
    EXPECT_EQ(requests[0].title, QStringLiteral("打开"));
    EXPECT_TRUE(requests[0].filter.startsWith(QStringLiteral("*.BMP|*.bmp|")));
    EXPECT_EQ(requests[0].initial_folder, folder.path() + "/") << "first dialog: program folder";

    // This call is cancelled too; what counts is that kind 1 turns the request into a save.
    app::file_dialog(1, chosen, QStringLiteral("动画格式(*.cg)|*.cg"), QStringLiteral("cg"));
    EXPECT_TRUE(requests[1].save);
    EXPECT_EQ(requests[1].title, QStringLiteral("保存"));
    EXPECT_EQ(requests[1].filter, QStringLiteral("动画格式(*.cg)|*.cg"));
}

TEST_F(FileDialogTest, RemembersTheFolderAndSetsTheExtensionAnewEachTime) {
    // The second dialog is cancelled, so the "/srv/shots/" it starts in can come only from the
    // folder stored by the first.
    answers = {QStringLiteral("/srv/shots/a.gif"), QString()};
    QString chosen;
    ASSERT_TRUE(app::file_dialog(1, chosen, QStringLiteral("gif动画格式(*.gif)|*.gif"),
                                 QStringLiteral("gif"), QStringLiteral("保存动画")));
    EXPECT_EQ(chosen, QStringLiteral("/srv/shots/a.gif"));
    EXPECT_EQ(settings::read(settings::recent_folder), QStringLiteral("/srv/shots/"));

    // The self-playing save passes no extension: it must not inherit "gif".
    app::file_dialog(1, chosen, QStringLiteral("录像文件(*.exe)|*.exe"), QString(),
                     QStringLiteral("保存动画"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].default_extension, QStringLiteral("gif"));
    EXPECT_EQ(requests[1].default_extension, QString());
    EXPECT_EQ(requests[1].initial_folder, QStringLiteral("/srv/shots/"));
}

}  // namespace
