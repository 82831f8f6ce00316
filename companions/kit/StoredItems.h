#pragma once
// The items users store for a screen (dynamic reports, graphs, merges), one
// table per kind keyed by the screen's module code and a number: their names,
// their query and their definition (a JSON document), read and written
// through the screen's connection.

#include <QJsonObject>
#include <QList>
#include <QString>

class TCustomRemoteServer;

enum class TStoredKind { Reporte, Grafica, Combinacion };

struct TStoredItem {
    int numero = 0;
    QString nombre;
    QString sql;
    QJsonObject definicion;
};

namespace StoredItems {

// "GN_DREPO", "GN_DGRAF", "GN_CWORD".
QString Tabla(TStoredKind kind);
// The column of the kind: Columna(Reporte, "RMT") is "RMT_DREP".
QString Columna(TStoredKind kind, const char *prefijo);

// The screen's items in number order (no definitions read).
QList<TStoredItem> Listar(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo);
// One item; false when it is not stored.
bool Leer(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, int numero, TStoredItem &item);
// Stores the item: a number 0 takes the next free one (written back to
// `item`); an existing number is replaced. `usuario` stamps the row (empty: the
// stamp it had stays).
void Guardar(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, const QString &usuario,
             TStoredItem &item);
// Removes an item; false when it was not stored.
bool Eliminar(TCustomRemoteServer &conn, TStoredKind kind, const QString &modulo, int numero);

} // namespace StoredItems
