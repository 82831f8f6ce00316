/*
 * Holds the statements of the notes and the means to give them values. Most functions return a
 * fixed text with named parameters; AsignarAlcance fills those of the list and count statements.
 * ConValores takes the other way: it walks a statement and writes each value into the text itself,
 * with Literal choosing the written form. The NULL, number and quoting rules of that second way
 * all meet in Literal.
 */
#include "notes/NotesSql.h"

#include "data/DB.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QLocale>

#include <cmath>

namespace NotesSql {

// The first bracket takes the given user's notes, the second those of type 'G' whoever wrote them.
// The brackets keep the OR from loosening the form and field conditions. As the comparison is
// LIKE, a % or _ inside a value acts as a wildcard.
QString ListaNotas(bool porRegistro)
{
    if (porRegistro)
        return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA  AND     USU_NOTA LIKE :P_USU_NOTA ")
               + QStringLiteral(" AND    CAM_NOTA LIKE :P_CAM_NOTA ")
               + QStringLiteral(" AND    CON_CAMP LIKE :P_CON_CAMP) ")
               + QStringLiteral(" OR     (TIP_ALER LIKE 'G' ")
               + QStringLiteral(" AND     FOR_NOTA LIKE :P_FOR_NOTA ")
               + QStringLiteral(" AND     CAM_NOTA LIKE :P_CAM_NOTA ")
               + QStringLiteral(" AND     CON_CAMP LIKE :P_CON_CAMP) ");
    return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA  AND     USU_NOTA LIKE :P_USU_NOTA ")
           + QStringLiteral(" AND    CAM_NOTA IS NULL) ")
           + QStringLiteral(" OR     (TIP_ALER LIKE 'G' ")
           + QStringLiteral(" AND     FOR_NOTA LIKE :P_FOR_NOTA AND ")
           + QStringLiteral("         CAM_NOTA IS NULL) ");
}

// Its conditions are those of ListaNotas and must change together with them, or the count stops
// agreeing with the list.
QString ContarNotas(bool porRegistro)
{
    if (porRegistro)
        return QStringLiteral(" SELECT COUNT(*) AS EXISTE FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA AND  USU_NOTA LIKE :P_USU_NOTA ")
               + QStringLiteral(" AND    CAM_NOTA LIKE :P_CAM_NOTA  ")
               + QStringLiteral(" AND    CON_CAMP LIKE :P_CON_CAMP) ")
               + QStringLiteral(" OR     (TIP_ALER LIKE 'G'       ")
               + QStringLiteral(" AND     FOR_NOTA LIKE :P_FOR_NOTA ")
               + QStringLiteral(" AND     CAM_NOTA LIKE :P_CAM_NOTA ")
               + QStringLiteral(" AND     CON_CAMP LIKE :P_CON_CAMP) ");
    return QStringLiteral(" SELECT COUNT(*) AS EXISTE FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA AND  USU_NOTA LIKE :P_USU_NOTA ")
           + QStringLiteral(" AND CAM_NOTA IS NULL) ")
           + QStringLiteral(" OR (TIP_ALER LIKE 'G' ")
           + QStringLiteral(" AND FOR_NOTA LIKE :P_FOR_NOTA AND CAM_NOTA IS NULL) ");
}

QString NotaUnica()
{
    return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE  FOR_NOTA like :P_FOR_NOTA AND  USU_NOTA like :P_USU_NOTA AND  "
                          "RMT_NOTA = :P_RMT_NOTA ");
}

// The parameters here, as in Contactos, bear the plain column names without the P_ prefix, so code
// that binds them must use those names.
QString NotaPorClave()
{
    return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE FOR_NOTA = :FOR_NOTA  AND RMT_NOTA = :RMT_NOTA");
}

// With no note for the form, MAX still returns one row holding null; SiguienteNumeroDespuesDe
// turns that into 1.
QString SiguienteNumero()
{
    return QStringLiteral(" select max(RMT_NOTA) AS RMT_NOTA from GN_NOTAS  where (FOR_NOTA = :P_FOR_NOTA or FOR_NOTA "
                          "like :P_FOR_NOTA) ");
}

