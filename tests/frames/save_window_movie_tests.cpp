// The save window's movie exports: AVI at the recording rate, SWF at the window's rate, and the
// self-playing EXE, with their sounds, their progress and their failures.
#include "board/panel/settings_file.h"
#include "frames/export/save_window.h"
#include "frames/frames_texts.h"
#include "frames/store/busy_guard.h"
#include "frames/store/frame_table_owner.h"
#include "frames_test_support.h"
#include "platform/codecs/self_playing_container.h"
#include "platform/media/private_folder.h"
#include "support/codecs_test_support.h"

#include "ui_recording_panel.h"
#include "ui_save_window.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QProgressBar>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace {

using frames::frame_table;
using frames::owned_frame_table;
using frames_test::file_bytes;
using frames_test::noise;
using frames_test::solid;
using frames_test::write_file;
using namespace codecs_test;

// The image goes through an in-memory buffer, so no file is touched. A failed write is reported as
// a non-fatal failure naming the format, and the caller still gets whatever bytes were produced.
QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // JPEG is pinned to quality 90; the other formats keep the writer's own default.
    if (qstrcmp(format, "jpeg") == 0) writer.setQuality(90);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// MP3 frames of MPEG-1 layer III at 44.1 kHz, 128 kbit/s, with silent bodies.
QByteArray mp3_frames(int count) {
    // A frame is 4 header bytes, 412 zero bytes and one last byte, 417 in all. That is 144 *
    // 128000 / 44100 = 417.96 cut to a whole number, the length of such a frame without padding,
    // so the next header starts where a reader looks for it.
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        char h[4];
        // The header is stored big-endian, because the sync bits have to come first in the file
        // whatever the byte order of the host.
        qToBigEndian(quint32{0xFFFB9000}, h);
        // The last byte holds the frame's index, so the frames differ and a lost or reordered one
        // changes the bytes.
        out += QByteArray(h, 4) + QByteArray(412, '\0') + char(i);
    }
    return out;
}

// --- ffmpeg as an independent reader of the AVI files ---

// Every video frame as ffmpeg's rawvideo bgr24: top-down rows, no padding.
QByteArray decoded_frames(const QString& path) {
    // The raw pixels come back on standard output, one frame straight after another. With no
    // headers between them, an 8x6 frame is 8 * 6 * 3 = 144 bytes and callers cut the result by
    // that size. A non-zero exit code is a non-fatal failure that shows ffmpeg's error text.
    const ToolRun r = run("ffmpeg", {"-v", "error", "-i", path, "-map", "0:v", "-f", "rawvideo", "-pix_fmt",
                                     "bgr24", "-"});
    EXPECT_EQ(r.code, 0) << r.err.constData();
    return r.out;
}

// --- our own reading of an SWF's header and tags ---

constexpr int kShowFrame = 1, kBackground = 9, kStreamHead = 45;

// A whole movie: its signature, its length and its frame count as the file holds them.
std::optional<Swf> parse_movie(const QByteArray& bytes) {
    // Gives nothing unless the file is an uncompressed movie whose length field equals the real
    // size and whose header frame count equals the number of ShowFrame tags. Callers can then
    // check one optional instead of repeating these consistency checks.
    std::optional<Swf> swf = parse_swf(bytes);
    if (!swf || swf->signature != "FWS" || swf->length != quint32(bytes.size()) ||
        swf->count(kShowFrame) != swf->frame_count) {
        return {};
    }
    return swf;
}

// The recorded sound lives in the user's shared private folder: a test that writes one puts
// back whatever was there before.
class RecordedSound {
public:
    // The old content is read here, before a test can write, so the object has to be created ahead
    // of the test's first change to the file.
    RecordedSound() : path_(platform::recorded_sound_path()) {
        existed_ = QFile::exists(path_);
        if (existed_) saved_ = file_bytes(path_);
    }
    // Runs at the end of the test and also when a failed ASSERT returns from it early. A file that
    // was there gets its bytes back; one that was not is removed, whatever the test left in its
    // place.
    ~RecordedSound() {
        if (existed_) {
            write_file(path_, saved_);
        } else {
            QFile::remove(path_);
        }
    }
    // Not copyable: a copy would run the restoring destructor a second time, at a moment the test
    // does not expect.
    RecordedSound(const RecordedSound&) = delete;
    RecordedSound& operator=(const RecordedSound&) = delete;

    // An empty path counts as a failed write, so the ASSERT_TRUE around the call stops the test
    // there.
    bool write(const QByteArray& bytes) const { return !path_.isEmpty() && write_file(path_, bytes); }
    void remove() const { QFile::remove(path_); }
    const QString& path() const { return path_; }

private:
    QString path_;
    // Kept apart from saved_, because an empty saved_ could mean either an empty file or no file,
    // and the two are put back differently.
    bool existed_ = false;
    QByteArray saved_;
};

// The movie formats a test can ask for; choose() maps each to its radio button and name_of() to
// its file extension.
enum class Format { avi, swf, exe };

// The name serves both as the file extension in out_path() and as the label in failure messages.
// The final return covers a value outside the enumeration.
const char* name_of(Format format) {
    switch (format) {
    case Format::avi: return "avi";
    case Format::swf: return "swf";
    case Format::exe: return "exe";
    }
    return "";
}

