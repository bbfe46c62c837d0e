// A stand-in for an image editor, for the transfer tests: one window that takes Ctrl+V and logs
// each pasted picture to the file named by its first argument, one line each:
//     ready                     once the window is shown
//     paste W H RRGGBB          a picture of W x H whose top-left pixel is RRGGBB
//     paste none                Ctrl+V with no picture on the clipboard
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <sys/prctl.h>

#include <csignal>

namespace {

class EditorWindow : public QWidget {
public:
    explicit EditorWindow(QString log_path) : log_path_(std::move(log_path)) {
        setFocusPolicy(Qt::StrongFocus);
        setWindowTitle(QStringLiteral("stand-in editor"));
    }

    void log(const QByteArray& line) {
        QFile file(log_path_);
        if (file.open(QIODevice::Append)) file.write(line + '\n');
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() != Qt::Key_V || !(event->modifiers() & Qt::ControlModifier)) return;
        const QImage image = QApplication::clipboard()->image();
        if (image.isNull()) {
            log("paste none");
            return;
        }
        const QRgb corner = image.pixel(0, 0);
        log("paste " + QByteArray::number(image.width()) + ' ' + QByteArray::number(image.height()) +
            ' ' + QByteArray::number(corner & 0xFFFFFF, 16).rightJustified(6, '0'));
    }

private:
    QString log_path_;
};

}  // namespace

int main(int argc, char** argv) {
    // A test that dies takes its editor with it, so no stray window waits for later runs.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    EditorWindow window(QString::fromLocal8Bit(argv[1]));
    window.setGeometry(300, 300, 200, 150);
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.log("ready"); });
    return app.exec();
}
