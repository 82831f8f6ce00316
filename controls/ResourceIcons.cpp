/*
 * Turns a resource name into an icon, taken from the desktop theme when possible and painted here
 * otherwise. ZeltaIcon finds the name in kIcons, prepares the theme search once, tries the entry's
 * two theme names in order and ends with drawnIcon, which paints the entry's Glyph at several
 * sizes. The table is the single source for the lookups and the name lists, so a new icon needs
 * one row there, plus a case in drawGlyph if it brings a new Glyph.
 */
#include "controls/ResourceIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

#include <array>

namespace {

// The pictures drawn when the desktop theme lacks the icon.
enum class Glyph { First, Prior, Next, Last, Plus, Minus, Pencil, Check, Cross, Refresh, Calendar, Search, Sheet };

// One row of the table. The theme names are tried in array order, so the preferred one goes first;
// the glyph is used when neither yields a picture.
struct IconEntry {
    const char *resource;
    std::array<const char *, 2> themeNames;
    Glyph glyph;
};

// Resource name -> freedesktop icon names (plain, then symbolic) and the drawn stand-in.
constexpr IconEntry kIcons[] = {
    {"Fecha", {"x-office-calendar", "x-office-calendar-symbolic"}, Glyph::Calendar},
    {"dbn_PRIMERO", {"go-first", "go-first-symbolic"}, Glyph::First},
    {"dbn_ANTERIOR", {"go-previous", "go-previous-symbolic"}, Glyph::Prior},
    {"dbn_PROXIMO", {"go-next", "go-next-symbolic"}, Glyph::Next},
    {"dbn_ULTIMO", {"go-last", "go-last-symbolic"}, Glyph::Last},
    {"dbn_INSERTAR", {"list-add", "list-add-symbolic"}, Glyph::Plus},
    {"dbn_BORRAR", {"list-remove", "list-remove-symbolic"}, Glyph::Minus},
    {"dbn_EDITAR", {"document-edit", "document-edit-symbolic"}, Glyph::Pencil},
    {"dbn_APLICAR", {"object-select", "object-select-symbolic"}, Glyph::Check},
    {"dbn_CANCELAR", {"process-stop", "process-stop-symbolic"}, Glyph::Cross},
    {"dbn_REFRESCAR", {"view-refresh", "view-refresh-symbolic"}, Glyph::Refresh},
    {"QBE", {"system-search", "system-search-symbolic"}, Glyph::Search},
    // The lookup button: a magnifier, as "look the value up" (three dots read
    // as "more options").
    {"ZPFIELD", {"edit-find", "edit-find-symbolic"}, Glyph::Search},
    // The master form's buttons and menu items.
    {"copiar", {"edit-copy", "edit-copy-symbolic"}, Glyph::Sheet},
    {"pegar", {"edit-paste", "edit-paste-symbolic"}, Glyph::Sheet},
    {"cortar", {"edit-cut", "edit-cut-symbolic"}, Glyph::Cross},
    {"lista", {"view-list", "view-list-symbolic"}, Glyph::Sheet},
    {"presentacion", {"document-print-preview", "document-print-preview-symbolic"}, Glyph::Search},
    {"confprint", {"document-page-setup", "document-page-setup-symbolic"}, Glyph::Sheet},
    {"printer", {"document-print", "document-print-symbolic"}, Glyph::Sheet},
    {"ayuda", {"help-browser", "help-browser-symbolic"}, Glyph::Sheet},
    {"excel", {"x-office-spreadsheet", "x-office-spreadsheet-symbolic"}, Glyph::Sheet},
    {"TZAccessExport", {"drive-harddisk", "drive-harddisk-symbolic"}, Glyph::Sheet},
    {"correo", {"mail-send", "mail-send-symbolic"}, Glyph::Sheet},
    {"reportes", {"x-office-document", "x-office-document-symbolic"}, Glyph::Sheet},
    {"graficas", {"x-office-presentation", "x-office-presentation-symbolic"}, Glyph::Sheet},
    {"word", {"x-office-document", "x-office-document-symbolic"}, Glyph::Sheet},
    {"sumatoria", {"accessories-calculator", "accessories-calculator-symbolic"}, Glyph::Plus},
    {"calculadora", {"accessories-calculator", "accessories-calculator-symbolic"}, Glyph::Plus},
    {"NOTAS", {"accessories-text-editor", "accessories-text-editor-symbolic"}, Glyph::Pencil},
    {"NOTASB", {"emblem-important", "emblem-important-symbolic"}, Glyph::Pencil},
    {"forma", {"view-dual", "view-dual-symbolic"}, Glyph::Sheet},
    {"filtro", {"edit-find", "edit-find-symbolic"}, Glyph::Search},
    {"fechaFiltro", {"x-office-calendar", "x-office-calendar-symbolic"}, Glyph::Calendar},
    {"EJECFILTRO", {"system-run", "system-run-symbolic"}, Glyph::Search},
    {"FECHA1", {"object-select", "object-select-symbolic"}, Glyph::Check},
    {"zelta", {"applications-office", "applications-office-symbolic"}, Glyph::Sheet},
    {"reglas", {"emblem-system", "emblem-system-symbolic"}, Glyph::Check},
    {"historial", {"document-open-recent", "document-open-recent-symbolic"}, Glyph::Refresh},
};

// Compares without case and returns the first match, so a repeated resource name would hide the
// later row. The pointer refers to the constant table and stays valid for the whole run; it is
// null for an unknown name.
const IconEntry *findEntry(const QString &name)
{
    for (const IconEntry &e : kIcons)
        if (name.compare(QLatin1String(e.resource), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

void ensureThemeFallback()
{
    // The initializer of a local static runs once, at the first request for a known icon. It
    // changes QIcon's settings for the whole application, and a theme change made later is not
    // examined again.
    static const bool done = [] {
        // Platforms without a desktop theme (offscreen, a bare X server) search
        // neither the system's icon folders nor any theme: add the folders and
        // the icon theme the product depends on.
        QStringList paths = QIcon::themeSearchPaths();
        const QStringList system = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                             QStringLiteral("icons"), QStandardPaths::LocateDirectory);
        // The system folders go after the existing paths, so those keep their precedence, and a
        // folder already listed is not added twice.
        for (const QString &dir : system)
            if (!paths.contains(dir))
                paths << dir;
        QIcon::setThemeSearchPaths(paths);
        const QString ours = QStringLiteral("Adwaita");
        // A theme already chosen by the desktop is left alone.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(ours);
        const QString fallback = QIcon::fallbackThemeName();
        // "hicolor" is the common base theme and may lack many of these names, so it is treated
        // like having no fallback. Another fallback theme is respected.
        if (fallback.isEmpty() || fallback == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(ours);
        return true;
    }();
    (void)done;
}

// Adds a closed triangle with a vertical base; it points left when tipX is less than baseX and
// right otherwise. At size 16, Prior has its tip at 4.8 and its base at 11.2, and spans 4 to 12 in
// height.
void triangle(QPainterPath &path, qreal tipX, qreal baseX, qreal cy, qreal half)
{
    path.moveTo(tipX, cy);
    path.lineTo(baseX, cy - half);
    path.lineTo(baseX, cy + half);
    path.closeSubpath();
}

QPixmap drawGlyph(Glyph glyph, int size, const QColor &ink)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates are fractions of the side, so the picture scales with the size. The pen is
    // an eighth of it: 2 pixels at 16 and 6 at 48.
    const qreal s = size;
    const qreal c = s / 2;
    QPen pen(ink, s / 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    // Collects the shapes to be filled after the switch; plain strokes are painted directly in
    // their case.
    QPainterPath path;
    switch (glyph) {
    case Glyph::First:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.25, s * 0.75));
        triangle(path, s * 0.3, s * 0.75, c, s * 0.25);
        break;
    case Glyph::Prior:
        triangle(path, s * 0.3, s * 0.7, c, s * 0.25);
        break;
    case Glyph::Next:
        triangle(path, s * 0.7, s * 0.3, c, s * 0.25);
        break;
    case Glyph::Last:
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.75, s * 0.75));
        triangle(path, s * 0.7, s * 0.25, c, s * 0.25);
        break;
    case Glyph::Plus:
        p.drawLine(QPointF(c, s * 0.2), QPointF(c, s * 0.8));
        p.drawLine(QPointF(s * 0.2, c), QPointF(s * 0.8, c));
        break;
    case Glyph::Minus:
        p.drawLine(QPointF(s * 0.2, c), QPointF(s * 0.8, c));
        break;
    case Glyph::Pencil:
        p.drawLine(QPointF(s * 0.25, s * 0.75), QPointF(s * 0.75, s * 0.25));
        p.drawLine(QPointF(s * 0.2, s * 0.85), QPointF(s * 0.45, s * 0.85));
        break;
    case Glyph::Check:
        path.moveTo(s * 0.2, s * 0.55);
        path.lineTo(s * 0.42, s * 0.75);
        path.lineTo(s * 0.8, s * 0.28);
        p.drawPath(path);
        // Returns before the common fill: filling this open line would close it and turn the check
        // mark into a solid shape.
        return pm;
    case Glyph::Cross:
        p.drawLine(QPointF(s * 0.25, s * 0.25), QPointF(s * 0.75, s * 0.75));
        p.drawLine(QPointF(s * 0.75, s * 0.25), QPointF(s * 0.25, s * 0.75));
        break;
    case Glyph::Refresh:
        // Qt measures these angles in sixteenths of a degree, counterclockwise from three o'clock.
        // The arc runs from 30 to 330 degrees and leaves a gap on the right; the triangle forms
        // the arrowhead at its upper end.
        p.drawArc(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6), 30 * 16, 300 * 16);
        triangle(path, s * 0.86, s * 0.62, s * 0.36, s * 0.12);
        break;
    case Glyph::Calendar:
        p.drawRoundedRect(QRectF(s * 0.15, s * 0.2, s * 0.7, s * 0.65), s * 0.06, s * 0.06);
        p.fillRect(QRectF(s * 0.15, s * 0.2, s * 0.7, s * 0.18), ink);
        // Two rows of three day marks. The columns start at 0.27, 0.45 and 0.63 of the side and
        // the last ends at 0.73, inside the frame's right edge at 0.85.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col)
                p.fillRect(QRectF(s * (0.27 + col * 0.18), s * (0.5 + row * 0.16), s * 0.1, s * 0.08), ink);
        break;
    case Glyph::Search:
        p.drawEllipse(QRectF(s * 0.18, s * 0.18, s * 0.44, s * 0.44));
        // The handle starts on the rim: the circle has its centre at 0.4 and radius 0.22, so its
        // lower right diagonal point is near 0.56.
        p.drawLine(QPointF(s * 0.56, s * 0.56), QPointF(s * 0.82, s * 0.82));
        break;
    case Glyph::Sheet:
        p.drawRect(QRectF(s * 0.25, s * 0.15, s * 0.5, s * 0.7));
        p.drawLine(QPointF(s * 0.35, s * 0.4), QPointF(s * 0.65, s * 0.4));
        p.drawLine(QPointF(s * 0.35, s * 0.6), QPointF(s * 0.65, s * 0.6));
        break;
    }
    // Empty for glyphs made only of strokes. The fill uses the ink without the pen's outline.
    if (!path.isEmpty())
        p.fillPath(path, ink);
    return pm;
}

