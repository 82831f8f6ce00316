#pragma once
// Which fields of a dataset the export field chooser offers, and how items
// move between its two lists (a visible text and a field name move together).

#include "data/DB.h"

#include <QList>
#include <QStringList>

enum class TDestinoExportacion { Excel, Access };

// What the choice depends on, read off a field.
struct TCampoOfrecido {
    QString Nombre;
    TFieldType Tipo = TFieldType::ftString;
    TFieldKind Clase = fkData;
    bool Visible = true;
};

// A visible field is offered unless it is an audit column (ACT_USUA, ACT_HORA,
// ACT_ESTA, any case) and the user is of type "C" or "D", or it is a memo or a
// binary large field; the desktop database takes stored data fields only.
bool CampoElegible(const TCampoOfrecido &campo, const QString &tipoUsuario, TDestinoExportacion destino);

// Texts and codes of a list, in the same order.
struct TListaExportable {
    QStringList Textos;
    QStringList Codigos;
};

// Moves the items at `seleccion` (in list order, whatever order they are
// given in) to the end of `destino`, removing them from `origen`.
void MoverSeleccionados(TListaExportable &origen, TListaExportable &destino, QList<int> seleccion);
void MoverTodos(TListaExportable &origen, TListaExportable &destino);
