/*
 * Merges an OpenDocument text with the rows of a table. Combinar reads every part of the
 * template's zip into memory, passes content.xml through Contenido and writes all the parts to a
 * new zip. Contenido copies the XML event by event, holds back what lies inside office:text and
 * replays it once for each row, with the placeholders replaced on the way. Filas turns the
 * definition's choice into the row indexes that both expect.
 */
#include "companions/ZOpGnFunci/MergeDocument.h"

#include "platform/Exceptions.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QFileInfo>
#include <algorithm>
#include <zlib.h>
#include <QJsonArray>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <vector>

QJsonObject TMergeDefinition::toJson() const
{
    return QJsonObject{{QStringLiteral("nombre"), nombre},
                       {QStringLiteral("plantilla"), plantilla},
                       {QStringLiteral("todos"), todos},
                       {QStringLiteral("campos"), QJsonArray::fromStringList(campos)}};
}

TMergeDefinition TMergeDefinition::fromJson(const QJsonObject &json)
{
    TMergeDefinition d;
    d.nombre = json.value(QStringLiteral("nombre")).toString();
    d.plantilla = json.value(QStringLiteral("plantilla")).toString();
    d.todos = json.value(QStringLiteral("todos")).toBool();
    d.campos = json.value(QStringLiteral("campos")).toVariant().toStringList();
    return d;
}

