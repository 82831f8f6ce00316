/*
 * Checks the values typed for a group update, writes them as a list of assignments or as a set
 * clause, and joins that clause to the table and condition read from the screen's query. The query
 * is searched in a masked copy of equal length, so a position found in the copy can cut the
 * original text. ClausulaSet writes numbers unquoted and does no checking, so ValorRechazado has
 * to accept the values before the clause is built.
 */
#include "dialogs/GroupUpdateText.h"

#include <QRegularExpression>

#include <algorithm>

namespace GroupUpdateText {
namespace {

// The text with the inside of its quoted texts and quoted names blanked out,
// the same length, so a search on it finds only the statement's own words.
QString Enmascarar(const QString &sql)
{
    QString out = sql;
    // Holds the quote that opened the current text and is null outside one. Only the same
    // character closes it, so an apostrophe inside a double-quoted name is blanked like the rest.
    // The outer quotes stay: 'x''y' becomes two quotes with four blanks between them.
    QChar abierta;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = sql.at(i);
        if (abierta.isNull()) {
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                abierta = c;
            continue;
        }
        if (c == abierta) {
            // A doubled quote stays inside the text.
            if (i + 1 < sql.size() && sql.at(i + 1) == abierta) {
                out[i] = QLatin1Char(' ');
                out[++i] = QLatin1Char(' ');
                continue;
            }
            abierta = QChar();
            continue;
        }
        out[i] = QLatin1Char(' ');
    }
    return out;
}

// The first whole-word match of `pattern` in the masked text, or -1.
qsizetype Buscar(const QString &mascara, const QString &pattern, qsizetype desde = 0, qsizetype *largo = nullptr)
{
    // The guards count letters, digits, underscore and dollar as parts of a word, so FROM is not
    // found in DATE_FROM or FROM2. The pattern goes in as a regular expression, unescaped.
    const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_$])") + pattern + QStringLiteral("(?![A-Za-z0-9_$])"),
                                QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(mascara, desde);
    if (!m.hasMatch())
        return -1;
    if (largo)
        *largo = m.capturedLength();
    return m.capturedStart();
}

} // namespace

QString TipoDeCampo(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return QStringLiteral("S");
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return QStringLiteral("N");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return QStringLiteral("D");
    // A type without a letter gives an empty text, and ValorRechazado then refuses a value typed
    // for such a field.
    default:
        return QString();
    }
}

