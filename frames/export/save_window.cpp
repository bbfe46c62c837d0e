#include "frames/export/save_window.h"

#include "board/main_board.h"
#include "board/panel/settings_file.h"
#include "board/work_boards.h"
#include "frames/dialog_hooks.h"
#include "frames/export/self_playing_exe.h"
#include "frames/frames_texts.h"
#include "frames/main_window_parts.h"
#include "frames/recording/recording.h"
#include "frames/recording/recording_panel.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_store.h"
#include "platform/codecs/avi_writer.h"
#include "platform/codecs/bmp.h"
#include "platform/codecs/colour_depth.h"
#include "platform/codecs/gif_encoder.h"
#include "platform/codecs/swf_writer.h"
#include "platform/codecs/wav.h"
#include "platform/media/private_folder.h"
#include "platform/sys/file_beside.h"
#include "platform/sys/termination_signals.h"
#include "platform/text/number.h"
#include "platform/ui/message_box.h"

#include "platform/ui/window_placement.h"
#include "ui_recording_panel.h"
#include "ui_save_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <cmath>
#include <utility>

namespace frames {

namespace {

const QString save_caption = QStringLiteral("保存($S)");
const QString saving_caption = QStringLiteral("保存中……");

void report_saved() {
    platform::message_box(QStringLiteral("保存成功"), platform::mb_icon_information,
                          QStringLiteral("提示："));
}

void report_not_saved() {
    // An export the program's end stopped is no failure to tell about.
    if (platform::program_ending()) return;
    platform::message_box(QStringLiteral("保存失败"), platform::mb_ok, QStringLiteral("提示信息"));
}

void report_outcome(bool saved) {
    if (saved) {
        report_saved();
    } else {
        report_not_saved();
    }
}

void report_invalid_frame_rate() {
    platform::message_box(QString::fromUtf8(texts::invalid_frame_rate), platform::mb_icon_warning,
                          QString::fromUtf8(texts::hint_title));
}

void report_unsupported_sound() {
    platform::message_box(QString::fromUtf8(texts::unsupported_sound), platform::mb_icon_warning,
                          QString::fromUtf8(texts::hint_title));
}

// The sound an export carries.
struct ExportSound {
    QString path;         // empty: none
    bool picked = false;  // chosen in the dialog, not the recorded sound
};

// "添加新配音" asks for a file; otherwise the recorded sound goes with the movie when the
// recording panel records sound and the file is there.
ExportSound export_sound(const Ui::SaveWindow& ui, const QString& filter) {
    if (ui.新配音_选框->isChecked()) {
        QString path;
        // A cancelled dialog means no sound, even when a recorded sound exists.
        if (!choose_file(0, path, filter, QString(), QStringLiteral("选择声音文件"))) return {};
        return {path, true};
    }
    if (!recording_panel()->ui()->选择框_录音->isChecked()) return {};
    const QString recorded = platform::recorded_sound_path();
    if (recorded.isEmpty() || !QFileInfo(recorded).isFile()) return {};
    return {recorded, false};
}

// Every movie frame in one layout whatever the stored picture is (a BMP of any depth, JPEG,
// PNG): RGB pixels of the board's size, one 32-bit word each.
QImage export_image(const QByteArray& picture) {
    QImage image = compose_export_image(picture);
    if (!image.isNull() && image.format() != QImage::Format_RGB32) {
        image = image.convertToFormat(QImage::Format_RGB32);
    }
    return image;
}

}  // namespace

LoopSetting loop_setting_from_text(const QString& text) {
    const int count = platform::text_to_int(text);
    if (count > 0) return {true, count};
    if (text == QStringLiteral("无限次")) return {true, 0};
    return {false, 0};
}

int colour_depth_for_row(int row) {
    switch (row) {
    case 1: return 1;
    case 2: return 4;
    case 3: return 8;
    case 4: return 16;
    case 6: return 32;
    default: return 0;  // no row, "默认", 24 bits: frames stay as they are
    }
}

QImage compose_export_image(const QByteArray& picture) {
    platform::DrawingBoard* board = board::main_board();
    platform::DrawingBoard* canvas = board::work_boards().board_canvas;
    if (!board) return {};
    const QImage image = platform::decode_picture(picture);
    if (!image.isNull() && image.width() == board->width() && image.height() == board->height()) {
        return image;
    }
    if (!canvas) return {};
    canvas->clear();
    // A picture that did not load counts as 0×0: the frame is the cleared canvas.
    if (!image.isNull()) canvas->draw_picture(image, 0, 0, image.width(), image.height());
    return canvas->image().copy();
}

void compose_export_frame(QByteArray& picture) {
    platform::DrawingBoard* board = board::main_board();
    platform::DrawingBoard* canvas = board::work_boards().board_canvas;
    if (!board || !canvas) return;
    const QImage image = platform::decode_picture(picture);
    if (!image.isNull() && image.width() == board->width() && image.height() == board->height()) {
        return;
    }
    canvas->clear();
    if (!image.isNull()) canvas->draw_picture(image, 0, 0, image.width(), image.height());
    picture = canvas->image_bmp();
}

std::optional<AviFrameRate> avi_frame_rate_from_text(const QString& text) {
    const QString seconds_mark = QStringLiteral("秒");
    const QString trimmed = text.trimmed();
    if (trimmed.endsWith(seconds_mark)) {
        // Whole milliseconds, as the recording took its frames.
        const double ms =
            std::trunc(platform::text_to_real(QStringView(trimmed).chopped(seconds_mark.size())) * 1000.0);
        if (!(ms >= 1.0 && ms <= 4294967295.0)) return std::nullopt;
        return AviFrameRate{1000, static_cast<std::uint32_t>(ms)};
    }
    const int per_second = platform::text_to_int(trimmed);
    if (per_second <= 0) return std::nullopt;
    return AviFrameRate{static_cast<std::uint32_t>(per_second), 1};
}

std::optional<double> swf_frame_rate_from_text(const QString& text) {
    const double rate = platform::text_to_real(text);
    if (!(rate > 0.0 && rate < 256.0)) return std::nullopt;
    const double fixed = std::round(rate * 256.0);
    if (fixed < 1.0 || fixed > 65535.0) return std::nullopt;
    return rate;
}

void avi_progress_callback(int total, int current) {
    if (total <= 0) return;
    set_progress_value(static_cast<int>(qint64{current} * 100 / total));
}

bool export_frame_loop(int count, const std::function<bool(int i, const QByteArray& picture)>& each) {
    for (int i = 1; i <= count; ++i) {
        QCoreApplication::processEvents();
        // The program is ending: stop here, the target as it was.
        if (platform::program_ending()) return false;
        // The busy guard keeps the list still; should a frame be gone all the same, the export
        // stops rather than read a record that no longer exists.
        if (i > frame_table.count()) return false;
        if (!each(i, read_frame_picture(i))) return false;
    }
    return true;
}

bool export_gif_frames(platform::GifEncoder& encoder, int depth, bool dither, GifExportSeconds* seconds) {
    platform::DrawingBoard* board = board::main_board();
    const int count = frame_table.count();
    set_progress_maximum(count);
    using Clock = std::chrono::steady_clock;
    Clock::time_point mark = Clock::now();
    // The time since the last mark goes to one step.
    const auto lap = [&](double GifExportSeconds::*step) {
        if (!seconds) return;
        const Clock::time_point now = Clock::now();
        seconds->*step += std::chrono::duration<double>(now - mark).count();
        mark = now;
    };
    return export_frame_loop(count, [&](int i, const QByteArray& picture) {
        lap(&GifExportSeconds::reading);
        platform::GifFrame frame;
        if (board && platform::bmp_picture_size(picture) == QSize(board->width(), board->height())) {
            // Of the board's size already: decoded on the encoder's threads.
            frame.picture = picture;
        } else {
            frame.image = compose_export_image(picture);
            if (frame.image.isNull()) return false;
        }
        // Reduced on the encoder's threads.
        frame.colour_depth = depth;
        frame.delay_hundredths = frame_table.at(i).delay_ms / 10;
        frame.dither = dither;
        lap(&GifExportSeconds::composing);
        const bool queued = encoder.add_frame(frame);
        lap(&GifExportSeconds::queuing);
        if (!queued) return false;
        set_progress_value(i);
        return true;
    });
}

SaveWindow::SaveWindow(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::SaveWindow>()) {
    ui_->setupUi(this);
    setFixedSize(330, 246);
    platform::refuse_window_states(*this, Qt::WindowMaximized | Qt::WindowMinimized);

    // The loop box, frame rate, title and sound choice are not stored: they start afresh.
    ui_->帧频框->setText(recording_panel()->ui()->组合框_秒帧->currentText());
    // A stored text that is none of the items (the default "无") shows "默认", which converts
    // nothing either; showing it writes nothing back.
    ui_->保存格式框->setCurrentIndex(std::max(0, ui_->保存格式框->findText(settings::read(settings::frame_format))));
    ui_->选择框_算法->setChecked(settings::read_flag(settings::dithering));
    ui_->选择框_交错->setChecked(settings::read_flag(settings::interlace));

    connect(ui_->选择框_算法, &QCheckBox::toggled, this, [this](bool on) {
        if (ready_) settings::write_flag(settings::dithering, on);
    });
    connect(ui_->选择框_交错, &QCheckBox::toggled, this, [this](bool on) {
        if (ready_) settings::write_flag(settings::interlace, on);
    });
    connect(ui_->保存格式框, &QComboBox::currentIndexChanged, this, [this] {
        if (ready_) settings::write(settings::frame_format, ui_->保存格式框->currentText());
    });
    for (QRadioButton* radio : {ui_->单选框_GIF, ui_->单选框_SWF, ui_->单选框_avi, ui_->单选框_exe}) {
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (on) apply_format_radios();
        });
    }
    connect(ui_->保存钮, &QPushButton::clicked, this, &SaveWindow::save);
    connect(ui_->按钮1, &QPushButton::clicked, this, &SaveWindow::reject);

    apply_format_radios();
    ready_ = true;
}