QString Archivos()
{
    return QStringLiteral(" SELECT * FROM GN_NFILE  WHERE FOR_NOTA = :P_FOR_NOTA   AND RMT_NOTA = :P_RMT_NOTA ");
}

QString Contactos()
{
    return QStringLiteral(" SELECT  * FROM GN_CONOT  WHERE  FOR_NOTA  = :FOR_NOTA  AND      RMT_NOTA = :RMT_NOTA ");
}

// The join leaves out an employee without a contract and repeats one who has several, once per
// contract.
QString EmpleadoConContrato()
{
    return QStringLiteral(" select   a.cod_empr,a.cod_empl,a.nom_empl,a.ape_empl,ind_acti  from      bi_emple a , "
                          "nm_contr b  where   a.cod_empr =  b.cod_empr  and       a.cod_empl =  b.cod_empl  and    "
                          "   a.cod_empl = :P_COD_EMPL ");
}

QString Usuarios()
{
    return QStringLiteral("select cod_usua,nom_usua from gn_usuar");
}

// Both sides are upper-cased, so the case in which the user code was typed does not matter.
QString Remitente()
{
    return QStringLiteral(" SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER "
                          "(:P_COD_USUA)) ");
}

QString Destinatario()
{
    return QStringLiteral(" select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) ");
}

// Null, meaning no numbers yet, gives 1; a maximum of 41 gives 42.
int SiguienteNumeroDespuesDe(const Variant &maximo)
{
    return maximo.isNull() ? 1 : maximo.toInt() + 1;
}

void AsignarAlcance(TParams &params, const TNotesScope &scope)
{
    params.ParamByName(QStringLiteral("P_FOR_NOTA")).SetAsString(scope.forma);
    params.ParamByName(QStringLiteral("P_USU_NOTA")).SetAsString(scope.usuario);
    // The statements for a whole form lack these two parameters, so the statement must have been
    // built with `porRegistro` equal to scope.PorRegistro().
    if (scope.PorRegistro()) {
        params.ParamByName(QStringLiteral("P_CAM_NOTA")).SetAsString(scope.campo);
        params.ParamByName(QStringLiteral("P_CON_CAMP")).SetAsString(scope.valor);
    }
}

namespace {

bool esDeTexto(TFieldType tipo)
{
    return tipo == TFieldType::ftString || tipo == TFieldType::ftFixedChar || tipo == TFieldType::ftWideString
           || tipo == TFieldType::ftMemo;
}

// Doubling the inner quotes keeps the text one literal: O'Brien becomes 'O''Brien'.
QString entreComillas(const QString &texto)
{
    return QLatin1Char('\'') + QString(texto).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

bool esDeNombre(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Where the text that starts at `i` with a quote or a comment ends (the
// index after it), or `i` when nothing of the kind starts there.
qsizetype finDeSaltable(const QString &sql, qsizetype i)
{
    const qsizetype n = sql.size();
    const QChar c = sql[i];
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
        for (qsizetype j = i + 1; j < n; ++j) {
            if (sql[j] != c)
                continue;
            // A doubled quote is part of the text: 'it''s' is skipped as one piece.
            if (j + 1 < n && sql[j + 1] == c)
                ++j;
            else
                return j + 1;
        }
        // An unclosed quote runs to the end of the statement, so nothing after it is replaced.
        return n;
    }
    if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
        // The line break itself is not skipped; ConValores copies it as an ordinary character.
        const qsizetype fin = sql.indexOf(QLatin1Char('\n'), i);
        return fin < 0 ? n : fin;
    }
    if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
        const qsizetype fin = sql.indexOf(QStringLiteral("*/"), i + 2);
        return fin < 0 ? n : fin + 2;
    }
    return i;
}

} // namespace