// Base of the movie tests. A test adds frames, adjusts the recording panel and calls save(), which
// runs a whole export; it then looks at the recorded messages and dialogs and at the file written.
// The answers to the file dialogs are queued in answers.
class SaveWindowMovieTest : public frames_test::FramesTest {
protected:
    void SetUp() override {
        FramesTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // checked here before the boards are made.
        if (HasFatalFailure()) return;
        // Tests below rely on this size: 8 by 6 is the video size they expect and gives the 144
        // bytes a frame used for slicing.
        make_boards(QSize(8, 6));
        // Starting state for each test: a valid recording rate, which AVI needs, and no recorded
        // sound. Tests about rates or sound change these themselves.
        panel()->组合框_秒帧->setCurrentText(QStringLiteral("5"));
        panel()->选择框_录音->setChecked(false);
    }

    static Ui::RecordingPanel* panel() { return frames::recording_panel()->ui(); }

    // The picture goes into the store still encoded, which lets a test mix PNG, BMP and JPEG
    // frames. An ASSERT failing here leaves this helper but not the test that called it.
    void add_picture(const QByteArray& picture, int delay_ms) {
        ASSERT_TRUE(frames::add_frame_picture(picture, 0, false, delay_ms));
        // The table counts from 1, so the index count() is the last frame, which is the one just
        // added.
        owned_frame_table().at(owned_frame_table().count()).delay_ms = delay_ms;  // 0 given to the store is its default
    }
    // The seeds run from 1 to count, a different one for each frame, so a test gets the same
    // pictures on each run.
    void add_noise_frames(int count, int delay_ms = 100) {
        for (int i = 1; i <= count; ++i) add_frame(noise(8, 6, static_cast<unsigned>(i)), delay_ms);
    }

    QString out_path(Format format, const QString& base = QStringLiteral("out")) const {
        return folder.filePath(base + QLatin1Char('.') + QLatin1String(name_of(format)));
    }

    // The radio is clicked rather than set, so that handlers of the clicked signal run as they
    // would for a user; setChecked() would not emit it.
    static void choose(frames::SaveWindow& window, Format format) {
        switch (format) {
        case Format::avi: window.ui()->单选框_avi->click(); break;
        case Format::swf: window.ui()->单选框_SWF->click(); break;
        case Format::exe: window.ui()->单选框_exe->click(); break;
        }
    }

    // Saves in format to path: the save dialog's answer goes before any answers already queued
    // for a sound dialog.
    void save(Format format, const QString& path, const std::function<void(frames::SaveWindow&)>& prepare = {}) {
        // The save dialog comes up before the sound dialog and answers are taken from the front.
        // With a sound path already queued, the queue becomes save path, then sound path.
        answers.push_front(path);
        // A new window for each save, so it starts from the recording panel and settings as they
        // are now and carries nothing over from an earlier save.
        frames::SaveWindow window;
        // The format is chosen before prepare runs, because the click changes the state of other
        // controls; what prepare sets is then the last word before the save.
        choose(window, format);
        // The default argument is an empty function, and calling one would throw.
        if (prepare) prepare(window);
        window.save();
    }

    // What the program folder holds, sorted, apart from the settings file (which the recording
    // panel's rate box writes).
    QStringList program_folder_entries() const {
        // Hidden entries are listed too, so a temporary file with a leading dot would show up in a
        // comparison.
        QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.removeAll(QFileInfo(settings::settings_file_path()).fileName());
        names.sort();
        return names;
    }
};

const QString saved_text = QStringLiteral("保存成功");
const QString failed_text = QStringLiteral("保存失败");

// Checks the two text parsers directly, with no window or file involved. No value means that the
// text is refused.
TEST_F(SaveWindowMovieTest, FrameRateTexts) {
    struct AviCase {
        const char* text;
        std::optional<std::pair<std::uint32_t, std::uint32_t>> rate_scale;
    };
    // The pair is rate over scale, in frames per second. A plain number is cut to a whole rate, so
    // "12.5" gives 12/1. With 秒 the text is the time one frame lasts: "2秒" gives 1000/2000, half a
    // frame per second, and "0.5秒" gives 1000/500, two per second.
    const std::vector<AviCase> avi = {
        {"5", std::pair{5u, 1u}},       {"25", std::pair{25u, 1u}},     {"12.5", std::pair{12u, 1u}},
        {"2秒", std::pair{1000u, 2000u}}, {"0.5秒", std::pair{1000u, 500u}}, {"1.5秒", std::pair{1000u, 1500u}},
        {"0", std::nullopt},            {"自定", std::nullopt},         {"-5", std::nullopt},
        {"0秒", std::nullopt},          {"-2秒", std::nullopt},         {"秒", std::nullopt},
        {"", std::nullopt},
    };
    for (const AviCase& item : avi) {
        const auto rate = frames::avi_frame_rate_from_text(QString::fromUtf8(item.text));
        // Fatal, because the lines below read the expected pair whenever a rate came back, and an
        // empty optional must not be read.
        ASSERT_EQ(rate.has_value(), item.rate_scale.has_value()) << item.text;
        if (rate) {
            EXPECT_EQ(rate->rate, item.rate_scale->first) << item.text;
            EXPECT_EQ(rate->scale, item.rate_scale->second) << item.text;
        }
    }
    struct SwfCase {
        const char* text;
        std::optional<double> rate;
    };
    // An SWF rate is held in 1/256 steps in 16 bits. 255.5 is 65408 steps and fits, while 255.999
    // is 65535.744, which rounds past the largest value 65535. 0.001 is 0.256 of a step, which
    // rounds to 0. Both are refused although they lie between 0 and 256.
    const std::vector<SwfCase> swf = {
        {"12", 12.0},         {"12.5", 12.5},       {"0.5", 0.5},         {"255.5", 255.5},
        {"0", std::nullopt},  {"-1", std::nullopt}, {"256", std::nullopt}, {"255.999", std::nullopt},
        {"abc", std::nullopt}, {"", std::nullopt},  {"0.001", std::nullopt},
    };
    for (const SwfCase& item : swf) {
        // The optionals are compared whole, so an expected refusal and an expected number go
        // through the same line.
        EXPECT_EQ(frames::swf_frame_rate_from_text(QString::fromUtf8(item.text)), item.rate) << item.text;
    }
}

