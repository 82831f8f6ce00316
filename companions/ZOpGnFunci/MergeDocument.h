#pragma once
// A merge of an OpenDocument text: the template's body once per record, each
// placeholder «FIELD» replaced by the record's value of that field.

#include "companions/kit/CompanionTable.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

struct TMergeDefinition {
    QString nombre;
    QString plantilla;        // path of the template (.odt)
    bool todos = false;       // every record, or only the current one
    QStringList campos;       // what the screen offered, for the dialog

    QJsonObject toJson() const;
    static TMergeDefinition fromJson(const QJsonObject &json);
};

namespace MergeDocument {

// "«NOM_SIND»".
QString Marcador(const QString &campo);

// The rows merged: all of them, or the current one (none when there is none).
QList<int> Filas(const TMergeDefinition &def, const TCompanionTable &tabla);

// content.xml with the body of the text repeated for each of `filas`, each
// placeholder of a field of `tabla` replaced by the row's value (written as
// XML text: markup in a value stays text). A placeholder of a field the rows
// lack is left as it is. Exception when the content is not well-formed XML.
QByteArray Contenido(const QByteArray &contentXml, const TCompanionTable &tabla, const QList<int> &filas);

// Writes the merged document `salida` from the template: every part copied,
// content.xml merged, the "mimetype" part first and uncompressed as the
// format asks. Exception naming the file when the template cannot be read
// or the result cannot be written.
void Combinar(const QString &plantilla, const QString &salida, const TCompanionTable &tabla, const QList<int> &filas);

} // namespace MergeDocument