SaveWindow::~SaveWindow() = default;

void SaveWindow::reject() {
    if (frame_store_busy()) return;
    QDialog::reject();
}

void SaveWindow::apply_format_radios() {
    const bool gif = ui_->单选框_GIF->isChecked();
    const bool swf = ui_->单选框_SWF->isChecked();
    const bool avi = ui_->单选框_avi->isChecked();
    const bool exe = ui_->单选框_exe->isChecked();
    if (!gif && !swf && !avi && !exe) return;
    ui_->次数框->setEnabled(gif);
    ui_->选择框_算法->setEnabled(gif);
    ui_->选择框_交错->setEnabled(gif);
    ui_->保存格式框->setEnabled(gif);
    ui_->帧频框->setEnabled(swf);
    ui_->新配音_选框->setEnabled(swf || avi || exe);
    ui_->编辑框1->setEnabled(exe);
}

void SaveWindow::save() {
    if (!frame_command_allowed()) return;
    if (recording_running() && stop_recording_hook) {
        stop_recording_hook();
    }
    ui_->保存钮->setText(saving_caption);
    {
        // The window and every frame command stay blocked until the export has finished.
        BusyScope busy(this);
        if (frame_table.empty()) {
            platform::message_box(QStringLiteral("没有可保存的动画"), platform::mb_icon_error,
                                  QStringLiteral("错误："));
        } else {
            if (ui_->单选框_GIF->isChecked()) {
                gif_branch();
            } else if (ui_->单选框_avi->isChecked()) {
                avi_branch();
            } else if (ui_->单选框_SWF->isChecked()) {
                swf_branch();
            } else {
                exe_branch();
            }
        }
    }
    set_progress_value(0);
    ui_->保存钮->setText(save_caption);
}

