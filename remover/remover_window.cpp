/*
 * Runs the removal from its first question to the program's exit. remover_main builds the window
 * and enters the event loop if show_removal_prompt finds a record file. run_removal then moves the
 * deletion to a worker thread, which counts in the atomic progress_ while a timer on the window's
 * thread copies the counts into the status label. The thread's finished signal leads to
 * removal_finished, which closes the window. A non-null worker_ marks a removal under way and
 * blocks both a second start and closing.
 */
#include "remover/remover_window.h"

#include "platform/ini/ini_file.h"
#include "platform/sys/diagnostics.h"
#include "platform/ui/message_box.h"
#include "platform/ui/qt_translations.h"
#include "remover/removal.h"
#include "remover/remover_texts.h"
#include "ui_remover_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

namespace remover {

namespace {

constexpr int question_font_pixels = 14;
// How often the status label looks at the removal's progress.
constexpr int progress_interval_ms = 100;

}  // namespace

RemoverWindow::RemoverWindow(QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::RemoverWindow>()) {
    ui_->setupUi(this);
    setFixedSize(size());
    QFont font = ui_->标签1->font();
    font.setPixelSize(question_font_pixels);
    ui_->标签1->setFont(font);
    connect(ui_->按钮1, &QPushButton::clicked, this, &RemoverWindow::run_removal);
    connect(ui_->按钮2, &QPushButton::clicked, this, &RemoverWindow::cancel_removal);
    progress_timer_ = new QTimer(this);
    progress_timer_->setInterval(progress_interval_ms);
    connect(progress_timer_, &QTimer::timeout, this, &RemoverWindow::show_progress);
}

// The worker writes progress_ and result_ through this, so it has to end before the members are
// destroyed.
RemoverWindow::~RemoverWindow() {
    // The removal is never cut off half way.
    if (worker_) worker_->wait();
}

bool RemoverWindow::show_removal_prompt() {
    install_record_path = record_path_beside_remover();
    if (!QFileInfo(install_record_path).isFile()) {
        platform::message_box(QStringLiteral("记录安装信息的配置文件不存在！"),
                              platform::mb_icon_error, QStringLiteral("错误："));
        close();
        return false;
    }
    const platform::IniSection record_info = platform::ini_read_section(install_record_path, QStringLiteral("Info"));
    const auto info = [&record_info](const char* key) { return record_info.value(QString::fromLatin1(key)); };
    ui_->标签1->setText(QStringLiteral("确定卸载“") + info("title") + QStringLiteral("”吗？"));
    ui_->标签2->setText(QStringLiteral("★注意：卸载时默认只删除“") + info("InstallDir") +
                        QStringLiteral("”目录下安装时生成的文件和文件夹，以及对系统菜单项和桌面快捷方式"
                                       "文件。选中下面复选框将删除此目录下所有文件。"));
    return true;
}

void RemoverWindow::run_removal() {
    const bool delete_all = ui_->选择框_所有->isChecked();
    // remove_installation refuses the same case with an empty result and no message, so the user
    // has to be told here.
    if (delete_all && !delete_all_allowed(install_record_path)) {
        platform::message_box(QString::fromUtf8(texts::delete_all_refused), platform::mb_icon_error,
                              QStringLiteral("错误："), this);
        return;
    }
    if (worker_) return;
    ui_->按钮1->setEnabled(false);
    ui_->按钮2->setEnabled(false);
    ui_->选择框_所有->setEnabled(false);
    ui_->标签_状态->setText(QString::fromUtf8(texts::removal_starting));
    // With total at -1, show_progress leaves the starting text alone until the worker has counted
    // the entries.
    progress_.done = 0;
    progress_.total = -1;
    // Thousands of entries take a while: the window keeps answering meanwhile.
    worker_ = QThread::create([this, record = install_record_path, delete_all] {
        // result_ is a plain struct written on the worker's thread; removal_finished waits for
        // that thread before the window closes.
        result_ = remove_installation(record, delete_all, &progress_);
    });
    // The receiver lives on the window's thread, so Qt queues the call and removal_finished may
    // touch widgets.
    connect(worker_, &QThread::finished, this, &RemoverWindow::removal_finished);
    progress_timer_->start();
    worker_->start();
}

void RemoverWindow::show_progress() {
    const int total = progress_.total.load();
    if (total < 0) return;
    ui_->标签_状态->setText(
        QString::fromUtf8(texts::removal_progress).arg(progress_.done.load()).arg(total));
}

void RemoverWindow::removal_finished() {
    progress_timer_->stop();
    // finished is emitted shortly before the thread really ends, and deleting a running QThread is
    // an error.
    worker_->wait();
    delete worker_;
    // This must come before close(), because closeEvent ignores the request while worker_ is set.
    worker_ = nullptr;
    ui_->标签_状态->setText(QString::fromUtf8(texts::removal_done).arg(progress_.done.load()));
    close();
}

void RemoverWindow::closeEvent(QCloseEvent* event) {
    if (worker_) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void RemoverWindow::cancel_removal() { close(); }

void remover_release_globals() { install_record_path.clear(); }

int remover_main(int argc, char** argv) {
    platform::install_diagnostics_filter();
    QApplication app(argc, argv);
    platform::install_qt_translations();
    {
        // The inner block destroys the window before the record path is cleared and before app
        // goes.
        RemoverWindow window;
        if (window.show_removal_prompt()) {
            window.show();
            app.exec();
        }
    }
    remover_release_globals();
    return 0;
}

}  // namespace remover
