#include "platform/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace platform {

bool install_qt_translations() {
    // Whatever the system's locale: the programs speak Chinese only.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return false;
    // One translator for the application's life, owned by it (and gone with it).
    static QPointer<QTranslator> installed;
    if (installed && installed->parent() == application) return true;
    auto* translator = new QTranslator(application);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

}  // namespace platform