void SaveWindow::gif_branch() {
    QString path;
    if (!choose_file(1, path, QStringLiteral("gif动画格式(*.gif)|*.gif"), QStringLiteral("gif"),
                     QStringLiteral("保存动画"))) {
        return;
    }
    platform::DrawingBoard* board = board::main_board();
    const LoopSetting loop = loop_setting_from_text(ui_->次数框->currentText());
    platform::GifSettings settings;
    settings.width = board ? board->width() : 0;
    settings.height = board ? board->height() : 0;
    settings.loop = loop.loop;
    settings.loop_count = loop.count;
    settings.interlaced = ui_->选择框_交错->isChecked();

    // Written beside the target and renamed into place only once every byte is out, so a
    // failed save leaves neither a partial file nor the temporary one. The file outlives the
    // encoder, whose writer refers to it.
    QSaveFile file(path);
    platform::GifEncoder encoder;
    bool ok = file.open(QIODevice::WriteOnly) && encoder.begin(settings, &file);
    if (ok) {
        ok = export_gif_frames(encoder, colour_depth_for_row(ui_->保存格式框->currentIndex()),
                               ui_->选择框_算法->isChecked());
        // An encoder left unfinished writes nothing more.
        ok = ok && encoder.finish();
    }
    // A buffered write that failed shows only at the flush, so check it before committing.
    ok = ok && file.flush() && file.error() == QFileDevice::NoError && file.commit();
    if (!ok) file.cancelWriting();
    report_outcome(ok);
}

