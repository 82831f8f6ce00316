/*
 * Turns the notes a statement returns into a PDF in three steps: Leer runs the queries, Html
 * renders the result as markup, and EscribirPdf lays that markup out on pages. The steps share
 * TPagina, which carries the request, the field definitions and the rows, so rendering needs no
 * connection. Cells are found by column name through texto, which must get the field list that
 * came with the row. Text from rows and from the request goes through esc on its way into the
 * markup, so the helpers that build it expect plain text, not HTML.
 */
#include "companions/ZOpNota/NotePrint.h"

#include "data/DB.h"
#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>

namespace NotePrint {
namespace {

// Finds the column by name, ignoring case, and stops at the shorter of the field list and the row.
// A missing column and a null value both give an empty string, so callers cannot tell them apart.
// A floating-point 1020304050.0 prints as "1020304050", while 2.5 takes the general conversion;
// the 1e15 limit stays where a double still holds whole numbers exactly.
QString texto(const std::vector<FieldDef> &campos, const Row &r, const char *name)
{
    const QString nombre = QLatin1String(name);
    for (std::size_t i = 0; i < campos.size() && i < r.size(); ++i) {
        if (campos[i].name.compare(nombre, Qt::CaseInsensitive) != 0)
            continue;
        const Variant &v = r[i];
        if (v.isNull())
            return QString();
        if (v.type() == Variant::Type::DateTime)
            return DateTimeToStr(v.toDateTime());
        // An identification number kept as floating point has no decimals.
        if (v.type() == Variant::Type::Double && std::floor(v.toDouble()) == v.toDouble()
            && std::fabs(v.toDouble()) < 1e15)
            return QString::number(qint64(v.toDouble()));
        return v.toString().trimmed();
    }
    return QString();
}

QString texto(const DataPacket &p, const Row &r, const char *name)
{
    return texto(p.fields, r, name);
}

// Escaping comes first; the other way round, the inserted <br> would be escaped too and show as
// text. "a<b", a line break and "c" become "a&lt;b<br>c".
QString esc(const QString &t)
{
    return t.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

const QString kEstiloTabla = QStringLiteral("border-collapse: collapse; margin-top: 4px; margin-bottom: 6px;");
const QString kEstiloCelda = QStringLiteral("border: 1px solid #999999; padding: 3px;");

// A row of label and value in the block of a note's fields.
QString filaCampo(const QString &etiqueta, const QString &valor)
{
    // Both values go in through one arg call, so a "%1" or "%2" inside a label or value is printed
    // and not replaced in turn.
    return QStringLiteral("<tr><td style=\"padding: 2px 12px 2px 0;\"><b>%1:</b></td><td style=\"padding: 2px 0;\">%2</td></tr>")
        .arg(esc(etiqueta), esc(valor));
}

// A table with a heading row, or a line that says there is nothing.
QString tabla(const QStringList &titulos, const QList<QStringList> &filas, const QString &vacia)
{
    // With no rows the headings are dropped as well, and the sentence stands alone.
    if (filas.isEmpty())
        return QStringLiteral("<p><i>%1</i></p>").arg(esc(vacia));
    // The "%" of "100%" is no place marker, because no digit follows it; arg replaces just the
    // "%1" of the style.
    QString h = QStringLiteral("<table width=\"100%\" cellspacing=\"0\" style=\"%1\"><tr>").arg(kEstiloTabla);
    for (const QString &t : titulos)
        h += QStringLiteral("<th align=\"left\" style=\"%1 background-color: #e6e6e6;\">%2</th>").arg(kEstiloCelda, esc(t));
    h += QStringLiteral("</tr>");
    for (const QStringList &f : filas) {
        h += QStringLiteral("<tr>");
        for (const QString &c : f)
            h += QStringLiteral("<td style=\"%1\">%2</td>").arg(kEstiloCelda, esc(c));
        h += QStringLiteral("</tr>");
    }
    return h + QStringLiteral("</table>");
}

QString subtitulo(const QString &t)
{
    return QStringLiteral("<h3 style=\"margin-top: 10px; margin-bottom: 2px;\">%1</h3>").arg(esc(t));
}

// The left join keeps a contact whose employee record is missing: its code is still listed, with
// an empty name.
const QString kContactos = QStringLiteral(
    " SELECT C.COD_EMPL, E.APE_EMPL, E.NOM_EMPL FROM GN_CONOT C LEFT JOIN BI_EMPLE E "
    " ON E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL "
    " WHERE C.FOR_NOTA = :P_FOR_NOTA AND C.RMT_NOTA = :P_RMT_NOTA ORDER BY C.COD_EMPL ");
// Takes the same two parameters as kContactos, so Leer can pass one key to both queries.
const QString kArchivos = QStringLiteral(
    " SELECT DES_FILE, RUT_FILE FROM GN_NFILE WHERE FOR_NOTA = :P_FOR_NOTA AND RMT_NOTA = :P_RMT_NOTA "
    " ORDER BY RUT_FILE ");

} // namespace

// Names are compared in upper case, but the parameter keeps the spelling of the statement.
// FOR_NOTA is accepted with or without its prefix, the other three with it. A name not recognised
// is passed as an integer with no value set, so the statement still gets an entry for it.
ParamList Parametros(const TSolicitud &s)
{
    ParamList out;
    for (const QString &name : TParams::ParseNames(s.sql)) {
        const QString n = name.toUpper();
        ParamValue p;
        p.name = name;
        p.type = TFieldType::ftString;
        if (n == QLatin1String("P_FOR_NOTA") || n == QLatin1String("FOR_NOTA"))
            p.value = Variant(s.forma);
        else if (n == QLatin1String("P_USU_NOTA"))
            p.value = Variant(s.usuario);
        else if (n == QLatin1String("P_CAM_NOTA"))
            p.value = Variant(s.campo);
        else if (n == QLatin1String("P_CON_CAMP"))
            p.value = Variant(s.valor);
        else
            p.type = TFieldType::ftInteger;
        out.push_back(p);
    }
    return out;
}

// One query reads the notes and two more follow for each note, all in sequence: 10 notes cost 21
// requests. An exception from any of them ends the reading with no partial page.
TPagina Leer(IAppServer &servidor, const TSolicitud &s)
{
    TPagina pagina;
    pagina.solicitud = s;
    DataPacket notas = servidor.GetRecords(QStringLiteral("DtsPGnNotas"), s.sql, Parametros(s));
    pagina.campos = notas.fields;
    const int forma = notas.indexOf(QStringLiteral("FOR_NOTA"));
    const int numero = notas.indexOf(QStringLiteral("RMT_NOTA"));
    for (Row &r : notas.rows) {
        TNotaImpresa n;
        // Without both key columns in the result there is nothing to look contacts and files up
        // by. The two packets stay empty and the note is printed as having none.
        if (forma >= 0 && numero >= 0) {
            const ParamList clave{{QStringLiteral("P_FOR_NOTA"), TFieldType::ftString, r[std::size_t(forma)]},
                                  {QStringLiteral("P_RMT_NOTA"), TFieldType::ftInteger, r[std::size_t(numero)]}};
            n.contactos = servidor.GetRecords(QStringLiteral("DtsPTemporal"), kContactos, clave);
            n.archivos = servidor.GetRecords(QStringLiteral("DtsPGnNfile"), kArchivos, clave);
        }
        // The move must come last, since the key above is built from cells of r.
        n.nota = std::move(r);
        pagina.notas.push_back(std::move(n));
    }
    return pagina;
}

// The column name is matched in any case, the code in its exact case. Codes outside the known ones
// come back trimmed but otherwise unchanged: for PRI_ALER, "0" gives "Alta", "2" gives "Baja" and
// "3" stays "3".
QString TextoDeCampo(const QString &columna, const QString &valor)
{
    const QString c = columna.toUpper();
    const QString v = valor.trimmed();
    if (c == QLatin1String("TIP_ALER")) {
        if (v == QLatin1String("G"))
            return QStringLiteral("Genérica");
        if (v == QLatin1String("U"))
            return QStringLiteral("Usuario");
        return v;
    }
    if (c == QLatin1String("PRI_ALER")) {
        static const char *const prioridades[] = {"Alta", "Media", "Baja"};
        for (int i = 0; i < 3; ++i)
            if (v == QString::number(i))
                return QLatin1String(prioridades[i]);
        return v;
    }
    if (c == QLatin1String("ALE_NOTA") || c == QLatin1String("CUM_ALER") || c == QLatin1String("COR_ALER")
        || c == QLatin1String("MOS_NOTA")) {
        if (v == QLatin1String("S"))
            return QStringLiteral("Sí");
        if (v == QLatin1String("N"))
            return QStringLiteral("No");
        return v;
    }
    return v;
}

QString NombreEmpleado(const QString &apellido, const QString &nombre)
{
    const QString a = apellido.trimmed(), n = nombre.trimmed();
    // With one part empty, joining them directly avoids a stray blank; with both empty the result
    // is empty.
    if (a.isEmpty() || n.isEmpty())
        return a + n;
    return a + QLatin1Char(' ') + n;
}

QString Html(const TPagina &pagina)
{
    const TSolicitud &s = pagina.solicitud;
    const auto &campos = pagina.campos;
    QString h = QStringLiteral("<html><body style=\"font-size: 10pt;\">");
    // The singular title is for exactly one note; an empty page gets the plural, followed further
    // down by the sentence that there is nothing to print.
    h += QStringLiteral("<h1 style=\"margin-bottom: 2px;\">%1</h1>")
             .arg(esc(pagina.notas.size() == 1 ? QStringLiteral("Nota de %1").arg(s.forma)
                                               : QStringLiteral("Notas de %1").arg(s.forma)));
    h += QStringLiteral("<table cellspacing=\"0\">");
    if (!s.campo.isEmpty())
        h += filaCampo(QStringLiteral("Registro"), QStringLiteral("%1 = %2").arg(s.campo, s.valor));
    h += filaCampo(QStringLiteral("Usuario"), s.usuario);
    h += filaCampo(QStringLiteral("Impreso"), DateTimeToStr(QDateTime::currentDateTime()));
    h += QStringLiteral("</table><hr>");
    if (pagina.notas.empty())
        h += QStringLiteral("<p>No hay notas que imprimir.</p>");
    bool primera = true;
    for (const TNotaImpresa &n : pagina.notas) {
        const Row &r = n.nota;
        // Reads a cell of this note and swaps codes for captions. Use it for what is shown; a test
        // on a stored code needs texto instead.
        auto campo = [&](const char *c) { return TextoDeCampo(QLatin1String(c), texto(campos, r, c)); };
        if (!primera)
            h += QStringLiteral("<hr>");
        primera = false;
        h += QStringLiteral("<h2 style=\"margin-top: 12px; margin-bottom: 4px;\">Nota %1: %2</h2>")
                 .arg(esc(campo("RMT_NOTA")), esc(campo("TEM_NOTA")));
        h += QStringLiteral("<table cellspacing=\"0\">");
        h += filaCampo(QStringLiteral("Tema Nota"), campo("TEM_NOTA"));
        h += filaCampo(QStringLiteral("Tipo"), campo("TIP_ALER"));
        h += filaCampo(QStringLiteral("Autor"), campo("USU_NOTA"));
        h += filaCampo(QStringLiteral("Usuario Alterno"), campo("USU_ALTE"));
        h += filaCampo(QStringLiteral("Fecha Nota"), campo("FEC_NOTA"));
        // A note without a field name gets no "Registro" row, rather than one that reads " = ".
        if (const QString c = campo("CAM_NOTA"); !c.isEmpty())
            h += filaCampo(QStringLiteral("Registro"), QStringLiteral("%1 = %2").arg(c, campo("CON_CAMP")));
        h += filaCampo(QStringLiteral("Alerta"), campo("ALE_NOTA"));
        // Compares the stored code, because campo would already have turned "S" into "Sí". The
        // alert's details are printed just for notes with the alert on.
        if (texto(campos, r, "ALE_NOTA") == QLatin1String("S")) {
            h += filaCampo(QStringLiteral("Fecha Alerta"), campo("FEC_ALER"));
            h += filaCampo(QStringLiteral("Prioridad Alerta"), campo("PRI_ALER"));
            h += filaCampo(QStringLiteral("Cumplio Alerta"), campo("CUM_ALER"));
            h += filaCampo(QStringLiteral("Correo Alerta"), campo("COR_ALER"));
            h += filaCampo(QStringLiteral("Mostrar"), campo("MOS_NOTA"));
        }
        h += QStringLiteral("</table>");

        static const std::pair<const char *, const char *> lineas[] = {
            {"DES_NOT1", "Nota Uno"}, {"DES_NOT2", "Nota Dos"}, {"DES_NOT3", "Nota Tres"},
            {"DES_NOT4", "Nota Cuatro"}, {"DES_NOT5", "Nota Cinco"}};
        h += subtitulo(QStringLiteral("Notas"));
        QString filas;
        // Blank lines are skipped, so a note with text in the first and third shows "Nota Uno" and
        // "Nota Tres". If none has text, filas stays empty and the sentence below takes the
        // table's place.
        for (const auto &[columna, etiqueta] : lineas)
            if (const QString t = campo(columna); !t.isEmpty())
                filas += filaCampo(QString::fromUtf8(etiqueta), t);
        // filas already holds escaped markup from filaCampo; passing it through esc again would
        // print the tags.
        h += filas.isEmpty() ? QStringLiteral("<p><i>Sin líneas.</i></p>")
                             : QStringLiteral("<table cellspacing=\"0\">%1</table>").arg(filas);
        if (const QString t = campo("LIT_NOTA"); !t.isEmpty())
            h += subtitulo(QStringLiteral("Texto")) + QStringLiteral("<p>%1</p>").arg(esc(t));

        QList<QStringList> contactos;
        // The cells are looked up in the contacts' own field list, not in campos, which describes
        // the rows of the notes.
        for (const Row &c : n.contactos.rows)
            contactos << QStringList{texto(n.contactos, c, "COD_EMPL"),
                                     NombreEmpleado(texto(n.contactos, c, "APE_EMPL"), texto(n.contactos, c, "NOM_EMPL"))};
        h += subtitulo(QStringLiteral("Contactos"))
             + tabla({QStringLiteral("Identificación"), QStringLiteral("Nombre Empleado")}, contactos,
                     QStringLiteral("Sin contactos."));
        QList<QStringList> archivos;
        for (const Row &a : n.archivos.rows)
            archivos << QStringList{texto(n.archivos, a, "DES_FILE"), texto(n.archivos, a, "RUT_FILE")};
        h += subtitulo(QStringLiteral("Archivos"))
             + tabla({QStringLiteral("Descripción"), QStringLiteral("Archivo")}, archivos, QStringLiteral("Sin archivos."));
    }
    return h + QStringLiteral("</body></html>");
}

QString EscribirPdf(const TPagina &pagina)
{
    const TSolicitud &s = pagina.solicitud;
    // The final "x" stands where a file name would be; dir() below drops it and leaves the Notas
    // folder.
    const QString carpeta = MapWindowsPathForWrite(QStringLiteral("C:\\ZELTA\\zdblocal\\Notas\\x"));
    QString nombre = s.forma;
    // Anything but ASCII letters, digits, "_" and "-" becomes "_", so the form's name cannot add a
    // folder or a character a file system refuses: "Año/1" becomes "A_o_1". Names that end up
    // equal are told apart by the time stamp, which goes down to milliseconds.
    nombre.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    const QString archivo = QFileInfo(carpeta).dir().filePath(
        QStringLiteral("notas-%1-%2.pdf").arg(nombre, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmsszzz"))));
    {
        // The inner block destroys the document and the writer before the file is examined, so its
        // size is tested once writing has ended.
        QPdfWriter pdf(archivo);
        pdf.setPageSize(QPageSize(QPageSize::Letter));
        pdf.setTitle(QStringLiteral("Notas de ") + s.forma);
        pdf.setCreator(QStringLiteral("Zelta"));
        // Laid out at screen resolution, the text has its usual size on paper.
        pdf.setResolution(96);
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        QTextDocument doc;
        doc.setHtml(Html(pagina));
        // Width and height are those of the area inside the margins, in units of the resolution,
        // so this must follow both settings. Letter at 96 dots per inch is 816 by 1056; less 15
        // mm, about 57 dots, on each side, some 703 by 943 remain.
        doc.setPageSize(QSizeF(pdf.width(), pdf.height()));
        doc.print(&pdf);
    }
    // The result of printing is judged by the file itself: a missing or empty one is reported as a
    // failure.
    if (!QFileInfo(archivo).isFile() || QFileInfo(archivo).size() == 0)
        throw EOutOfResources(QStringLiteral("No se pudo escribir el archivo %1. Revise el espacio libre y los "
                                             "permisos de la carpeta.")
                                  .arg(archivo));
    return archivo;
}

} // namespace NotePrint
