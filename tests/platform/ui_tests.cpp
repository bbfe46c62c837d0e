/*
 * Drives the dialogs, timer, status bar and tray icon as a program would and checks what they show
 * and return. Dialog calls block, so a test either installs an answerer that replies in place of
 * the dialog, or first calls when_dialog_opens, whose poller acts on the real dialog from inside
 * its event loop. Answerers are shared by the whole program, so each test that sets one clears it
 * again before the locals it uses go away.
 */
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/timer.h"
#include "platform/ui/tray_icon.h"
#include "support/waiting.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Runs check on the modal dialog of type T once the code under test has opened it. The check
// closes the dialog; a dialog that never appears or stays open fails the test instead of
// hanging it.
template <typename T>
void when_dialog_opens(std::function<void(T*)> check) {
    // The poller belongs to the application because this function returns before any dialog opens.
    // For the same reason the lambda captures by value; the caller's check may still refer to the
    // test's locals, since the test stays blocked in the dialog call meanwhile.
    auto* poller = new QTimer(qApp);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(poller, &QTimer::timeout, poller, [poller, started, check] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before check runs, so that events handled inside check cannot start it a
            // second time. The poller is emitting its own signal at this point, hence
            // deleteLater() rather than delete.
            poller->stop();
            poller->deleteLater();
            check(dialog);
            // The dialog is the context object, so this late complaint is dropped if the dialog is
            // destroyed in time. The dialog is still valid here: the call that opened it cannot go
            // on until this handler returns.
            QTimer::singleShot(test_support::patience_ms, dialog, [dialog] {
                ADD_FAILURE() << "the dialog stayed open";
                dialog->close();
            });
            return;
        }
        if (started->elapsed() > test_support::patience_ms) {  // the dialog never came
            poller->stop();
            poller->deleteLater();
            ADD_FAILURE() << "no dialog opened";
            // Closing whatever modal window stands there instead frees the blocked call, so the
            // test can end.
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
        }
    });
    poller->start(10);
}

TEST(MessageBox, AnswererGetsTextFlagsAndShownTitleAndItsAnswerIsReturned) {
    struct Seen {
        QString text;
        int flags;
        QString title;
    };
    std::vector<Seen> seen;
    platform::set_message_box_answerer([&seen](const QString& text, int flags, const QString& title) {
        seen.push_back({text, flags, title});
        // The two calls below differ in flags, so each gets a different answer and a fixed return
        // value would be noticed.
        return flags == 0x24 ? int(platform::answer_yes) : int(platform::answer_no);
    });
    EXPECT_EQ(platform::message_box(QStringLiteral("保存吗？"), 0x24, QStringLiteral("提示")),
              platform::answer_yes);
    // Flags and title are left out here: the answerer must see flags 0 and the title already
    // replaced.
    EXPECT_EQ(platform::message_box(QStringLiteral("没有标题")), platform::answer_no);
    // The answerer refers to the local seen, and later tests need the real box.
    platform::set_message_box_answerer({});

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, QStringLiteral("保存吗？"));
    EXPECT_EQ(seen[0].flags, 0x24);
    EXPECT_EQ(seen[0].title, QStringLiteral("提示"));
    EXPECT_EQ(seen[1].flags, 0);
    EXPECT_EQ(seen[1].title, QCoreApplication::applicationName()) << "empty title: program's name";
    EXPECT_FALSE(seen[1].title.isEmpty());
}