// The value's own type decides the form; `tipo` matters only for numbers and `formatoFecha` only
// for dates.
QString Literal(const Variant &value, TFieldType tipo, const QString &formatoFecha)
{
    switch (value.type()) {
    case Variant::Type::Null:
        return QStringLiteral("NULL");
    case Variant::Type::Boolean:
        return value.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Variant::Type::Int16:
    case Variant::Type::Int32:
    case Variant::Type::Int64: {
        const QString numero = QString::number(value.toInt64());
        // A number meant for a text column is quoted, 7 becoming '7', so that text is compared
        // with text.
        if (esDeTexto(tipo))
            return entreComillas(numero);
        // The brackets keep a minus sign from joining one before it: "a-:P" with -5 gives
        // "a-(-5)", whereas "a--5" would start a comment.
        return value.toInt64() < 0 ? QStringLiteral("(%1)").arg(numero) : numero;
    }
    case Variant::Type::Double: {
        const double d = value.toDouble();
        // Infinity and NaN have no plain number form in SQL, so they raise instead of producing a
        // broken statement.
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("El valor %1 no es un número que la consulta pueda usar. Corrija el "
                                               "valor e intente de nuevo.")
                                    .arg(d));
        // Gives the fewest digits that read back as the same double, so 0.1 stays 0.1, and uses a
        // decimal point whatever the workstation's locale.
        const QString numero = QString::number(d, 'g', QLocale::FloatingPointShortest);
        if (esDeTexto(tipo))
            return entreComillas(numero);
        return d < 0 ? QStringLiteral("(%1)").arg(numero) : numero;
    }
    case Variant::Type::Text:
        return entreComillas(value.toString());
    case Variant::Type::DateTime: {
        const QDateTime t = value.toDateTime();
        if (!t.isValid())
            return QStringLiteral("NULL");
        // The format's "/" and ":" are the server's own, not the workstation's.
        TFormatSettings fs = FormatSettings();
        fs.DateSeparator = QLatin1Char('/');
        fs.TimeSeparator = QLatin1Char(':');
        QString texto = FormatDateTime(formatoFecha, t, fs);
        // The time is added only when it is not midnight: with a format that gives 05/03/2024,
        // half past two in the afternoon gives '05/03/2024 14:30:00', while midnight leaves just
        // the date. Milliseconds are dropped.
        if (t.time() != QTime(0, 0))
            texto += QLatin1Char(' ') + t.time().toString(QStringLiteral("HH:mm:ss"));
        return entreComillas(texto);
    }
    case Variant::Type::Bytes:
    case Variant::Type::Array:
        break;
    }
    throw EConvertError(QStringLiteral("Un valor binario o una lista no se puede escribir en la consulta. Use un "
                                       "valor de texto, número o fecha."));
}

// Makes one pass from left to right. Values go to `out` and are never scanned again, so a text
// value containing ":P_X" stays as it is.
QString ConValores(const QString &sql, const ParamList &params, const QString &formatoFecha)
{
    QString out;
    out.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        // Quoted text and comments are copied whole, so a colon in them, as in '10:30', does not
        // start a parameter.
        if (const qsizetype fin = finDeSaltable(sql, i); fin > i) {
            out += QStringView(sql).mid(i, fin - i);
            i = fin;
            continue;
        }
        const QChar c = sql[i];
        if (c != QLatin1Char(':')) {
            out += c;
            ++i;
            continue;
        }
        // A double colon is a cast in PostgreSQL. Both characters are copied together; otherwise
        // the second would make "::date" look like a parameter called "date".
        if (i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            out += QStringLiteral("::");
            i += 2;
            continue;
        }
        // Takes the longest run of name characters, so :P_CON is never replaced inside
        // :P_CON_CAMP.
        qsizetype j = i + 1;
        while (j < n && esDeNombre(sql[j]))
            ++j;
        // A colon with no name after it, as in ":=", is copied unchanged.
        if (j == i + 1) {
            out += c;
            ++i;
            continue;
        }
        const QString nombre = sql.mid(i + 1, j - i - 1);
        // A name missing from `params` is written as NULL, not reported. When a name appears twice
        // in the list, the first one counts.
        QString literal = QStringLiteral("NULL");
        for (const ParamValue &p : params)
            if (p.name.compare(nombre, Qt::CaseInsensitive) == 0) {
                literal = Literal(p.value, p.type, formatoFecha);
                break;
            }
        // A literal never runs into a word next to it.
        if (!out.isEmpty() && esDeNombre(out.back()))
            out += QLatin1Char(' ');
        out += literal;
        if (j < n && esDeNombre(sql[j]))
            out += QLatin1Char(' ');
        i = j;
    }
    return out;
}

} // namespace NotesSql
