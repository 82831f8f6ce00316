// libZOpDReport.so: the dynamic reports of a screen. A report is defined over
// the screen's query (title, columns and their order, grouping, totals),
// stored in GN_DREPO under the screen's module code, and run over the rows
// the screen shows: a PDF under the data root, opened with the desktop's
// application for it.
#include "companions/ZCompanionContract.h"
#include "companions/ZOpDReport/ReportEditor.h"
#include "companions/ZOpDReport/ReportLayout.h"
#include "companions/kit/CompanionFiles.h"
#include "companions/kit/ItemChooser.h"
#include "companions/kit/StoredItems.h"
#include "data/DBClient.h"

#include <QApplication>
#include <QMessageBox>

namespace {

const QString kTitulo = QStringLiteral("Reportes Dinámicos");

// Null when no window of the application is active; the dialogs then open without a parent.
QWidget *ventana()
{
    return QApplication::activeWindow();
}

// The cast does no check at run time, so conn must come from a TCustomRemoteServer pointer; only
// null is detected. Each caller uses it inside the function handed to Proteger, which is where the
// exception is thrown.
TCustomRemoteServer &conexion(ZCompanionObject conn)
{
    if (!conn)
        throw Exception(QStringLiteral("La pantalla no dio su conexión al servidor. Cierre la pantalla y ábrala de nuevo."));
    return *static_cast<TCustomRemoteServer *>(conn);
}

} // namespace

extern "C" {

// Reads the field names and titles from the screen's rows, lets the user define the report over
// them and stores it together with the screen's query.
ZCOMPANION_EXPORT void CrearReporteDinamico(ZCompanionWindow, ZCompanionObject, ZCompanionObject conn, int16_t,
                                            ZCompanionText mod, ZCompanionText usr, ZCompanionText, ZCompanionText,
                                            ZCompanionText, bool, ZCompanionObject ds, ZCompanionText sql,
                                            bool *changed)
{
    // Cleared before anything can fail, so a cancelled dialog or an exception leaves it false. The
    // caller may pass null.
    if (changed)
        *changed = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        const TCompanionTable tabla = LeerTabla(static_cast<const ZCompanionDataset *>(ds));
        TReportDefinition def;
        // These lists are stored with the definition because EditarReporteDinamico receives no
        // rows and has to offer the same fields from what was saved.
        def.campos = tabla.campos;
        def.titulos = tabla.titulos;
        // This leaves only the lambda; nothing has been stored yet and changed stays false.
        if (!ReportEditor::Editar(ventana(), def))
            return;
        TStoredItem item;
        // The title doubles as the name of the stored item, and EditarReporteDinamico keeps the
        // two equal.
        item.nombre = def.titulo;
        item.sql = TextoContrato(sql);
        item.definicion = def.toJson();
        StoredItems::Guardar(conexion(conn), TStoredKind::Reporte, TextoContrato(mod), TextoContrato(usr), item);
        // Set only after Guardar has returned, so an exception while storing does not report a
        // change.
        if (changed)
            *changed = true;
    });
}

// Lists the reports of the module, asks for one and deletes it. The same module text serves for
// the list and for the deletion, so the number chosen refers to the right set.
ZCOMPANION_EXPORT void EliminarReporteDinamico(ZCompanionWindow, ZCompanionObject, ZCompanionObject conn, int16_t,
                                               ZCompanionText mod, ZCompanionText, ZCompanionText, ZCompanionText,
                                               ZCompanionText, bool *changed)
{
    if (changed)
        *changed = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        TCustomRemoteServer &c = conexion(conn);
        const QString modulo = TextoContrato(mod);
        const QList<TStoredItem> items = StoredItems::Listar(c, TStoredKind::Reporte, modulo);
        const int numero = ItemChooser::Elegir(ventana(), QStringLiteral("Eliminar Reporte Dinámico"), items);
        // Zero means that nothing was chosen.
        if (numero == 0)
            return;
        // Eliminar has to stand first in the condition: with changed tested before it, a caller
        // passing null would get no deletion at all.
        if (StoredItems::Eliminar(c, TStoredKind::Reporte, modulo, numero) && changed)
            *changed = true;
    });
}

// Works from the stored definition alone, since it is given neither rows nor a query; the choices
// in the dialog come from the campos and titulos saved at creation.
ZCOMPANION_EXPORT void EditarReporteDinamico(ZCompanionWindow, ZCompanionObject, ZCompanionObject conn, int16_t,
                                             ZCompanionText mod, ZCompanionText usr, ZCompanionText, ZCompanionText,
                                             ZCompanionText)
{
    CompanionFiles::Proteger(kTitulo, [&] {
        TCustomRemoteServer &c = conexion(conn);
        const QString modulo = TextoContrato(mod);
        const int numero = ItemChooser::Elegir(ventana(), QStringLiteral("Editar Reporte Dinámico"),
                                               StoredItems::Listar(c, TStoredKind::Reporte, modulo));
        TStoredItem item;
        // The order of the tests keeps Leer from being called with number 0. When Leer gives false
        // the edit ends without a message, before item is used.
        if (numero == 0 || !StoredItems::Leer(c, TStoredKind::Reporte, modulo, numero, item))
            return;
        TReportDefinition def = TReportDefinition::fromJson(item.definicion);
        if (!ReportEditor::Editar(ventana(), def))
            return;
        // Only the name and the definition are replaced. The rest of item goes back to Guardar as
        // Leer left it, so this must be the same object and not a new one.
        item.nombre = def.titulo;
        item.definicion = def.toJson();
        StoredItems::Guardar(c, TStoredKind::Reporte, modulo, TextoContrato(usr), item);
    });
}

// Joins a stored definition with the rows the screen has now, so the two may have drifted apart: a
// chosen column that is no longer there is dropped by Html.
ZCOMPANION_EXPORT void AbrirReporteDinamico(ZCompanionWindow, ZCompanionObject, ZCompanionObject conn, int16_t,
                                            ZCompanionText mod, ZCompanionText, ZCompanionText, ZCompanionText,
                                            int32_t report, ZCompanionObject ds, ZCompanionText)
{
    CompanionFiles::Proteger(kTitulo, [&] {
        TStoredItem item;
        // Here a report that cannot be read is an error with a message, unlike in the edit,
        // because the caller asked for this number directly.
        if (!StoredItems::Leer(conexion(conn), TStoredKind::Reporte, TextoContrato(mod), report, item))
            throw Exception(QStringLiteral("El reporte número %1 ya no está guardado. Elija otro del menú "
                                           "\"Reportes\".")
                                .arg(report));
        TReportDefinition def = TReportDefinition::fromJson(item.definicion);
        const TCompanionTable tabla = LeerTabla(static_cast<const ZCompanionDataset *>(ds));
        // A report stored without a layout shows every field under its name.
        if (def.titulo.isEmpty())
            def.titulo = item.nombre;
        if (def.columnas.isEmpty())
            def.columnas = tabla.campos;
        // The title also names the file, so the fallback to the item's name has to be done before
        // this.
        const QString archivo = CompanionFiles::NuevoArchivo(QStringLiteral("Reportes"), def.titulo, QStringLiteral("pdf"));
        // Throws when the file was not written, so Abrir is not reached with a missing or empty
        // PDF.
        ReportLayout::EscribirPdf(def, tabla, archivo);
        CompanionFiles::Abrir(archivo);
    });
}

} // extern "C"