bool CampoExcluido(const QString &fieldName)
{
    static const QStringList excluidos{QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"),
                                       QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")};
    return excluidos.contains(fieldName.trimmed(), Qt::CaseInsensitive);
}

QString Titulo(int year)
{
    return QStringLiteral("Zelta %1 - Actualización en Grupo.").arg(year, 4, 10, QLatin1Char('0'));
}

QString SinModificaciones()
{
    return QStringLiteral("No Existen Modificaciones Para Actualizar!!!");
}

bool EsNumero(const QString &value)
{
    // "12." and ".5" match; a lone ".", "1,5" and "1e5" do not.
    static const QRegularExpression numero(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)$"));
    return numero.match(value.trimmed()).hasMatch();
}

QString ValorRechazado(const TListaCampos &campos, int *fila)
{
    for (std::size_t i = 0; i < campos.size(); ++i) {
        const TArregloCampos &c = campos[i];
        // The test is made before trimming, so a value of blanks counts as typed: a number field
        // refuses it, while a text field passes and ClausulaSet writes it as ''.
        if (c.Valor.isEmpty())
            continue;
        QString motivo;
        if (c.Tipo.isEmpty())
            motivo = QStringLiteral("El campo \"%1\" no se puede actualizar en grupo: borre su valor.").arg(c.Etiqueta);
        else if (c.Tipo == QLatin1String("N") && !EsNumero(c.Valor))
            motivo = QStringLiteral("El valor de \"%1\" debe ser un número: escriba solo cifras, con punto para los "
                                    "decimales (por ejemplo 12 o 12.5).")
                         .arg(c.Etiqueta);
        if (!motivo.isEmpty()) {
            // The row is written only on a refusal; when the values are good the caller's variable
            // keeps what it had.
            if (fila)
                *fila = int(i);
            return motivo;
        }
    }
    return QString();
}

QString TextoCambios(const TListaCampos &campos)
{
    QStringList entradas;
    for (const TArregloCampos &c : campos) {
        if (c.Valor.isEmpty())
            continue;
        QString entrada = c.Campo.trimmed() + QLatin1Char('=') + c.Valor.trimmed();
        if (entrada.contains(QLatin1Char(',')) || entrada.contains(QLatin1Char('"'))) {
            // Inner quotes are doubled before the outer pair is added, or the outer pair would be
            // doubled too. NOTA with the value a,"b" becomes "NOTA=a,""b""", which LeerCambios
            // turns back into NOTA=a,"b".
            entrada.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            entrada = QLatin1Char('"') + entrada + QLatin1Char('"');
        }
        entradas << entrada;
    }
    return entradas.join(QLatin1Char(','));
}

std::vector<TCambio> LeerCambios(const QString &texto)
{
    QStringList entradas;
    QString actual;
    bool entreComillas = false;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        if (entreComillas) {
            if (c == QLatin1Char('"')) {
                // Two quotes in a row stand for one: it is kept and the index skips the second. A
                // single one ends the quoted part.
                if (i + 1 < texto.size() && texto.at(i + 1) == QLatin1Char('"')) {
                    actual += c;
                    ++i;
                } else {
                    entreComillas = false;
                }
            } else {
                actual += c;
            }
        } else if (c == QLatin1Char('"') && actual.trimmed().isEmpty()) {
            // A quote opens a quoted part only while the entry holds nothing but blanks, and those
            // blanks are dropped. Further on, a quote is an ordinary character.
            actual.clear();
            entreComillas = true;
        } else if (c == QLatin1Char(',')) {
            entradas << actual;
            actual.clear();
        } else {
            actual += c;
        }
    }
    // The last entry has no comma after it, so it is added here. An empty text gives one empty
    // entry, which the check for a name drops.
    entradas << actual;
    std::vector<TCambio> cambios;
    for (const QString &e : entradas) {
        // Only the first "=" splits, so A=b=c gives the value b=c. An entry without "=" becomes a
        // name with an empty value.
        const qsizetype igual = e.indexOf(QLatin1Char('='));
        const QString campo = (igual < 0 ? e : e.left(igual)).trimmed();
        if (campo.isEmpty())
            continue;
        cambios.push_back({campo, igual < 0 ? QString() : e.mid(igual + 1)});
    }
    return cambios;
}

