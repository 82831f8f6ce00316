// libZOprGrafica.so: the graphs of a screen. A graph (bar, line or pie; a
// category field and a value field with its aggregate) is defined over the
// screen's rows, stored in GN_DGRAF under the screen's module code, and
// opened in a window of its own that can save it as a PNG picture.
#include "companions/ZCompanionContract.h"
#include "companions/ZOprGrafica/GraphData.h"
#include "companions/ZOprGrafica/GraphWindow.h"
#include "companions/kit/CompanionFiles.h"
#include "companions/kit/ItemChooser.h"
#include "companions/kit/StoredItems.h"
#include "data/DBClient.h"

#include <QApplication>

namespace {

const QString kTitulo = QStringLiteral("Cubo / Gráficas");

// Call this inside the work given to Proteger, which turns the exception for a null handle into a
// message. The cast is not checked at run time, so conn must point to a TCustomRemoteServer.
TCustomRemoteServer &conexion(ZCompanionObject conn)
{
    if (!conn)
        throw Exception(QStringLiteral("La pantalla no dio su conexión al servidor. Cierre la pantalla y ábrala de nuevo."));
    return *static_cast<TCustomRemoteServer *>(conn);
}

} // namespace

extern "C" {

// Returns its own flag and not the result of Proteger, which is true also when the user cancels
// the dialog and nothing is stored.
ZCOMPANION_EXPORT bool FGenerarGrafica(ZCompanionWindow, ZCompanionObject conn, ZCompanionObject ds,
                                       ZCompanionText mod, ZCompanionText usr)
{
    bool guardada = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        const TCompanionTable tabla = LeerTabla(static_cast<const ZCompanionDataset *>(ds));
        TGraphDefinition def;
        def.campos = tabla.campos;
        def.titulos = tabla.titulos;
        if (!GraphWindow::Editar(QApplication::activeWindow(), def))
            return;
        // The number stays 0, so Guardar adds a row under the next free number.
        TStoredItem item;
        item.nombre = def.titulo;
        item.definicion = def.toJson();
        StoredItems::Guardar(conexion(conn), TStoredKind::Grafica, TextoContrato(mod), TextoContrato(usr), item);
        // Set once the row is stored and before the window opens: if Serie or Mostrar raises, the
        // user sees the message but the caller still gets true.
        guardada = true;
        GraphWindow::Mostrar(def, GraphData::Serie(def, tabla));
    });
    return guardada;
}

// Rewrites a stored graph under its own number. No dataset comes in, so the dialog works on what
// fromJson restores and no chart is opened.
ZCOMPANION_EXPORT bool FEditarGraficaDinamica(ZCompanionWindow, ZCompanionObject conn, ZCompanionText mod)
{
    bool guardada = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        TCustomRemoteServer &c = conexion(conn);
        const QString modulo = TextoContrato(mod);
        const int numero = ItemChooser::Elegir(QApplication::activeWindow(), QStringLiteral("Editar Gráfica"),
                                               StoredItems::Listar(c, TStoredKind::Grafica, modulo));
        TStoredItem item;
        // Zero means nothing was picked, and Leer gives false when the row was removed while the
        // list was open. Both end without a message from here.
        if (numero == 0 || !StoredItems::Leer(c, TStoredKind::Grafica, modulo, numero, item))
            return;
        TGraphDefinition def = TGraphDefinition::fromJson(item.definicion);
        if (!GraphWindow::Editar(QApplication::activeWindow(), def))
            return;
        item.nombre = def.titulo;
        item.definicion = def.toJson();
        // The item still carries the number Leer put in it, so Guardar replaces that row. The
        // empty user leaves ACT_USUA as it was, while ACT_HORA is renewed.
        StoredItems::Guardar(c, TStoredKind::Grafica, modulo, QString(), item);
        guardada = true;
    });
    return guardada;
}

// True only when a row was deleted; cancelling, an item already gone and a raised error all give
// false.
ZCOMPANION_EXPORT bool FEliminarGraficaDinamica(ZCompanionWindow, ZCompanionObject conn, ZCompanionText mod)
{
    bool eliminada = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        TCustomRemoteServer &c = conexion(conn);
        const QString modulo = TextoContrato(mod);
        const int numero = ItemChooser::Elegir(QApplication::activeWindow(), QStringLiteral("Eliminar Gráfica"),
                                               StoredItems::Listar(c, TStoredKind::Grafica, modulo));
        if (numero != 0)
            eliminada = StoredItems::Eliminar(c, TStoredKind::Grafica, modulo, numero);
    });
    return eliminada;
}

ZCOMPANION_EXPORT bool FAbrirGraficaDinamica(ZCompanionWindow, ZCompanionObject conn, int32_t graph,
                                             ZCompanionObject ds, ZCompanionText mod)
{
    bool abierta = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        TStoredItem item;
        // The caller names the graph by number here, so a missing row is raised for Proteger to
        // show instead of ending quietly as in editing.
        if (!StoredItems::Leer(conexion(conn), TStoredKind::Grafica, TextoContrato(mod), graph, item))
            throw Exception(QStringLiteral("La gráfica número %1 ya no está guardada. Elija otra del menú "
                                           "\"Graficas\".")
                                .arg(graph));
        const TGraphDefinition def = TGraphDefinition::fromJson(item.definicion);
        // Only the definition is stored; the series is computed again from the rows passed in ds.
        GraphWindow::Mostrar(def, GraphData::Serie(def, LeerTabla(static_cast<const ZCompanionDataset *>(ds))));
        abierta = true;
    });
    return abierta;
}

} // extern "C"