TEST(MessageBox, RealBoxShowsIconButtonsAndReturnsTheButtonPressed) {
    struct Case {
        int flags;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton press;  // NoButton: close the box with Escape
        int answer;
    };
    // In the flags the last hex digit picks the buttons (0 for Ok, 4 for Yes and No) and the digit
    // before it the icon: 1 critical, 2 question, 3 warning, 4 information. Closing the box
    // without a button counts as Ok when that is the only button, but as No with Yes and No.
    const Case cases[] = {
        {0x00, QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Ok, platform::answer_ok},
        {0x10, QMessageBox::Critical, QMessageBox::Ok, QMessageBox::Ok, platform::answer_ok},
        {0x30, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::NoButton, platform::answer_ok},
        {0x40, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, platform::answer_ok},
        {0x24, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
         platform::answer_yes},
        {0x24, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
         platform::answer_no},
        {0x34, QMessageBox::Warning, QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton,
         platform::answer_no},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        QString title;
        QString text;
        // Must be set up before message_box, which blocks. The values are copied out here because
        // the box may be gone once the call returns.
        when_dialog_opens<QMessageBox>([&](QMessageBox* box) {
            icon = box->icon();
            buttons = box->standardButtons();
            title = box->windowTitle();
            text = box->text();
            if (c.press == QMessageBox::NoButton) {
                box->reject();  // what Escape or the close button do
            } else {
                box->button(c.press)->click();
            }
        });
        EXPECT_EQ(platform::message_box(QStringLiteral("内容"), c.flags, QStringLiteral("标题")),
                  c.answer);
        EXPECT_EQ(icon, c.icon);
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(title, QStringLiteral("标题"));
        EXPECT_EQ(text, QStringLiteral("内容"));
    }
}

TEST(InputBox, AcceptedTextIsReturnedAndCancelKeepsTheValue) {
    QString value = QStringLiteral("旧值");
    QString prompt;
    when_dialog_opens<QInputDialog>([&](QInputDialog* dialog) {
        prompt = dialog->labelText();
        EXPECT_EQ(dialog->textValue(), QStringLiteral("旧值")) << "starts from the value";
        dialog->setTextValue(QStringLiteral("新值"));
        dialog->accept();
    });
    EXPECT_TRUE(platform::input_box(QStringLiteral("请输入："), QStringLiteral("输入"), value));
    EXPECT_EQ(value, QStringLiteral("新值"));
    EXPECT_EQ(prompt, QStringLiteral("请输入："));

    when_dialog_opens<QInputDialog>([](QInputDialog* dialog) {
        // The text is changed before cancelling, so the check below shows that an edited but
        // rejected text does not reach value.
        dialog->setTextValue(QStringLiteral("不要"));
        dialog->reject();
    });
    EXPECT_FALSE(platform::input_box(QStringLiteral("请输入："), QString(), value));
    EXPECT_EQ(value, QStringLiteral("新值"));

    // The answerer writes its reply into text, which is how value becomes the title 答, and its
    // return value stands for accepting.
    platform::set_input_box_answerer([](const QString&, const QString& title, QString& text) {
        text = title;
        return true;
    });
    EXPECT_TRUE(platform::input_box(QStringLiteral("?"), QStringLiteral("答"), value));
    platform::set_input_box_answerer({});
    EXPECT_EQ(value, QStringLiteral("答"));
}

TEST(FileDialog, RuntimeFilterBecomesQtFilter) {
    // The runtime's filter alternates description and patterns, parted by "|". Empty patterns
    // between semicolons are skipped, so "*.a;;*.b; " gives "*.a *.b". In the same case B has an
    // empty pattern part and is dropped, while C after it is still paired correctly.
    const struct {
        const char* runtime;
        const char* qt;
    } cases[] = {
        {"所有图片|*.jpg;*.bmp;*.gif;*.png|GIF|*.gif",
         "所有图片 (*.jpg *.bmp *.gif *.png);;GIF (*.gif)"},
        {"*.BMP|*.bmp", "*.BMP (*.bmp)"},
        {"动画格式(*.cg)|*.cg", "动画格式(*.cg) (*.cg)"},
        {"A|*.a|B", "A (*.a)"},             // a description without patterns is dropped
        {"A|*.a|", "A (*.a)"},              // so is an empty trailing part
        {"A|*.a;;*.b; |B||C|*.c", "A (*.a *.b);;C (*.c)"},
        {"|*.a", "*.a (*.a)"},              // no description: the patterns stand for it
        {"", ""},
        {"只有说明", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::qt_filter_from_runtime_filter(QString::fromUtf8(c.runtime)),
                  QString::fromUtf8(c.qt))
            << c.runtime;
    }
}

