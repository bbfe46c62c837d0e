// The remover. It deletes an installation recorded in "Rovelt.ini" beside it; until that lands
// it only reports that there is nothing to remove.
#include "platform/sys/diagnostics.h"
#include "platform/ui/qt_translations.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    platform::install_diagnostics_filter();
    QApplication app(argc, argv);
    platform::install_qt_translations();
    QMessageBox::information(nullptr, QStringLiteral("卸载向导"), QStringLiteral("没有找到可卸载的程序。"));
    return 0;
}
