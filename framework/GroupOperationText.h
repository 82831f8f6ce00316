#pragma once
// The group operations' rules that turn values into text, apart from the
// widgets: the delete statement over the screen's query, the check of a query
// over several tables, the table a group statement changes (for its log row),
// the master form's fixed messages and the report of a record-by-record run.

#include <QString>
#include <QStringList>

namespace GroupOperationText {

// The fixed texts of the group operations.
QString SinPermisoBorrado();          // "Usuario No Tiene Permiso De Borrado"
QString SinPermisoActualizacion();    // "Usuario No Tiene Permiso De Actualización en Grupo"
QString PreguntaBorradoRegistros();   // "Realmente Desea Borrar Toda La Selección ?"
QString PreguntaBorradoGeneral();     // "Realmente Desea Borrar Toda La Selección?"
QString PreguntaActualizacion();      // "Realmente Desea Actualizar Toda La Selección?"
QString UnaSolaTabla();               // "La consulta principal debe ser de una única tabla."
QString ErrorBorrado(const QString &serverText);
QString ErrorActualizacion(const QString &serverText);
// The whole-query update's failure: the server's text and the error's own.
QString ActualizacionNoPosible(const QString &serverText, const QString &errorText);

// Whether the query's FROM part (between FROM and WHERE) lists several tables.
bool VariasTablas(const QString &commandText);

// The delete statement for the query, as two lines: " DELETE " and the table
// followed by a blank and the query's condition (its final ORDER BY left out,
// the qualification of its columns by the table's alias removed, quoted texts
// as the query writes them). Only " DELETE " when the dataset is not the
// suite's own client dataset. Throws Exception(UnaSolaTabla()) for a query
// over several tables or with a JOIN.
QStringList SqlBorrado(const QString &commandText, bool suiteDataSet = true);

// The table a group statement changes: the first word after UPDATE, or after
// DELETE (and an optional FROM), upper case; empty when there is none.
QString TablaDeSentencia(const QString &statement);

// What a record-by-record run did, for its closing report.
struct TResultado {
    bool borrado = false;       // a delete (else an update)
    int total = 0;              // records of the selection
    int hechos = 0;             // records deleted or updated
    bool detenido = false;      // the user refused one record
    int fallido = 0;            // position (1-based) of the record that failed; 0 none
    QString registro;           // that record, as DescripcionRegistro() names it
    QString mensaje;            // why it failed
};
QString Informe(const TResultado &r);
// A record named by its fields: "Código = 903, Nombre = Unión".
QString DescripcionRegistro(const QList<QPair<QString, QString>> &campos);

} // namespace GroupOperationText