TEST_F(SaveWindowMovieTest, AviUsesTheRecordingRateNotTheDelays) {
    NEED_FFMPEG();
    struct Case {
        const char* rate_text;
        int frames;
        double seconds;
    };
    // Ten frames at 5 per second last 2 seconds; three frames of 2 seconds each last 6.
    for (const Case item : {Case{"5", 10, 2.0}, Case{"2秒", 3, 6.0}}) {
        // Both cases share one fixture, so the frames of the first are dropped and a new working
        // file opened before the second adds its own.
        frames::close_and_delete_working_frame_file();
        owned_frame_table().clear();
        ASSERT_TRUE(frames::open_working_frame_file());
        // The delays rise by 37 ms per frame. Ten of them add up to 2035 ms and three to 222 ms,
        // so a movie timed by delays would miss the expected 2 and 6 seconds by far more than the
        // tolerance.
        for (int i = 1; i <= item.frames; ++i) add_frame(noise(8, 6, static_cast<unsigned>(i)), 37 * i);
        panel()->组合框_秒帧->setCurrentText(QString::fromUtf8(item.rate_text));
        // The save window's own rate box plays no part.
        save(Format::avi, out_path(Format::avi), [](frames::SaveWindow& w) { w.ui()->帧频框->setText("50"); });

        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages.back().text, saved_text) << item.rate_text;
        EXPECT_EQ(messages.back().title, QStringLiteral("提示：")) << item.rate_text;
        const QJsonArray streams = probe(out_path(Format::avi));
        EXPECT_EQ(streams.size(), 1) << item.rate_text;  // no sound asked for
        const QJsonObject video = stream_of(streams, "video");
        EXPECT_EQ(number(video, "nb_read_frames"), item.frames) << item.rate_text;
        EXPECT_NEAR(number(video, "duration"), item.seconds, 1e-6) << item.rate_text;
        EXPECT_EQ(video.value("width").toInt(), 8);
        EXPECT_EQ(video.value("height").toInt(), 6);
    }
    // The list is not cleared between the cases: one save dialog for each of the two saves and no
    // sound dialog.
    ASSERT_EQ(dialogs.size(), 2u);
    // Kind 1 is the save dialog; the dialogs that choose a sound have kind 0.
    EXPECT_EQ(dialogs[0].kind, 1);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("avi视频格式(*.avi)|*.avi"));
    EXPECT_EQ(dialogs[0].extension, QStringLiteral("avi"));
    EXPECT_EQ(dialogs[0].title, QStringLiteral("保存动画"));
}

// Puts a PNG, a palette BMP, a JPEG and an undersized frame into one movie and compares the pixels
// ffmpeg reads back with the pictures expected for the board's size.
TEST_F(SaveWindowMovieTest, AviComposesEveryPictureFormatToTheBoard) {
    NEED_FFMPEG();
    main_board->set_background_colour(0x00FF00);  // green, 0x00BBGGRR
    // Board and canvas get the same colour, so the expected padding does not depend on which of
    // them supplies it.
    canvas->set_background_colour(0x00FF00);
    const QImage png = noise(8, 6, 11);
    // The reduction to a palette may change colours, so the expected picture is made from this
    // reduced image and not from the noise it came from.
    QImage indexed = noise(8, 6, 12).convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    const QByteArray indexed_bmp = encoded(indexed, "bmp");
    // Byte 28 of a BMP is the low byte of its bits per pixel: 14 bytes of file header, then 14
    // into the info header. Without this check the test could pass without ever using a palette
    // picture.
    ASSERT_EQ(static_cast<int>(indexed_bmp.at(28)), 8);  // an 8-bit BMP with a colour table
    const QByteArray jpeg = encoded(noise(8, 6, 13), "jpeg");
    const QImage small = noise(3, 2, 14);

    add_picture(encoded(png, "png"), 100);
    add_picture(indexed_bmp, 100);
    add_picture(jpeg, 100);
    add_frame(small, 100);
    save(Format::avi, out_path(Format::avi));
    ASSERT_EQ(messages.back().text, saved_text);

    // The small picture sits at the top left and the other pixels are background. Green is the
    // middle byte in both 0xAARRGGBB and 0x00BBGGRR, so the value looks alike in either order.
    QImage padded = solid(8, 6, 0xFF00FF00);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) padded.setPixel(x, y, small.pixel(x, y));
    }
    // JPEG loses detail, so its expected pixels are those decoded from the stored bytes, not the
    // noise that was encoded.
    const std::vector<QImage> expected = {png, indexed.convertToFormat(QImage::Format_RGB32),
                                          platform::decode_picture(jpeg), padded};
    const QByteArray frames = decoded_frames(out_path(Format::avi));
    // Four frames of 144 bytes, 576 in all. Checked first, so that a missing frame is reported as
    // such and not as a pixel difference.
    ASSERT_EQ(frames.size(), qsizetype{4} * 8 * 6 * 3);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Frame i starts at byte i * 144, so the third picture is bytes 288 to 431.
        EXPECT_EQ(frames.mid(qsizetype(i) * 144, 144), bgr24(expected[i])) << "frame " << i + 1;
    }
}