void SaveWindow::avi_branch() {
    // The frames' own delays play no part: every frame lasts as the recording rate says.
    const std::optional<AviFrameRate> rate =
        avi_frame_rate_from_text(recording_panel()->ui()->组合框_秒帧->currentText());
    if (!rate) {
        report_invalid_frame_rate();
        return;
    }
    QString path;
    if (!choose_file(1, path, QStringLiteral("avi视频格式(*.avi)|*.avi"), QStringLiteral("avi"),
                     QStringLiteral("保存动画"))) {
        return;
    }
    const ExportSound sound = export_sound(*ui_, QStringLiteral("声音文件(*.wav)|*.wav"));
    std::optional<platform::WavInfo> wav;
    if (!sound.path.isEmpty()) {
        wav = platform::parse_wav_file(sound.path);
        // Not a WAV the movie can carry: saved without sound.
        if (!wav) report_unsupported_sound();
    }

    platform::DrawingBoard* board = board::main_board();
    // The file outlives the writer, which must close it before an unfinished one is removed.
    // The movie writers open their file by name (they go back to patch their headers).
    platform::FileBeside file(path);
    platform::AviWriter writer;
    bool ok = board && file.create() &&
              writer.begin(file.path(), board->width(), board->height(), rate->rate, rate->scale,
                           wav ? &*wav : nullptr);
    if (ok) {
        const int count = frame_table.count();
        set_progress_maximum(100);
        ok = export_frame_loop(count, [&](int i, const QByteArray& picture) {
            const QImage image = export_image(picture);
            if (image.isNull() || !writer.add_frame(image)) return false;
            avi_progress_callback(count, i);
            return true;
        });
        ok = ok && writer.finish();
    }
    ok = ok && file.commit();
    report_outcome(ok);
}

void SaveWindow::swf_branch() {
    const std::optional<double> rate = swf_frame_rate_from_text(ui_->帧频框->text());
    if (!rate) {
        report_invalid_frame_rate();
        return;
    }
    QString path;
    if (!choose_file(1, path, QStringLiteral("SWF视频格式(*.swf)|*.swf"), QStringLiteral("swf"),
                     QStringLiteral("保存动画"))) {
        return;
    }
    const ExportSound sound = export_sound(*ui_, QStringLiteral("声音文件(*.mp3;*.flv)|*.flv;*.mp3"));

    platform::DrawingBoard* board = board::main_board();
    // The movie writers open their file by name (they go back to patch their headers).
    platform::FileBeside file(path);
    platform::SwfWriter writer;
    bool ok = board && file.create() &&
              writer.begin(file.path(), board->width(), board->height(), *rate, board->background_colour());
    if (ok && !sound.path.isEmpty()) {
        bool carried = false;
        if (sound.picked) {
            // A chosen sound file is read whole.
            QFile in(sound.path);
            carried = in.open(QIODevice::ReadOnly) && writer.set_mp3_sound(in.readAll());
        } else if (const std::optional<platform::WavInfo> wav = platform::parse_wav_file(sound.path)) {
            carried = writer.set_pcm_sound(*wav);
        }
        // A refused sound leaves the movie as it was: it is saved silent.
        if (!carried) report_unsupported_sound();
    }
    if (ok) {
        const int count = frame_table.count();
        set_progress_maximum(count);
        ok = export_frame_loop(count, [&](int i, const QByteArray& picture) {
            const QImage image = export_image(picture);
            if (image.isNull() || !writer.add_picture(image, frame_table.at(i).delay_ms)) return false;
            set_progress_value(i);
            return true;
        });
        ok = ok && writer.finish();
    }
    ok = ok && file.commit();
    report_outcome(ok);
}

void SaveWindow::exe_branch() {
    QString path;
    if (!choose_file(1, path, QStringLiteral("录像文件(*.exe)|*.exe"), QString(), QStringLiteral("保存动画"))) {
        return;
    }
    const ExportSound chosen = export_sound(*ui_, QStringLiteral("声音文件(*.mp3)|*.mp3"));
    ExeSound sound;
    if (!chosen.path.isEmpty()) sound = {chosen.picked ? ExeSoundKind::mp3 : ExeSoundKind::wav, chosen.path};
    ExeBoard exe_board;
    if (platform::DrawingBoard* board = board::main_board()) {
        exe_board = {board->width(), board->height(), board->background_colour()};
    }
    // The pictures go in as the store holds them, each with its own delay; the writer writes
    // beside the target and renames.
    const bool ok = write_self_playing_exe(path, ui_->编辑框1->text(), exe_board, sound, [](int done, int total) {
        set_progress_maximum(total);
        set_progress_value(done);
        QCoreApplication::processEvents();
    });
    if (ok) {
        report_saved();
    } else if (!platform::program_ending()) {
        platform::message_box(QStringLiteral("保存失败"), platform::mb_icon_warning);
    }
}

void open_save_window(QWidget* parent) {
    if (!frame_command_allowed()) return;
    SaveWindow window(parent);
    window.setModal(true);
    window.exec();
}

}  // namespace frames
