/*
 * Turns the lines of a saved query into the WHERE and ORDER BY texts of an SQL statement. Lineas
 * splits "column=value" lines into pairs, Condiciones joins the pairs after a company condition,
 * and Condicion writes each one according to its field type. Orden builds the sort text
 * separately. Nothing is kept between calls.
 */
#include "framework/SavedFilterText.h"

namespace SavedFilterText {

namespace {

// Doubles inner quotes so that they do not end the literal: O'Neil becomes 'O''Neil'.
QString Quoted(QString text)
{
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

bool IsDate(TFieldType t)
{
    return t == TFieldType::ftDate || t == TFieldType::ftDateTime;
}

bool IsString(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString;
}

bool Has(const QString &text, const char *word)
{
    return text.contains(QLatin1String(word), Qt::CaseInsensitive);
}

} // namespace

QList<TLinea> Lineas(const QStringList &sectionValues)
{
    QList<TLinea> out;
    for (const QString &line : sectionValues) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // A line without "=" or with nothing before it is dropped. Later "=" signs stay in the
        // value: "A=>=5" gives "A" and ">=5".
        if (eq > 0)
            out.append({line.left(eq), line.mid(eq + 1)});
    }
    return out;
}

bool EsPatronFecha(const QString &value)
{
    return value.compare(QLatin1String("yyyy/mm/dd"), Qt::CaseInsensitive) == 0 || Has(value, "yyyy")
           || Has(value, "/yy") || Has(value, "yy/");
}

bool EsComparacion(const QString &value)
{
    return value.startsWith(QLatin1Char('<')) || value.startsWith(QLatin1Char('>'));
}

QString Condicion(const QString &name, const QString &value, TFieldType fieldType)
{
    // Comparisons carry their own operator and go first, whatever the field type.
    if (EsComparacion(value))
        return name + value;
    if (IsDate(fieldType))
        return Has(value, "BETWEEN") ? name + QLatin1Char(' ') + value : name + QLatin1Char('=') + Quoted(value);
    if (Has(value, "EXPR"))
        return value.mid(4);
    if (Has(value, "BETWEEN"))
        return name + QLatin1Char(' ') + value;
    if (IsString(fieldType))
        return value.contains(QLatin1Char('%')) ? name + QStringLiteral(" like ") + Quoted(value)
                                                 : name + QLatin1Char('=') + Quoted(value);
    return name + QLatin1Char('=') + value;
}

QString Condiciones(const QList<TLinea> &criterios, const std::function<TFieldType(const QString &)> &typeOf,
                    bool sqlMayusculas, int empresa)
{
    const QString empresaActual =
        (sqlMayusculas ? QStringLiteral("Where COD_EMPR = ") : QStringLiteral("Where cod_empr = "))
        + QString::number(empresa);
    QString out;
    for (const TLinea &c : criterios) {
        // A date still holding its pattern was never filled in, so it adds no condition.
        if (EsPatronFecha(c.second))
            continue;
        const TFieldType type = EsComparacion(c.second) ? TFieldType::ftUnknown : typeOf(c.first);
        const QString condicion = Condicion(c.first, c.second, type);
        // The company goes before the first condition alone: company 3 with NUM=5 gives "Where
        // cod_empr = 3 and NUM=5".
        out += (out.isEmpty() ? empresaActual : QString()) + QStringLiteral(" and ") + condicion;
    }
    // A saved query without criteria still shows the current company only.
    return out.isEmpty() ? empresaActual : out;
}

QString Orden(const QStringList &entradas)
{
    QString out;
    for (const QString &entrada : entradas) {
        // "COLUMN - DIRECTION"; the column's name may be longer than eight
        // characters (qualified names), so the entry is split at its dash.
        QString columna;
        QString direccion;
        // The last dash counts, so a column name may itself contain " - ".
        const qsizetype dash = entrada.lastIndexOf(QLatin1String(" - "));
        if (dash >= 0) {
            columna = entrada.left(dash).trimmed();
            direccion = entrada.mid(dash + 3).trimmed();
        } else {
            // Without a dash the positions are fixed: eight characters of column, three skipped,
            // then the direction.
            columna = entrada.left(8);
            direccion = entrada.mid(11);
        }
        out += (out.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(",")) + columna + QLatin1Char(' ')
               + direccion;
    }
    return out;
}

} // namespace SavedFilterText