// Runs one AVI export for each way of getting a sound and lets ffmpeg's probe tell which sound, if
// any, ended up in the file.
TEST_F(SaveWindowMovieTest, AviSoundIsTheRecordedOrAChosenWav) {
    NEED_FFMPEG();
    RecordedSound recorded;
    // The recorded sound is stereo at 22050 Hz and the chosen one mono at 44100 Hz, so the channel
    // count and the sample rate both show which was used.
    ASSERT_TRUE(recorded.write(pcm_wav(2, 22050, 16, 22050)));
    const QString chosen = folder.filePath(QStringLiteral("chosen.wav"));
    ASSERT_TRUE(write_file(chosen, pcm_wav(1, 44100, 16, 44100)));
    const QString not_wav = folder.filePath(QStringLiteral("not.wav"));
    ASSERT_TRUE(write_file(not_wav, "not a sound at all"));
    add_noise_frames(5);

    struct Case {
        const char* what;
        bool record_sound;           // the recording panel's 选择框_录音
        std::optional<QString> pick;  // 新配音_选框 checked, answered with this ("" cancels)
        int channels;                 // of the movie's sound; 0 none
        int sample_rate;
        bool unsupported_message;
    };
    // Checking the box for a new sound replaces the recorded one for good. If the dialog is
    // cancelled or the file is no WAV, the movie is silent even though a recorded sound is there,
    // and the second case also gives a message.
    const std::vector<Case> cases = {
        {"recorded", true, std::nullopt, 2, 22050, false},
        {"recording without sound", false, std::nullopt, 0, 0, false},
        {"chosen", true, chosen, 1, 44100, false},
        {"chosen, cancelled", true, QString(), 0, 0, false},
        {"chosen, not a WAV", true, not_wav, 0, 0, true},
    };
    for (const Case& item : cases) {
        messages.clear();
        // Emptied for each case, so that index 0 is the save dialog and index 1 the sound dialog.
        dialogs.clear();
        panel()->选择框_录音->setChecked(item.record_sound);
        // Queued before save(), which puts the target path in front of it. An empty string is an
        // answer too: it cancels the dialog.
        if (item.pick) answers.push_back(*item.pick);
        save(Format::avi, out_path(Format::avi), [&](frames::SaveWindow& w) {
            w.ui()->新配音_选框->setChecked(item.pick.has_value());
        });
        // Fatal, since back() must not be called on an empty list.
        ASSERT_FALSE(messages.empty()) << item.what;
        EXPECT_EQ(messages.back().text, saved_text) << item.what;
        // The complaint about the sound does not stop the export: it comes first and the success
        // message follows it.
        EXPECT_EQ(messages.size(), item.unsupported_message ? 2u : 1u) << item.what;
        if (item.unsupported_message) {
            EXPECT_EQ(messages.front().text, QString::fromUtf8(frames::texts::unsupported_sound));
        }
        if (item.pick) {
            ASSERT_EQ(dialogs.size(), 2u) << item.what;
            EXPECT_EQ(dialogs[1].kind, 0);
            EXPECT_EQ(dialogs[1].filter, QStringLiteral("声音文件(*.wav)|*.wav"));
            EXPECT_EQ(dialogs[1].title, QStringLiteral("选择声音文件"));
        } else {
            EXPECT_EQ(dialogs.size(), 1u) << item.what;
        }
        const QJsonArray streams = probe(out_path(Format::avi));
        EXPECT_EQ(number(stream_of(streams, "video"), "nb_read_frames"), 5) << item.what;
        const QJsonObject audio = stream_of(streams, "audio");
        // stream_of() gives an empty object when the movie has no such stream, which is what a
        // silent one should show.
        if (item.channels == 0) {
            EXPECT_TRUE(audio.isEmpty()) << item.what;
        } else {
            EXPECT_EQ(audio.value("codec_name").toString(), QStringLiteral("pcm_s16le")) << item.what;
            EXPECT_EQ(audio.value("channels").toInt(), item.channels) << item.what;
            EXPECT_EQ(number(audio, "sample_rate"), item.sample_rate) << item.what;
        }
    }

    // A recorded sound that is not there means no sound, and no message.
    recorded.remove();
    // The test's own sound is gone at this point; the destructor of recorded still puts back what
    // was there before the test.
    messages.clear();
    panel()->选择框_录音->setChecked(true);
    save(Format::avi, out_path(Format::avi));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, saved_text);
    EXPECT_TRUE(stream_of(probe(out_path(Format::avi)), "audio").isEmpty());
}

