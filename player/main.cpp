// The player of self-playing files. It reads the animation from the end of its own file; until
// the container reader lands it only says that it has nothing to play.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("提示信息"), QStringLiteral("没有可播放的动画"));
    return 0;
}
