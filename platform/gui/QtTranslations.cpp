#include "platform/gui/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace QtTranslations {

QString spanishFile()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_es.qm"));
}

bool installSpanish()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return false;
    const QString name = QString::fromLatin1(kObjectName);
    if (app->findChild<QTranslator *>(name, Qt::FindDirectChildrenOnly))
        return true;
    // Parented to the application, so it lives as long as the application
    // does, whichever library created it.
    auto *translator = new QTranslator(app);
    translator->setObjectName(name);
    if (!translator->load(spanishFile())) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace QtTranslations