QString Literal(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString ClausulaSet(const TListaCampos &campos)
{
    QString set;
    for (const TArregloCampos &c : campos) {
        if (c.Valor.isEmpty())
            continue;
        // The state of the text itself tells the first assignment from the rest. A number field A
        // with 5 and a text field B with x give "set  A = 5,  B = 'x'", two blanks included.
        set += set.isEmpty() ? QStringLiteral("set ") : QStringLiteral(", ");
        const QString valor = c.Valor.trimmed();
        set += QLatin1Char(' ') + c.Campo.trimmed() + QStringLiteral(" = ") +
               (c.Tipo == QLatin1String("N") ? valor : Literal(valor));
    }
    return set;
}

TConsulta LeerConsulta(const QStringList &lineas)
{
    QStringList limpias;
    for (const QString &l : lineas)
        limpias << l.trimmed();
    const QString texto = limpias.join(QLatin1Char(' ')).trimmed();
    const QString mascara = Enmascarar(texto);
    TConsulta q;
    q.tieneJoin = Buscar(mascara, QStringLiteral("JOIN")) >= 0;
    qsizetype largo = 0;
    const qsizetype from = Buscar(mascara, QStringLiteral("FROM"), 0, &largo);
    // Without FROM only tieneJoin is filled in; the table, alias and condition stay empty.
    if (from < 0)
        return q;
    const qsizetype inicio = from + largo;
    const qsizetype where = Buscar(mascara, QStringLiteral("WHERE"), inicio);
    // A length of -1 makes mid take everything to the end, which is the case of a query without
    // WHERE.
    q.desde = texto.mid(inicio, where < 0 ? -1 : where - inicio).trimmed();
    if (where >= 0)
        q.condicion = SinOrden(texto.mid(where)).trimmed();
    else
        q.desde = SinOrden(q.desde).trimmed();
    // "NOMINA N" gives the table NOMINA and the alias N. Whatever follows the first blank goes to
    // the alias, so with a join it holds the joined tables as well, and tieneJoin marks that case.
    const qsizetype blanco = q.desde.indexOf(QLatin1Char(' '));
    q.tabla = blanco < 0 ? q.desde : q.desde.left(blanco);
    q.alias = blanco < 0 ? QString() : q.desde.mid(blanco + 1).trimmed();
    return q;
}

QString QuitarAlias(const QString &condicion, const QString &alias)
{
    if (alias.isEmpty())
        return condicion;
    const QString mascara = Enmascarar(condicion);
    // The alias is escaped because it may hold characters with a meaning in a pattern, such as
    // "$". The dot in the guard keeps X.N.COD whole when the alias is N.
    const QRegularExpression re(QStringLiteral("(?<![A-Za-z0-9_$.])") + QRegularExpression::escape(alias) +
                                    QStringLiteral("\\."),
                                QRegularExpression::CaseInsensitiveOption);
    QString out = condicion;
    QList<QPair<qsizetype, qsizetype>> tramos;
    for (auto it = re.globalMatch(mascara); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        tramos.append({m.capturedStart(), m.capturedLength()});
    }
    // The positions refer to the text before any removal, so the pieces are taken out from last to
    // first to keep the earlier ones valid.
    for (auto t = tramos.crbegin(); t != tramos.crend(); ++t)
        out.remove(t->first, t->second);
    return out;
}

QString SinOrden(const QString &text)
{
    const QString mascara = Enmascarar(text);
    static const QRegularExpression orden(QStringLiteral("(?<![A-Za-z0-9_$])ORDER\\s+BY(?![A-Za-z0-9_$])"),
                                          QRegularExpression::CaseInsensitiveOption);
    qsizetype ultimo = -1;
    for (auto it = orden.globalMatch(mascara); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Depth is counted from the start of the text up to the match. In "where A in (select B
        // from T order by B) order by C" the first clause is at depth 1 and stays; the second, at
        // depth 0, is cut. Parentheses inside quotes are already blanked and do not count.
        int nivel = 0;
        for (qsizetype i = 0; i < m.capturedStart(); ++i) {
            if (mascara.at(i) == QLatin1Char('('))
                ++nivel;
            else if (mascara.at(i) == QLatin1Char(')'))
                --nivel;
        }
        if (nivel == 0)
            ultimo = m.capturedStart();
    }
    return ultimo < 0 ? text : text.left(ultimo);
}

QString SentenciaUpdate(const QStringList &lineasConsulta, const QString &clausulaSet, const QString &usuario)
{
    if (clausulaSet.isEmpty())
        return QString();
    const TConsulta q = LeerConsulta(lineasConsulta);
    // The audit assignments start with a comma, which is why an empty set clause has to return
    // earlier. ACT_HORA stays a named parameter that must be bound before the statement runs.
    const QString set = clausulaSet + QStringLiteral(", ACT_USUA = ") + Literal(usuario) +
                        QStringLiteral(", ACT_HORA = :P_ACT_HORA") + QStringLiteral(", ACT_ESTA = 'M'");
    // From "select * from EMP E where E.COD = 1 order by E.COD", the set clause "set  A = 5" and
    // the user U1, the result is "Update EMP set  A = 5, ACT_USUA = 'U1', ACT_HORA = :P_ACT_HORA,
    // ACT_ESTA = 'M' where COD = 1". A query without WHERE leaves no condition, so the statement
    // covers the whole table.
    return QStringLiteral("Update ") + q.tabla + QLatin1Char(' ') + set + QLatin1Char(' ') +
           QuitarAlias(q.condicion, q.alias);
}

} // namespace GroupUpdateText
