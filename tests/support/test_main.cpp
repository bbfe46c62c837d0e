// Test entry: widgets need a QApplication; listing the tests must not need a display. Each test
// process works in a temporary folder of its own, so tests that CTest runs side by side never
// share the per-user files kept under the temporary folder (the recorded sound, for one).
#include <QApplication>
#include <QDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    std::string own_temp;
    if (!listing) {
        const char* parent = std::getenv("TMPDIR");
        std::string pattern = std::string(parent && *parent ? parent : "/tmp") + "/test.XXXXXX";
        if (char* made = ::mkdtemp(pattern.data())) {
            own_temp = made;
            ::setenv("TMPDIR", own_temp.c_str(), 1);
        }
    }
    int result = 0;
    {
        std::unique_ptr<QApplication> app;
        if (!listing) app = std::make_unique<QApplication>(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (!own_temp.empty()) QDir(QString::fromStdString(own_temp)).removeRecursively();
    return result;
}
