// libZOpGnFunci.so: the merges of a screen. A merge names a template (an
// OpenDocument text with placeholders «FIELD» for the screen's fields) and
// whether it takes the current record or all of them; it is stored in
// GN_CWORD under the screen's module code. Opening it writes the merged
// document under the data root and opens it with the desktop's application.
#include "companions/ZCompanionContract.h"
#include "companions/ZOpGnFunci/MergeDocument.h"
#include "companions/ZOpGnFunci/MergeEditor.h"
#include "companions/kit/CompanionFiles.h"
#include "companions/kit/ItemChooser.h"
#include "companions/kit/StoredItems.h"
#include "data/DBClient.h"

#include <QApplication>

namespace {

const QString kTitulo = QStringLiteral("Combinación con Word");

// Null is the only bad handle that can be noticed, because the cast is unchecked; conn must have
// been made from a TCustomRemoteServer pointer. The exception is thrown inside the function given
// to Proteger, as the calls are made there.
TCustomRemoteServer &conexion(ZCompanionObject conn)
{
    if (!conn)
        throw Exception(QStringLiteral("La pantalla no dio su conexión al servidor. Cierre la pantalla y ábrala de nuevo."));
    return *static_cast<TCustomRemoteServer *>(conn);
}

} // namespace

extern "C" {

// Takes only the field names from the screen's rows; the rows themselves are read again when the
// merge is opened. The dialog supplies the name, the template and the scope.
ZCOMPANION_EXPORT void CrearCombinacionWord(ZCompanionWindow, ZCompanionObject conn, int16_t, ZCompanionText mod,
                                            ZCompanionText usr, ZCompanionText, ZCompanionText, ZCompanionText,
                                            ZCompanionObject, bool, ZCompanionObject ds, bool *changed)
{
    // Starts as false so that each early way out, by cancel or by exception, reports no change.
    // The pointer is optional.
    if (changed)
        *changed = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        TMergeDefinition def;
        // Saved with the merge so that EditarCombinacionWord, which gets no rows, can still show
        // the placeholders.
        def.campos = LeerTabla(static_cast<const ZCompanionDataset *>(ds)).campos;
        if (!MergeEditor::Editar(QApplication::activeWindow(), def))
            return;
        TStoredItem item;
        item.nombre = def.nombre;
        item.definicion = def.toJson();
        StoredItems::Guardar(conexion(conn), TStoredKind::Combinacion, TextoContrato(mod), TextoContrato(usr), item);
        // Comes after Guardar, so true means that storing ended without an exception.
        if (changed)
            *changed = true;
    });
}

// Offers the merges of this module and deletes the chosen one; changed becomes true only when
// Eliminar confirms it.
ZCOMPANION_EXPORT void EliminarCombinacionWord(ZCompanionWindow, ZCompanionObject conn, int16_t, ZCompanionText mod,
                                               ZCompanionText, ZCompanionText, ZCompanionText, ZCompanionText,
                                               ZCompanionObject, bool *changed)
{
    if (changed)
        *changed = false;
    CompanionFiles::Proteger(kTitulo, [&] {
        TCustomRemoteServer &c = conexion(conn);
        const QString modulo = TextoContrato(mod);
        const int numero = ItemChooser::Elegir(QApplication::activeWindow(), QStringLiteral("Eliminar Combinación"),
                                               StoredItems::Listar(c, TStoredKind::Combinacion, modulo));
        // The three conditions depend on their order: number 0, nothing chosen, must stop before
        // Eliminar, and the test of changed comes last so that a null pointer does not prevent the
        // deletion.
        if (numero != 0 && StoredItems::Eliminar(c, TStoredKind::Combinacion, modulo, numero) && changed)
            *changed = true;
    });
}

// Reads the merge, edits it and stores it again through the same item, so whatever is not
// overwritten returns as it was read. There is no output that tells the caller of a change.
ZCOMPANION_EXPORT void EditarCombinacionWord(ZCompanionWindow, ZCompanionObject conn, int16_t, ZCompanionText mod,
                                             ZCompanionText usr, ZCompanionText, ZCompanionText, ZCompanionText,
                                             ZCompanionObject)
{
    CompanionFiles::Proteger(kTitulo, [&] {
        TCustomRemoteServer &c = conexion(conn);
        const QString modulo = TextoContrato(mod);
        const int numero = ItemChooser::Elegir(QApplication::activeWindow(), QStringLiteral("Editar Combinación"),
                                               StoredItems::Listar(c, TStoredKind::Combinacion, modulo));
        TStoredItem item;
        // Both a cancelled choice and an item that Leer does not find end here without a message.
        if (numero == 0 || !StoredItems::Leer(c, TStoredKind::Combinacion, modulo, numero, item))
            return;
        TMergeDefinition def = TMergeDefinition::fromJson(item.definicion);
        // A definition without a name takes the item's, so the dialog does not open with an empty
        // field that it would then refuse.
        if (def.nombre.isEmpty())
            def.nombre = item.nombre;
        if (!MergeEditor::Editar(QApplication::activeWindow(), def))
            return;
        item.nombre = def.nombre;
        item.definicion = def.toJson();
        StoredItems::Guardar(c, TStoredKind::Combinacion, modulo, TextoContrato(usr), item);
    });
}

// The definition says which template and which scope, and the screen gives the rows. Each
// condition is checked before the output name is requested, so a failure up to that point writes
// no document.
ZCOMPANION_EXPORT void AbrirCombinacionWord(ZCompanionWindow, ZCompanionObject conn, int16_t, ZCompanionText mod,
                                            ZCompanionText, ZCompanionText, ZCompanionText, int32_t merge,
                                            ZCompanionObject, ZCompanionObject ds)
{
    CompanionFiles::Proteger(kTitulo, [&] {
        TStoredItem item;
        if (!StoredItems::Leer(conexion(conn), TStoredKind::Combinacion, TextoContrato(mod), merge, item))
            throw Exception(QStringLiteral("La combinación número %1 ya no está guardada. Elija otra del menú "
                                           "\"Combinacion con Word\".")
                                .arg(merge));
        const TMergeDefinition def = TMergeDefinition::fromJson(item.definicion);
        // An empty path would fail in Combinar as well, but with a message that names no file;
        // this one names the merge and the field to fill in.
        if (def.plantilla.isEmpty())
            throw Exception(QStringLiteral("La combinación \"%1\" no tiene plantilla. Edítela y elija su "
                                           "\"Plantilla\".")
                                .arg(item.nombre));
        const TCompanionTable tabla = LeerTabla(static_cast<const ZCompanionDataset *>(ds));
        const QList<int> filas = MergeDocument::Filas(def, tabla);
        // Happens with an empty table when all records are asked for, or with no current record
        // otherwise. Without this stop the merged document would have an empty body.
        if (filas.isEmpty())
            throw Exception(QStringLiteral("No hay registros que combinar. Consulte primero los registros."));
        // The file is named after the stored item, not after def.nombre, which may be empty in the
        // definition.
        const QString salida = CompanionFiles::NuevoArchivo(QStringLiteral("Combinaciones"), item.nombre, QStringLiteral("odt"));
        // Throws on failure, so only a document that was completely written gets opened.
        MergeDocument::Combinar(def.plantilla, salida, tabla, filas);
        CompanionFiles::Abrir(salida);
    });
}

} // extern "C"