TEST(FileDialog, AnswererGetsTheRequest) {
    platform::FileDialogRequest seen;
    platform::set_file_dialog_answerer([&seen](const platform::FileDialogRequest& request) {
        seen = request;
        return QStringLiteral("/tmp/选.gif");
    });
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("GIF|*.gif");
    request.default_extension = QStringLiteral("gif");
    request.title = QStringLiteral("保存");
    request.initial_folder = QStringLiteral("/tmp/");
    EXPECT_EQ(platform::show_file_dialog(request), QStringLiteral("/tmp/选.gif"));
    // Cleared before seen goes out of scope, because the answerer holds a reference to it.
    platform::set_file_dialog_answerer({});
    EXPECT_TRUE(seen.save);
    EXPECT_EQ(seen.filter, request.filter);
    EXPECT_EQ(seen.default_extension, request.default_extension);
    EXPECT_EQ(seen.title, request.title);
    EXPECT_EQ(seen.initial_folder, request.initial_folder);
}

// Types the name as the user would and presses the dialog's accept (which checks the name).
// selectFile() is no use here: it leaves a focused name field alone.
void type_file_name(QFileDialog* dialog, const QString& name) {
    // fileNameEdit is the object name inside Qt's own dialog, so this works only when the native
    // one is not used.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field == nullptr) {
        ADD_FAILURE() << "the dialog has no name field";
        // Without this the test would stay blocked in the dialog call.
        dialog->reject();
        return;
    }
    field->setText(name);
    // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own version with its name checks still runs.
    static_cast<QDialog*>(dialog)->accept();
}

TEST(FileDialog, RealDialogTakesTheRequestAndAddsTheExtensionOnlyWhenGiven) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    platform::FileDialogRequest request;
    request.save = true;
    request.filter = QStringLiteral("gif动画|*.gif");
    request.default_extension = QStringLiteral("gif");
    request.title = QStringLiteral("保存动画");
    request.initial_folder = folder.path();

    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("保存动画"));
        EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("gif动画 (*.gif)")});
        EXPECT_EQ(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
        type_file_name(dialog, QStringLiteral("动画"));
    });
    // The typed name 动画 has no extension, so the default one is added and the result is 动画.gif.
    EXPECT_EQ(platform::show_file_dialog(request), folder.filePath(QStringLiteral("动画.gif")));

    request.default_extension.clear();
    // The filter still names *.exe, yet the result below must stay without an extension: a suffix
    // comes from default_extension, not from the filter.
    request.filter = QStringLiteral("录像|*.exe");
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty()) << "no extension was given";
        type_file_name(dialog, QStringLiteral("录像"));
    });
    EXPECT_EQ(platform::show_file_dialog(request), folder.filePath(QStringLiteral("录像")));

    request.save = false;
    when_dialog_opens<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        dialog->reject();
    });
    EXPECT_TRUE(platform::show_file_dialog(request).isEmpty()) << "cancelled";
}

TEST(RuntimeTimer, IntervalsStopOrRunAtTheFloor) {
    // interval() gives back what was set, with negative values turned to 0, while
    // effective_interval() is at least 10 for a running timer: 5 is reported as 5 but runs at 10.
    const struct {
        int set;
        int interval;
        int effective;
        bool running;
    } cases[] = {
        {0, 0, 0, false}, {-5, 0, 0, false}, {1, 1, 10, true},
        {5, 5, 10, true}, {10, 10, 10, true}, {100, 100, 100, true},
    };
    for (const auto& c : cases) {
        platform::RuntimeTimer timer;
        // Starts the timer first, so 0 and -5 have to stop a running timer rather than leave a new
        // one idle.
        timer.set_interval(50);
        timer.set_interval(c.set);
        EXPECT_EQ(timer.interval(), c.interval) << c.set;
        EXPECT_EQ(timer.effective_interval(), c.effective) << c.set;
        EXPECT_EQ(timer.is_running(), c.running) << c.set;
    }
    platform::RuntimeTimer fresh;
    EXPECT_FALSE(fresh.is_running()) << "a new timer is stopped";
}

