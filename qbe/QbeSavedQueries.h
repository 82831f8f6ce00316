#pragma once
// The saved queries of one screen: the conditions of the criteria grid and the
// ordering list, one small settings file per query ("<name>.zqb") in the
// screen's folder under the data root ("c:\Zelta\Consultas\<owner class>").
//
// File layout:
//   [SQL]     <field name of a criteria row>=<its condition>
//   [ORDER]   0=<first ordering entry>, 1=..., in list order
//
// The class keeps the list the dialog shows (query names, sorted by name when
// the folder is read) and the count FConsultas. It has no widgets: the dialog
// maps its list view and grid onto it.

#include "qbe/QbeTypes.h"

#include <QString>
#include <QStringList>

namespace qbe {

class QbeSavedQueries {
public:
    // `folder` is a local folder path; see FolderFor for a screen's folder.
    explicit QbeSavedQueries(QString folder);

    // The folder of a screen's history, named by the class of the form that
    // owns the dialog.
    static QString FolderFor(const QString &ownerClassName);
    // "SQL" and the number with at least three digits: SQL001, SQL002 ...
    static QString QueryName(int number);

    const QString &folder() const { return m_folder; }
    QString fileOf(const QString &name) const;

    // Fills the list from the folder's "*.zqb" files, sorted by name. A missing
    // folder leaves the list empty and FConsultas at 0.
    void SetupConsultas();
    const QStringList &names() const { return m_names; }
    int FConsultas() const { return m_consultas; }

    // "Nueva Consulta": FConsultas grows by one; the folder is made; the query
    // is named from the count (the next free number when a file of that name
    // is left from a deleted query, so an existing query is never overwritten);
    // the file is created (empty when there is nothing to write) and both
    // sections are written. Returns the new name, appended to the list.
    QString NuevaConsulta(const QList<QbeCriteriaRow> &rows, const QStringList &ordering);

    // Writes section SQL: one key per row whose condition is not empty (a date
    // prompt counts as a condition). Other keys of the file stay.
    void GuardarExpresion(const QString &pStFileName, const QList<QbeCriteriaRow> &rows);
    // Writes section ORDER: key "0", "1", ... per ordering entry.
    void GuardarOrdenamiento(const QString &pStFileName, const QStringList &ordering);

    // Loads a query into the rows (by field name; a row the file has no key
    // for gets an empty condition) and returns its ordering entries in file
    // order. A date row whose stored value is a date prompt of another format
    // than `dateFormat` gets `dateFormat`, in the file too.
    QStringList VisualizaConsulta(const QString &pStFileName, QList<QbeCriteriaRow> &rows,
                                  const QString &dateFormat, QChar dateSeparator);

    // Deletes the query's file; on success the name leaves the list and
    // FConsultas goes down by one. Returns whether the file was deleted.
    bool BorraConsulta(const QString &pStFileName);

    // Renames a query to `newName` trimmed. Raises Exception when the new name
    // is empty, is not a plain file name (a path separator, "..", a NUL), or
    // the file cannot be renamed (for example, the name is taken).
    void Renombrar(const QString &oldName, const QString &newName);

    // "Anterior" (step -1) / "Siguiente" (step +1) from the focused position
    // (-1: none): the position to focus and load, or -1 when nothing happens.
    int Destino(int focused, int step) const;

private:
    QString m_folder;
    QStringList m_names;
    int m_consultas = 0;
};

} // namespace qbe