// Reads the header of the written movie for three rates. Here the delays do count: they decide how
// many movie frames each picture is held for.
TEST_F(SaveWindowMovieTest, SwfHeaderFollowsTheRateBoxAndTheBoard) {
    // Red 0x99, green 0x66 and blue 0x33 in 0x00BBGGRR order. The three differ, so swapped
    // channels would show in the background tag.
    main_board->set_background_colour(0x00336699);
    struct Case {
        const char* rate_text;
        std::vector<int> delays;
        int rate_fixed;
        int movie_frames;
    };
    // The expected rate is the text times 256: 12.5 gives 3200. The frame count is delay times
    // rate: 400 ms at 5 per second is 2 movie frames, so two pictures make 4, and 80 ms at 12.5
    // per second is exactly 1.
    const std::vector<Case> cases = {
        {"10", {100, 100, 100}, 2560, 3},
        {"5", {400, 400}, 1280, 4},      // each picture held for two movie frames
        {"12.5", {80, 0, 80}, 3200, 3},  // a delay of 0 still shows for one frame
    };
    // The recording panel's rate plays no part.
    panel()->组合框_秒帧->setCurrentText(QStringLiteral("25"));
    for (const Case& item : cases) {
        frames::close_and_delete_working_frame_file();
        owned_frame_table().clear();
        ASSERT_TRUE(frames::open_working_frame_file());
        unsigned seed = 1;
        for (int delay : item.delays) add_frame(noise(8, 6, seed++), delay);
        messages.clear();
        save(Format::swf, out_path(Format::swf),
             [&](frames::SaveWindow& w) { w.ui()->帧频框->setText(QString::fromUtf8(item.rate_text)); });
        ASSERT_EQ(messages.size(), 1u) << item.rate_text;
        EXPECT_EQ(messages[0].text, saved_text);
        EXPECT_EQ(messages[0].title, QStringLiteral("提示："));
        const auto swf = parse_movie(file_bytes(out_path(Format::swf)));
        ASSERT_TRUE(swf) << item.rate_text;
        EXPECT_EQ(swf->version, 8);
        // SWF measures in twips, 20 to a pixel, so the 8x6 board is 160 by 120.
        EXPECT_EQ(swf->width_twips, 8 * 20);
        EXPECT_EQ(swf->height_twips, 6 * 20);
        EXPECT_EQ(swf->rate, item.rate_fixed) << item.rate_text;
        EXPECT_EQ(swf->frame_count, item.movie_frames) << item.rate_text;
        EXPECT_EQ(swf->first(kBackground), QByteArray("\x99\x66\x33", 3));  // red, green, blue
        // SetUp turned the recorded sound off, so the movie must not even announce a sound stream.
        EXPECT_EQ(swf->count(kStreamHead), 0);
    }
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0].kind, 1);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("SWF视频格式(*.swf)|*.swf"));
    EXPECT_EQ(dialogs[0].extension, QStringLiteral("swf"));
    EXPECT_EQ(dialogs[0].title, QStringLiteral("保存动画"));
}