TEST(RuntimeTimer, TicksWhileRunningAndNotAfterStopping) {
    platform::RuntimeTimer timer;
    QEventLoop loop;
    int ticks = 0;
    // The first tick ends the loop, so waiting takes no longer than needed. The single shot below
    // ends it if no tick comes, and then the count check fails.
    QObject::connect(&timer, &platform::RuntimeTimer::tick, &loop, [&] {
        ++ticks;
        loop.quit();
    });
    QTimer::singleShot(test_support::patience_ms, &loop, &QEventLoop::quit);
    timer.set_interval(5);
    loop.exec();
    EXPECT_GE(ticks, 1);

    timer.set_interval(0);
    const int stopped_at = ticks;
    // Over several ticks of a timer of the same interval, however slowly they come.
    QTimer reference;
    int reference_ticks = 0;
    QObject::connect(&reference, &QTimer::timeout, &loop, [&] {
        if (++reference_ticks == 5) loop.quit();
    });
    reference.start(5);
    loop.exec();
    EXPECT_EQ(ticks, stopped_at) << "a stopped timer does not tick";
}

TEST(StatusBar, PanelsHaveCountWidthAndText) {
    platform::StatusBar bar;
    EXPECT_EQ(bar.panel_count(), 0);
    EXPECT_TRUE(bar.panel_text(0).isEmpty());
    bar.set_panel_text(0, QStringLiteral("无处可去"));  // no panel: ignored

    bar.set_panels(3, 160);
    ASSERT_EQ(bar.panel_count(), 3);
    bar.set_panel_text(0, QStringLiteral("第一"));
    bar.set_panel_text(2, QStringLiteral("第三"));
    // Indexes on both sides of the range, 3 and -1, are ignored when set and read back as empty
    // text; the width of a missing panel is 0.
    bar.set_panel_text(3, QStringLiteral("越界"));
    bar.set_panel_text(-1, QStringLiteral("越界"));
    EXPECT_EQ(bar.panel_text(0), QStringLiteral("第一"));
    EXPECT_TRUE(bar.panel_text(1).isEmpty());
    EXPECT_EQ(bar.panel_text(2), QStringLiteral("第三"));
    EXPECT_TRUE(bar.panel_text(3).isEmpty());
    EXPECT_TRUE(bar.panel_text(-1).isEmpty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bar.panel_width(i), 160);
    EXPECT_EQ(bar.panel_width(3), 0);

    // Laid out left to right at their widths, however wide the bar is.
    bar.resize(800, 20);
    bar.show();
    // The layout takes effect as events are handled; before that the labels' positions cannot be
    // relied on.
    QCoreApplication::processEvents();
    const auto labels = bar.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 3);
    std::vector<int> lefts;
    for (const QLabel* label : labels) {
        EXPECT_EQ(label->width(), 160);
        lefts.push_back(label->x());
    }
    // The order of child objects need not be the order on screen, so the positions are sorted
    // before comparing.
    std::sort(lefts.begin(), lefts.end());
    EXPECT_EQ(lefts, (std::vector<int>{0, 160, 320}));

    bar.set_panels(1, 90);
    ASSERT_EQ(bar.panel_count(), 1);
    EXPECT_EQ(bar.panel_width(0), 90);
    EXPECT_TRUE(bar.panel_text(0).isEmpty()) << "new panels start empty";
    // No events have run since set_panels, so the old labels must leave the bar within that call;
    // with deleteLater() alone they would still be counted here.
    EXPECT_EQ(bar.findChildren<QLabel*>().size(), 1) << "old panels are gone";
}

TEST(TrayIcon, ActivationsBecomeEventKinds) {
    platform::TrayIcon tray;
    EXPECT_EQ(platform::TrayIcon::available(), QSystemTrayIcon::isSystemTrayAvailable());
    std::vector<int> kinds;
    QObject::connect(&tray, &platform::TrayIcon::event, [&kinds](int kind) { kinds.push_back(kind); });
    // The system icon is found as a child object and its signal emitted by hand, so the mapping
    // can be tested on a desktop without a tray.
    auto* icon = tray.findChild<QSystemTrayIcon*>();
    ASSERT_NE(icon, nullptr);
    emit icon->activated(QSystemTrayIcon::Trigger);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::MiddleClick);
    // Trigger gives 1, a double click 2 and the context request 3. The middle click adds nothing,
    // so four signals leave three entries.
    EXPECT_EQ(kinds, (std::vector<int>{1, 2, 3}));
    // Neither creating the object nor receiving activations may show the icon.
    EXPECT_FALSE(tray.is_shown());
}

}  // namespace