namespace MergeDocument {
namespace {

// A copy of one reader event that owns its texts. The reader's own views last only until the next
// readNext, while the body has to be replayed after the reader has moved past it.
struct TToken {
    QXmlStreamReader::TokenType tipo;
    QString nombre;
    QXmlStreamAttributes atributos;
    QString texto;
};

// writeEndElement closes whatever element the writer opened last and ignores t.nombre, so start
// and end events must be passed in matching order. Kinds without a case, such as a DTD, write
// nothing.
void escribir(QXmlStreamWriter &w, const TToken &t)
{
    switch (t.tipo) {
    case QXmlStreamReader::StartElement:
        w.writeStartElement(t.nombre);
        for (const QXmlStreamAttribute &a : t.atributos)
            w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        w.writeEndElement();
        break;
    case QXmlStreamReader::Characters:
        w.writeCharacters(t.texto);
        break;
    case QXmlStreamReader::Comment:
        w.writeComment(t.texto);
        break;
    default:
        break;
    }
}

// fila must be a valid index into tabla.filas. With NOM holding "Ana", "Sr. «nom»" becomes "Sr.
// Ana", as case is ignored. A placeholder is looked for within one run of characters, so one
// divided between two text spans stays as it is.
QString reemplazar(QString texto, const TCompanionTable &tabla, int fila)
{
    // Most runs have no placeholder, and this skips the pass over all the columns.
    if (!texto.contains(QChar(0x00AB)))
        return texto;
    for (int c = 0; c < tabla.campos.size(); ++c)
        texto.replace(Marcador(tabla.campos[c]), tabla.filas[fila].value(c), Qt::CaseInsensitive);
    return texto;
}

} // namespace

// The opening mark is the same character that reemplazar uses for its quick test; the two must
// change together.
QString Marcador(const QString &campo)
{
    return QChar(0x00AB) + campo + QChar(0x00BB);
}

QList<int> Filas(const TMergeDefinition &def, const TCompanionTable &tabla)
{
    QList<int> filas;
    if (def.todos) {
        for (int r = 0; r < tabla.filas.size(); ++r)
            filas << r;
    } else if (tabla.actual >= 0) {
        filas << tabla.actual;
    }
    return filas;
}

// Works in one pass with two modes: outside office:text events are written at once, inside it they
// are collected until its closing tag arrives.
QByteArray Contenido(const QByteArray &contentXml, const TCompanionTable &tabla, const QList<int> &filas)
{
    QXmlStreamReader r(contentXml);
    // With namespaces off, names keep their prefix, which the comparison with "office:text" needs,
    // and the xmlns declarations arrive as plain attributes and are copied like the others.
    r.setNamespaceProcessing(false);
    QByteArray salida;
    QXmlStreamWriter w(&salida);
    // The body of the text, kept to be written once per record.
    std::vector<TToken> cuerpo;
    int profundidad = -1;   // depth inside office:text; -1 outside
    while (!r.atEnd()) {
        const QXmlStreamReader::TokenType tipo = r.readNext();
        if (tipo == QXmlStreamReader::StartDocument) {
            // The version is empty when the file has no XML declaration.
            w.writeStartDocument(r.documentVersion().toString().isEmpty() ? QStringLiteral("1.0")
                                                                          : r.documentVersion().toString());
            continue;
        }
        // Invalid is how the reader signals an error; it is reported after the loop.
        if (tipo == QXmlStreamReader::EndDocument || tipo == QXmlStreamReader::Invalid)
            break;
        TToken t{tipo, r.qualifiedName().toString(), r.attributes(), r.text().toString()};
        if (profundidad >= 0) {
            if (tipo == QXmlStreamReader::StartElement)
                ++profundidad;
            // The old value is compared and then lowered. For a body with one paragraph the depth
            // goes 0, 1 at its start, back to 0 at its end (1 is compared, no match), and the next
            // end tag finds 0: that one closes office:text and leaves -1.
            if (tipo == QXmlStreamReader::EndElement && profundidad-- == 0) {
                // Two rows and a body of one paragraph give two paragraphs inside a single
                // office:text. With no rows the body comes out empty.
                for (int fila : filas)
                    for (const TToken &c : cuerpo) {
                        // Only running text is searched; placeholders in attributes or comments
                        // are not replaced. The writer escapes the value, so "<" in a field
                        // remains text.
                        if (c.tipo == QXmlStreamReader::Characters) {
                            TToken cambiado = c;
                            cambiado.texto = reemplazar(c.texto, tabla, fila);
                            escribir(w, cambiado);
                        } else {
                            escribir(w, c);
                        }
                    }
                escribir(w, t);
                cuerpo.clear();
                continue;
            }
            cuerpo.push_back(std::move(t));
            continue;
        }
        // The opening office:text is written before the depth becomes 0, so it stays out of the
        // repeated body.
        escribir(w, t);
        if (tipo == QXmlStreamReader::StartElement && t.nombre == QStringLiteral("office:text"))
            profundidad = 0;
    }
    // An error may come after part of the output was produced; throwing here discards that part.
    if (r.hasError())
        throw Exception(QStringLiteral("El contenido de la plantilla está dañado (%1, línea %2). Ábrala y guárdela "
                                       "de nuevo con el procesador de textos.")
                            .arg(r.errorString())
                            .arg(r.lineNumber()));
    w.writeEndDocument();
    return salida;
}

// The output is opened only after the template has been read and merged, so a template that fails
// creates no file.
void Combinar(const QString &plantilla, const QString &salida, const TCompanionTable &tabla, const QList<int> &filas)
{
    QuaZip entrada(plantilla);
    if (!QFileInfo(plantilla).isFile() || !entrada.open(QuaZip::mdUnzip))
        throw Exception(QStringLiteral("No se pudo leer la plantilla %1. Revise que exista y sea un documento .odt.")
                            .arg(plantilla));
    struct TParte {
        QString nombre;
        QByteArray datos;
    };
    QList<TParte> partes;
    for (bool hay = entrada.goToFirstFile(); hay; hay = entrada.goToNextFile()) {
        QuaZipFile f(&entrada);
        if (!f.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("No se pudo leer la plantilla %1.").arg(plantilla));
        partes.append({entrada.getCurrentFileName(), f.readAll()});
    }
    entrada.close();
    bool conContenido = false;
    for (TParte &p : partes)
        if (p.nombre == QStringLiteral("content.xml")) {
            p.datos = Contenido(p.datos, tabla, filas);
            conContenido = true;
        }
    if (!conContenido)
        throw Exception(QStringLiteral("La plantilla %1 no es un documento de texto OpenDocument (.odt).").arg(plantilla));
    // Moves "mimetype" to the front and keeps the others in order: content.xml, mimetype,
    // styles.xml becomes mimetype, content.xml, styles.xml.
    std::stable_partition(partes.begin(), partes.end(),
                          [](const TParte &p) { return p.nombre == QStringLiteral("mimetype"); });

    QuaZip zip(salida);
    if (!zip.open(QuaZip::mdCreate))
        throw EOutOfResources(QStringLiteral("No se pudo escribir el documento %1.").arg(salida));
    for (const TParte &p : partes) {
        QuaZipFile f(&zip);
        const bool guardado = p.nombre == QStringLiteral("mimetype");
        // Method 0 stores the part without compression; the remaining parts are deflated. A short
        // write counts as a failure too.
        if (!f.open(QIODevice::WriteOnly, QuaZipNewInfo(p.nombre), nullptr, 0, guardado ? 0 : Z_DEFLATED,
                    guardado ? 0 : Z_DEFAULT_COMPRESSION) ||
            f.write(p.datos) != p.datos.size())
            throw EOutOfResources(QStringLiteral("No se pudo escribir el documento %1.").arg(salida));
        // The zip takes one open part at a time, so each is closed before the next begins.
        f.close();
    }
    // Closing writes the zip's central directory, which can fail as well, so the error is read
    // afterwards.
    zip.close();
    if (zip.getZipError() != 0)
        throw EOutOfResources(QStringLiteral("No se pudo escribir el documento %1.").arg(salida));
}

} // namespace MergeDocument