// The SWF counterpart of the AVI sound test: a sound that cannot be used costs a message and the
// sound, but not the movie.
TEST_F(SaveWindowMovieTest, SwfSoundOrAMessageAndASilentMovie) {
    RecordedSound recorded;
    const QString mp3 = folder.filePath(QStringLiteral("chosen.mp3"));
    ASSERT_TRUE(write_file(mp3, mp3_frames(20)));
    const QString not_mp3 = folder.filePath(QStringLiteral("not.mp3"));
    ASSERT_TRUE(write_file(not_mp3, "no sound here"));
    add_noise_frames(3);

    struct Case {
        const char* what;
        QByteArray recorded_wav;      // empty: none
        std::optional<QString> pick;  // 新配音_选框 checked, answered with this
        bool sound;
        bool unsupported_message;
    };
    // SWF has no 48 kHz sound rate, so that recording is refused while the one at 22050 Hz is
    // taken. A cancelled dialog gives a silent movie without a message, even with a usable
    // recording there.
    const std::vector<Case> cases = {
        {"recorded 16-bit", pcm_wav(2, 22050, 16, 11025), std::nullopt, true, false},
        {"recorded at 48 kHz", pcm_wav(2, 48000, 16, 4800), std::nullopt, false, true},
        {"chosen MP3", pcm_wav(2, 22050, 16, 11025), mp3, true, false},
        {"chosen, not MP3", {}, not_mp3, false, true},
        {"chosen, cancelled", pcm_wav(2, 22050, 16, 11025), QString(), false, false},
    };
    panel()->选择框_录音->setChecked(true);
    for (const Case& item : cases) {
        // The file is removed or rewritten for each case, so the recording of the case before
        // cannot leak into this one.
        if (item.recorded_wav.isEmpty()) {
            recorded.remove();
        } else {
            ASSERT_TRUE(recorded.write(item.recorded_wav));
        }
        messages.clear();
        dialogs.clear();
        if (item.pick) answers.push_back(*item.pick);
        save(Format::swf, out_path(Format::swf), [&](frames::SaveWindow& w) {
            w.ui()->新配音_选框->setChecked(item.pick.has_value());
        });
        ASSERT_FALSE(messages.empty()) << item.what;
        EXPECT_EQ(messages.back().text, saved_text) << item.what;
        EXPECT_EQ(messages.size(), item.unsupported_message ? 2u : 1u) << item.what;
        if (item.unsupported_message) {
            // The warning about the sound must come ahead of the success message, hence front()
            // here and back() above.
            EXPECT_EQ(messages.front().text, QString::fromUtf8(frames::texts::unsupported_sound)) << item.what;
            EXPECT_EQ(messages.front().title, QStringLiteral("提示信息"));
        }
        if (item.pick) {
            ASSERT_EQ(dialogs.size(), 2u) << item.what;
            EXPECT_EQ(dialogs[1].kind, 0);
            EXPECT_EQ(dialogs[1].filter, QStringLiteral("声音文件(*.mp3;*.flv)|*.flv;*.mp3"));
            EXPECT_EQ(dialogs[1].title, QStringLiteral("选择声音文件"));
        }
        const auto swf = parse_movie(file_bytes(out_path(Format::swf)));
        ASSERT_TRUE(swf) << item.what;
        // One stream head announces the sound for the whole movie; a silent one has none.
        EXPECT_EQ(swf->count(kStreamHead), item.sound ? 1 : 0) << item.what;
        // The rate box is left as the window fills it, so the exact count is not pinned. Three
        // pictures still need at least one movie frame each.
        EXPECT_GE(swf->frame_count, 3) << item.what;
    }
}

// A bad rate has to be caught before the save dialog opens, so the user is not asked for a path
// that will not be used.
TEST_F(SaveWindowMovieTest, InvalidRatesAreRefusedBeforeAnythingIsWritten) {
    add_noise_frames(2);
    // Taken after the frames are added, so entries made by adding them are not mistaken for output
    // of the export.
    const QStringList before = program_folder_entries();
    struct Case {
        Format format;
        const char* text;
    };
    for (const Case item : {Case{Format::swf, "0"}, Case{Format::swf, "256"}, Case{Format::swf, "abc"},
                            Case{Format::swf, "-3"}, Case{Format::avi, "0"}, Case{Format::avi, "自定"},
                            Case{Format::avi, "-5"}, Case{Format::avi, "0秒"}}) {
        messages.clear();
        dialogs.clear();
        // A refused save opens no dialog and leaves its path in the queue, so the queue is emptied
        // for the next case.
        answers.clear();
        const QString text = QString::fromUtf8(item.text);
        // The bad text goes into the one box the format reads; the other gets a valid rate, so a
        // refusal can come from the right box alone.
        panel()->组合框_秒帧->setCurrentText(item.format == Format::avi ? text : QStringLiteral("5"));
        save(item.format, out_path(item.format),
             [&](frames::SaveWindow& w) { w.ui()->帧频框->setText(item.format == Format::swf ? text : "12"); });
        ASSERT_EQ(messages.size(), 1u) << item.text;
        EXPECT_EQ(messages[0].text, QString::fromUtf8(frames::texts::invalid_frame_rate)) << item.text;
        EXPECT_EQ(messages[0].title, QStringLiteral("提示信息"));
        EXPECT_TRUE(dialogs.empty()) << item.text;
        EXPECT_EQ(program_folder_entries(), before) << item.text;
        // The progress bar must not have been started either.
        EXPECT_EQ(progress.value(), 0);
    }
}

