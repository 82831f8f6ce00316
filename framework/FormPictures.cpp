#include "framework/FormPictures.h"

#include "controls/ResourceIcons.h"

#include <QStandardPaths>

namespace {
struct Entry {
    const char *resource;
    const char *themeName;
};
constexpr Entry kPictures[] = {
    {"copiar", "edit-copy"},
    {"pegar", "edit-paste"},
    {"cortar", "edit-cut"},
    {"qbe", "system-search"},
    {"lista", "view-list"},
    {"presentacion", "document-print-preview"},
    {"confprint", "document-page-setup"},
    {"printer", "document-print"},
    {"ayuda", "help-browser"},
    {"excel", "x-office-spreadsheet"},
    {"TZAccessExport", "drive-harddisk"},
    {"correo", "mail-send"},
    {"reportes", "x-office-document"},
    {"graficas", "x-office-presentation"},
    {"word", "x-office-document"},
    {"sumatoria", "accessories-calculator"},
    {"calculadora", "accessories-calculator"},
    {"NOTAS", "accessories-text-editor"},
    {"NOTASB", "emblem-important"},
    {"forma", "view-dual"},
    {"filtro", "edit-find"},
    {"fechaFiltro", "x-office-calendar"},
    {"zelta", "applications-office"},
    {"reglas", "emblem-system"},
};
// Platforms without a desktop theme (offscreen, bare X) search no system icon
// folders and name no theme: add the standard folders and use the icon theme
// the product depends on.
void ensureIconFolders()
{
    static const bool done = [] {
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                            QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        for (const QString &p : system)
            if (!paths.contains(p))
                paths << p;
        QIcon::setThemeSearchPaths(paths);
        const QString theme = QIcon::themeName();
        if (theme.isEmpty() || theme == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("Adwaita"));
        return true;
    }();
    (void)done;
}
} // namespace

QIcon FormPicture(const QString &resourceName)
{
    ensureIconFolders();
    QIcon icon = ZeltaIcon(resourceName);   // also sets the theme fallback
    if (!icon.isNull())
        return icon;
    for (const Entry &e : kPictures)
        if (resourceName.compare(QLatin1String(e.resource), Qt::CaseInsensitive) == 0) {
            // The plain icon, else its symbolic form (the only one some themes ship).
            const QString name = QLatin1String(e.themeName);
            const QIcon themed = QIcon::fromTheme(name);
            return themed.isNull() ? QIcon::fromTheme(name + QStringLiteral("-symbolic")) : themed;
        }
    return QIcon();
}
