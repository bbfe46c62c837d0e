// The remover. It deletes an installation recorded in "Rovelt.ini" beside it; until that lands
// it only reports that there is nothing to remove.
#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("卸载向导"), QStringLiteral("没有找到可卸载的程序。"));
    return 0;
}