// Reads the saved EXE back with the container parser and compares the stored pictures, delays,
// sound, title and colour with what went in.
TEST_F(SaveWindowMovieTest, ExeKeepsPicturesAndDelaysInListOrder) {
    RecordedSound recorded;
    const QByteArray wav = pcm_wav(1, 22050, 16, 2205);
    ASSERT_TRUE(recorded.write(wav));
    const QString mp3 = folder.filePath(QStringLiteral("chosen.mp3"));
    ASSERT_TRUE(write_file(mp3, mp3_frames(5)));

    // A smaller frame and a JPEG go in as they are stored, not composed to the board.
    const std::vector<QByteArray> pictures = {platform::encode_bmp24(noise(8, 6, 1)),
                                              platform::encode_bmp24(noise(3, 2, 2)),
                                              encoded(noise(8, 6, 3), "jpeg")};
    // The 0 in the middle must come out as 0, not as a default delay.
    const std::vector<int> delays = {120, 0, 1234};
    for (std::size_t i = 0; i < pictures.size(); ++i) add_picture(pictures[i], delays[i]);
    // The third frame moved to the front: it keeps its own delay.
    const frames::FrameRecord moved = frame_table.at(3);
    // The record was copied above, so it outlives its removal. Taking out position 3 and inserting
    // at 1 turns the list 1, 2, 3 into 3, 1, 2.
    owned_frame_table().remove(3);
    owned_frame_table().insert(1, moved);
    // Maps a position in the movie to an index in pictures and delays: the first movie frame is
    // pictures[2] with 1234 ms, then come pictures[0] with 120 and pictures[1] with 0.
    const std::vector<std::size_t> order = {2, 0, 1};
    main_board->set_background_colour(0x00112233);

    struct Case {
        const char* what;
        bool record_sound;
        std::optional<QString> pick;
        QByteArray kind;
        QByteArray sound;
    };
    // The sound is expected byte for byte as its file holds it, under a kind that names its
    // format. Both stay empty for a silent movie, and a cancelled choice does not fall back on the
    // recording.
    const std::vector<Case> cases = {
        {"no sound", false, std::nullopt, {}, {}},
        {"recorded", true, std::nullopt, "WAV", wav},
        {"chosen", true, mp3, "MP3", file_bytes(mp3)},
        {"chosen, cancelled", true, QString(), {}, {}},
    };
    for (const Case& item : cases) {
        messages.clear();
        dialogs.clear();
        panel()->选择框_录音->setChecked(item.record_sound);
        if (item.pick) answers.push_back(*item.pick);
        save(Format::exe, out_path(Format::exe), [&](frames::SaveWindow& w) {
            w.ui()->编辑框1->setText(QStringLiteral("我的录像"));
            w.ui()->新配音_选框->setChecked(item.pick.has_value());
        });
        ASSERT_EQ(messages.size(), 1u) << item.what;
        EXPECT_EQ(messages[0].text, saved_text);
        EXPECT_EQ(messages[0].title, QStringLiteral("提示："));
        ASSERT_EQ(dialogs.size(), item.pick ? 2u : 1u) << item.what;
        EXPECT_EQ(dialogs[0].filter, QStringLiteral("录像文件(*.exe)|*.exe"));
        // Unlike AVI and SWF, the EXE dialog is given no default extension.
        EXPECT_EQ(dialogs[0].extension, QString());
        EXPECT_EQ(dialogs[0].title, QStringLiteral("保存动画"));
        if (item.pick) {
            EXPECT_EQ(dialogs[1].kind, 0);
            EXPECT_EQ(dialogs[1].filter, QStringLiteral("声音文件(*.mp3)|*.mp3"));
            EXPECT_EQ(dialogs[1].title, QStringLiteral("选择声音文件"));
        }

        QString error;
        // The whole file goes to the parser, which has to find the container in it; its error text
        // is shown if it cannot.
        const auto parsed = platform::parse_container(file_bytes(out_path(Format::exe)), &error);
        ASSERT_TRUE(parsed) << item.what << ": " << error.toStdString();
        ASSERT_EQ(parsed->frames.size(), 3u);
        for (std::size_t i = 0; i < order.size(); ++i) {
            EXPECT_EQ(parsed->picture(i), pictures[order[i]]) << item.what << ", frame " << i;
            EXPECT_EQ(parsed->frames[i].delay_ms, delays[order[i]]) << item.what << ", frame " << i;
        }
        EXPECT_EQ(parsed->width, 8);
        EXPECT_EQ(parsed->height, 6);
        EXPECT_EQ(parsed->colour, 0x00112233u);
        EXPECT_EQ(parsed->title, QStringLiteral("我的录像"));
        EXPECT_EQ(parsed->contents.sound_kind, item.kind) << item.what;
        EXPECT_EQ(parsed->contents.sound, item.sound) << item.what;
        // The saved movie is a program, so it must carry the permission to run.
        EXPECT_TRUE(QFileInfo(out_path(Format::exe)).isExecutable());
    }
}

// Watches the progress bar during an export and samples the window's state at each step, then
// checks that everything is back to normal.
TEST_F(SaveWindowMovieTest, ProgressCountsFramesOrPercentWhileTheStoreIsBusy) {
    add_noise_frames(4);
    struct Case {
        Format format;
        int maximum;
        std::vector<int> values;
    };
    // AVI reports percent, so 4 frames give steps of 25 up to 100. SWF and EXE count frames up to
    // a maximum of 4. The closing 0 is the reset of the bar.
    const std::vector<Case> cases = {
        {Format::avi, 100, {25, 50, 75, 100, 0}},
        {Format::swf, 4, {1, 2, 3, 4, 0}},
        {Format::exe, 4, {1, 2, 3, 4, 0}},
    };
    for (const Case& item : cases) {
        // The window is built here and not through save(), because the handler below has to look
        // at it while the export runs.
        answers.push_back(out_path(item.format));
        frames::SaveWindow window;
        choose(window, item.format);
        std::vector<int> values;
        std::vector<bool> busy;
        int maximum = -1;
        // The handler runs inside the bar's setValue(), in the middle of the export, so what it
        // reads is the state at that moment. The signal comes only when the value changes.
        const auto connection = QObject::connect(&progress, &QProgressBar::valueChanged, [&](int value) {
            values.push_back(value);
            // The closing reset is recorded as a value but not sampled, since the maximum and the
            // busy state are checked for the steps of the export.
            if (value == 0) return;
            maximum = progress.maximum();
            busy.push_back(frames::frame_store_busy() && !window.isEnabled() &&
                           window.ui()->保存钮->text() == QStringLiteral("保存中……"));
        });
        window.save();
        // The bar outlives this pass of the loop but the variables the handler refers to do not,
        // so it must be disconnected before they go.
        QObject::disconnect(connection);
        EXPECT_EQ(maximum, item.maximum) << name_of(item.format);
        EXPECT_EQ(values, item.values) << name_of(item.format);
        // One sample for each of the 4 frames, with the store busy, the window disabled and the
        // button caption changed in all of them.
        EXPECT_EQ(busy, (std::vector<bool>{true, true, true, true})) << name_of(item.format);
        EXPECT_EQ(progress.value(), 0);
        EXPECT_EQ(window.ui()->保存钮->text(), QStringLiteral("保存($S)"));
        EXPECT_FALSE(frames::frame_store_busy());
        EXPECT_EQ(messages.back().text, saved_text) << name_of(item.format);
    }
}

