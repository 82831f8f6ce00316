#include "framework/FormPictures.h"

#include "controls/ResourceIcons.h"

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
    {"TZAccessExport", "x-office-database"},
    {"correo", "mail-send"},
    {"reportes", "x-office-document"},
    {"graficas", "x-office-presentation"},
    {"word", "x-office-document"},
    {"sumatoria", "accessories-calculator"},
    {"calculadora", "accessories-calculator"},
    {"NOTAS", "accessories-text-editor"},
    {"NOTASB", "emblem-important"},
    {"forma", "view-dual"},
    {"filtro", "view-filter"},
    {"fechaFiltro", "x-office-calendar"},
    {"zelta", "applications-office"},
    {"reglas", "emblem-system"},
};
} // namespace

QIcon FormPicture(const QString &resourceName)
{
    QIcon icon = ZeltaIcon(resourceName);   // also sets the theme fallback
    if (!icon.isNull())
        return icon;
    for (const Entry &e : kPictures)
        if (resourceName.compare(QLatin1String(e.resource), Qt::CaseInsensitive) == 0)
            return QIcon::fromTheme(QLatin1String(e.themeName));
    return QIcon();
}