QIcon drawnIcon(Glyph glyph)
{
    QIcon icon;
    // Several sizes are painted so that common requests need no scaling. The grey set gives the
    // disabled state its own picture instead of leaving it to be derived from the normal one.
    for (int size : {16, 24, 32, 48}) {
        icon.addPixmap(drawGlyph(glyph, size, QColor(0x2e, 0x34, 0x36)), QIcon::Normal);
        icon.addPixmap(drawGlyph(glyph, size, QColor(0xa0, 0xa0, 0xa0)), QIcon::Disabled);
    }
    return icon;
}

} // namespace

QStringList ZeltaIconThemeNames(const QString &resourceName)
{
    QStringList names;
    // An unknown resource name gives an empty list.
    if (const IconEntry *e = findEntry(resourceName))
        for (const char *n : e->themeNames)
            names << QString::fromLatin1(n);
    return names;
}

QStringList ZeltaIconNames()
{
    QStringList names;
    for (const IconEntry &e : kIcons)
        names << QString::fromLatin1(e.resource);
    return names;
}

QIcon ZeltaIcon(const QString &resourceName)
{
    const IconEntry *e = findEntry(resourceName);
    // An unknown name gives a null icon, not a drawn one, so callers can test it with isNull().
    if (!e)
        return QIcon();
    // Must come before the theme queries below; otherwise a platform with no theme set up could
    // miss installed icons and get the drawn ones.
    ensureThemeFallback();
    for (const char *n : e->themeNames) {
        const QString name = QString::fromLatin1(n);
        if (QIcon::hasThemeIcon(name)) {
            QIcon icon = QIcon::fromTheme(name);
            // A theme can list an icon that cannot be loaded, so the name alone is not enough. The
            // icon is accepted if it reports sizes or, failing that, if it renders at 24 by 24;
            // otherwise the next name is tried.
            if (!icon.availableSizes().isEmpty() || !icon.pixmap(24, 24).isNull())
                return icon;
        }
    }
    return drawnIcon(e->glyph);
}