// Tries two failures for each format, a target folder that does not exist and a write that breaks
// off, and checks both the message and what is left on disk.
TEST_F(SaveWindowMovieTest, FailedWritesReportFailureAndLeaveNothing) {
    add_noise_frames(4);
    for (const Format format : {Format::avi, Format::swf, Format::exe}) {
        const std::string name = name_of(format);
        // The expected box: AVI and SWF as GIF does, the EXE with a warning icon and no title.
        const int flags = format == Format::exe ? int{platform::mb_icon_warning} : int{platform::mb_ok};
        // The EXE's box is given an empty title, so the expected text is whatever
        // message_box_title() makes of one.
        const QString title = format == Format::exe ? platform::message_box_title(QString())
                                                    : QStringLiteral("提示信息");

        // The target's folder does not exist.
        messages.clear();
        save(format, folder.filePath(QStringLiteral("missing/out.") + QString::fromStdString(name)));
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].text, failed_text) << name;
        EXPECT_EQ(messages[0].flags, flags) << name;
        EXPECT_EQ(messages[0].title, title) << name;
        // The export must fail rather than create the missing folder.
        EXPECT_FALSE(QDir(folder.filePath(QStringLiteral("missing"))).exists()) << name;

        // A write that fails part-way (the file size limit stands in for a full disk): the old
        // file stays as it was and no temporary file is left beside it.
        const QString out_folder = folder.filePath(QStringLiteral("out_") + QString::fromStdString(name));
        ASSERT_TRUE(QDir().mkpath(out_folder));
        const QString target = out_folder + QStringLiteral("/out.") + QString::fromStdString(name);
        // An existing target shows whether a failed export has already damaged the file it was to
        // replace.
        ASSERT_TRUE(write_file(target, "old"));
        {
            // The limit lasts for this block, so it is lifted before the checks and the next
            // format. 300 bytes is less than the 4 * 144 = 576 bytes of pixels in the four frames.
            const frames_test::FileSizeLimit limit(300);
            // If the limit could not be set the save would succeed, and the failure below would
            // point at the wrong cause.
            ASSERT_TRUE(limit.ok());
            messages.clear();
            save(format, target);
        }
        ASSERT_EQ(messages.size(), 1u) << name;
        EXPECT_EQ(messages[0].text, failed_text) << name;
        EXPECT_EQ(file_bytes(target), QByteArray("old")) << name;
        // Lists hidden files as well, so a leftover temporary file is seen under whatever name it
        // has.
        EXPECT_EQ(QDir(out_folder).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("out.") + QString::fromStdString(name)})
            << name;
    }
}

// A folder called lsml may belong to the user. The exports must neither delete it nor put anything
// in it, and keep.txt stands for the user's content.
TEST_F(SaveWindowMovieTest, AnExistingLsmlFolderIsNotTheExportsToDelete) {
    const QString lsml = folder.filePath(QStringLiteral("lsml"));
    ASSERT_TRUE(QDir().mkpath(lsml));
    ASSERT_TRUE(write_file(lsml + QStringLiteral("/keep.txt"), "mine"));
    add_noise_frames(3);
    // Not constant: the movie of each pass stays in the folder, so the expected list grows by one
    // name each time.
    QStringList before = program_folder_entries();
    for (const Format format : {Format::avi, Format::swf}) {
        save(format, out_path(format));
        EXPECT_EQ(messages.back().text, saved_text) << name_of(format);
        EXPECT_EQ(file_bytes(lsml + QStringLiteral("/keep.txt")), QByteArray("mine")) << name_of(format);
        EXPECT_EQ(QDir(lsml).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("keep.txt")})
            << name_of(format);
        // Nothing else appeared in the program folder but the movie itself.
        before << QStringLiteral("out.") + QLatin1String(name_of(format));
        // program_folder_entries() gives sorted names, so the list has to be sorted again after
        // the append for the two to compare equal.
        before.sort();
        EXPECT_EQ(program_folder_entries(), before) << name_of(format);
    }
}

}  // namespace
