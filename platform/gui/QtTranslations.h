#pragma once
// Qt's own texts (standard buttons, file and colour dialogs) in Spanish, from
// the translations Qt installs beside itself.

#include <QString>

class QCoreApplication;

namespace QtTranslations {

// Name the translator carries among the application's children; a second
// install (the module's own copy of this code, in the host's process) finds it.
inline constexpr const char *kObjectName = "zelta-qtbase-es";

// Loads "qtbase_es" from Qt's translations folder into the running
// application, once per application. True when it is installed (now or
// before); false without an application or without the translation file.
bool installSpanish();

// The file the translator loads from.
QString spanishFile();

} // namespace QtTranslations
