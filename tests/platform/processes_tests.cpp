/*
 * Builds a small imitation of /proc in a temporary folder and checks which process ids are found
 * for a program name; a last test asks the real system for the test program itself. The name comes
 * from the command line's first argument, from the program passed to a Wine loader, or from comm
 * when there is no command line.
 */
#include "platform/sys/processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// A /proc of the test's own: one folder per process with its comm and cmdline.
class FakeProc {
public:
    void add(qint64 pid, const QByteArray& comm, const QList<QByteArray>& arguments) {
        const QString folder = root.filePath(QString::number(pid));
        QDir().mkpath(folder);
        write(folder + QStringLiteral("/comm"), comm + '\n');
        QByteArray line;
        // Every argument ends with a zero byte, as in the kernel's cmdline. An empty list leaves
        // an empty file, which is how a kernel thread looks.
        for (const QByteArray& argument : arguments) line += argument + '\0';
        write(folder + QStringLiteral("/cmdline"), line);
    }
    QString path() const { return root.path(); }

private:
    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir root;
};

TEST(Processes, NamesComeFromTheCommandLineAndTheLoadersArgument) {
    FakeProc proc;
    // Linux keeps at most 15 characters in comm, so "PhotoshopCS5.EXE" loses its last letter there
    // and the full name has to come from the command line.
    proc.add(700, "PhotoshopCS5.EX", {"/opt/ps/PhotoshopCS5.EXE", "-x"});   // comm cut short
    proc.add(42, "Photoshop.exe", {"C:\\Program Files\\Adobe\\PHOTOSHOP.EXE"});
    proc.add(9, "wine64-preloade", {"/usr/bin/wine64-preloader", "Z:\\apps\\ImageReady.exe"});
    proc.add(10, "bash", {"/bin/bash", "Photoshop.exe"});   // an argument, not a loader's
    proc.add(11, "kthreadd", {});                           // no command line
    // Guards against matching by prefix: a search for Photoshop.exe must give 42 alone.
    proc.add(12, "Photoshop.exe2", {"/x/Photoshop.exe2"});
    QDir().mkpath(proc.path() + QStringLiteral("/self"));   // not a process folder

    const QList<platform::ProcessEntry> all = platform::list_processes(proc.path());
    // Six folders have numeric names; "self" is left out.
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(all.first().pid, 9);  // lowest id first
    EXPECT_EQ(all.first().arguments,
              (QStringList{"/usr/bin/wine64-preloader", "Z:\\apps\\ImageReady.exe"}));

    struct Case {
        const char* name;
        QList<qint64> found;
    } cases[] = {
        {"Photoshop.exe", {42}},
        {"photoshop.EXE", {42}},
        {"PhotoshopCS5.EXE", {700}},
        {"PhotoshopCS5.EX", {}},   // the cut short name is no name of its own
        {"ImageReady.exe", {9}},
        {"kthreadd", {11}},
        {"bash", {10}},
        {"", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::processes_named(QString::fromUtf8(c.name), proc.path()), c.found)
            << c.name;
    }
}

TEST(Processes, TheRealListHoldsThisProcess) {
    const QString own_name = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Without a folder argument the lookup reads the system's own process list.
    EXPECT_TRUE(platform::processes_named(own_name).contains(qint64(::getpid())));
}

}  // namespace
