/*
 * Turns the database's text for a failed constraint into a Spanish message the user can act on.
 * explain() sorts the text into a missing value, a duplicate key or a broken reference, and
 * returns any other text unchanged. A broken reference needs lookups, made through the Query
 * callback: first for rows that still use the changed or deleted one, then for a parent row that
 * does not exist. The overload that takes a QSqlDatabase supplies that callback and runs it inside
 * a savepoint. The noun and label tables give the wording, with gender and number agreement.
 */
#include "server/ReferenceMessages.h"

#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace ReferenceMessages {
namespace {

// How the user calls the rows of a table.
struct Noun {
    const char *table;
    const char *singular;  // one row, as a parent: "cargo"
    const char *plural;    // several rows, as users: "directivos nacionales"
    const char *group;     // a row among others, for "esos ...": "directivo"
    // Decides every article and pronoun that refers to the row: la/el, otra/otro, una/uno.
    bool feminine;
    const char *number;    // the column that numbers the row for the user
    const char *name;      // the column that names it, or null
    // Appended directly after the number, hence the leading space. An empty one adds nothing;
    // missing() writes its own for NM_CONTR and GN_ANIVE.
    const char *within;    // where the number counts
};

// refused() uses the first word of `plural` after "esos" or "esas", so that word has to make sense
// alone and match `group`: "directivos nacionales" gives "directivos". A table without an entry is
// shown by its database name and treated as masculine.
constexpr Noun kNouns[] = {
    {"BP_SINDI", "sindicato", "sindicatos", "sindicato", false, "RMT_SIND", nullptr, " en la empresa"},
    {"BP_SINDR", "regional", "regionales", "regional", true, "RMT_REGI", "NOM_REGI", " en el sindicato"},
    {"BP_SINDS", "seccional de regional", "seccionales de regionales", "seccional", true, "RMT_NIVE", nullptr, ""},
    {"BP_SINDA", "asociado", "asociados", "asociado", false, "COD_EMPL", nullptr, ""},
    {"BP_SINDV", "vigencia", "vigencias", "vigencia", true, "RMT_VIGE", nullptr, " en el sindicato"},
    {"BP_SINDC", "cargo", "cargos", "cargo", false, "RMT_CARG", "NOM_CARG", " en el sindicato"},
    {"BP_SINDN", "directivo nacional", "directivos nacionales", "directivo", false, "COD_EMPL", nullptr, ""},
    {"BP_SINDE", "directivo regional", "directivos regionales", "directivo", false, "COD_EMPL", nullptr, ""},
    {"BI_EMPLE", "empleado", "empleados", "empleado", false, "COD_EMPL", nullptr, " en la empresa"},
    {"NM_CONTR", "contrato", "contratos", "contrato", false, "NRO_CONT", nullptr, ""},
    {"GN_ANIVE", "seccional", "seccionales", "seccional", true, "RMT_ANIV", nullptr, ""},
};

const Noun *nounOf(const QString &table)
{
    for (const Noun &n : kNouns)
        if (table.compare(QLatin1String(n.table), Qt::CaseInsensitive) == 0)
            return &n;
    return nullptr;
}

// Falls back to the table's own name, so a message can be built for any table.
QString singular(const QString &table)
{
    const Noun *n = nounOf(table);
    return n ? QString::fromUtf8(n->singular) : table;
}

QString article(const Noun *n) { return n && n->feminine ? QStringLiteral("la ") : QStringLiteral("el "); }

// The labels of the screen's fields that name another row.
struct Label {
    // The table that holds the reference, not the one it points to; `column` is likewise the
    // referring column.
    const char *table;
    const char *column;
    const char *label;
};

constexpr Label kLabels[] = {
    {"BP_SINDI", "COD_EMPL", "Identif. Empleado que Valida"},
    {"BP_SINDI", "AUT_EMPL", "Identif. Empleado que Autoriza"},
    {"BP_SINDR", "COD_EMPL", "Identif. Empleado que Valida"},
    {"BP_SINDR", "AUT_EMPL", "Identif. Empleado que Autoriza"},
    {"BP_SINDS", "RMT_NIVE", "Seccional"},
    {"BP_SINDA", "COD_EMPL", "Código Empleado"},
    {"BP_SINDA", "NRO_CONT", "Nro. Contrato"},
    {"BP_SINDA", "RMT_REGI", "Código Regional"},
    {"BP_SINDA", "RMT_NIVE", "Seccional"},
    {"BP_SINDN", "COD_EMPL", "Código Empleado"},
    {"BP_SINDN", "RMT_CARG", "Código Cargo"},
    {"BP_SINDE", "COD_EMPL", "Código Empleado"},
    {"BP_SINDE", "RMT_CARG", "Código Cargo"},
    {"BP_SINDE", "RMT_REGI", "Sec. Regional"},
};

// An empty result is meaningful: missing() then writes the sentence that does not send the user to
// a field.
QString labelOf(const QString &table, const QString &column)
{
    for (const Label &l : kLabels)
        if (table.compare(QLatin1String(l.table), Qt::CaseInsensitive) == 0
            && column.compare(QLatin1String(l.column), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(l.label);
    return QString();
}

// A value as the user typed it: whole numbers without decimals.
QString shown(const QVariant &v)
{
    // A Float column arrives as a double, so 12.0 is shown as "12" and 12.5 as "12.5". An invalid
    // QVariant gives an empty string, which callers take as no value to show.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    return v.toString().trimmed();
}

// "a", "a y b", "a, b y c"; "a y b, y c" when an item but the last has a
// "y" of its own.
QString listed(const QStringList &items)
{
    if (items.size() < 2)
        return items.join(QString());
    // The last item is left out of the test because nothing follows it that could be misread. "2
    // directivos nacionales de las vigencias 1 y 2" followed by "1 asociado" is joined with ", y
    // ", so the asociado does not read as part of the list of vigencias.
    const QStringList first = items.mid(0, items.size() - 1);
    bool inner = false;
    for (const QString &i : first)
        inner = inner || i.contains(QLatin1String(" y "));
    return first.join(QStringLiteral(", ")) + (inner ? QStringLiteral(", y ") : QStringLiteral(" y ")) + items.last();
}

// Starts with a space so that it can follow a noun directly: {1} gives " de la vigencia 1", {1, 2,
// 3} gives " de las vigencias 1, 2 y 3".
QString periodsText(const QList<int> &periods)
{
    QStringList numbers;
    for (int p : periods)
        numbers << QString::number(p);
    if (numbers.isEmpty())
        return QString();
    return (numbers.size() == 1 ? QStringLiteral(" de la vigencia ") : QStringLiteral(" de las vigencias "))
           + listed(numbers);
}

int indexOf(const Delta &delta, const QString &column)
{
    for (std::size_t i = 0; i < delta.fields.size(); ++i)
        if (delta.fields[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The value of `column` of `row`, as the database compares it; an invalid
// QVariant when the delta does not carry the column.
QVariant valueOf(const Delta &delta, const Row &row, const Schema::Table &table, const QString &column)
{
    const int i = indexOf(delta, column);
    // A row may hold fewer values than the delta has fields; the missing ones count as absent.
    if (i < 0 || std::size_t(i) >= row.size())
        return QVariant();
    const Variant &v = row[std::size_t(i)];
    // Null and absent give the same invalid QVariant, so callers cannot tell them apart.
    if (v.isNull())
        return QVariant();
    const Schema::Column *c = Schema::column(table, column);
    // The type comes from the schema, not from the Variant. All integer kinds become qlonglong, so
    // that the old and the new key compare equal in usersOf when their numbers do. A column
    // unknown to the schema is taken as text.
    switch (c ? c->type : ColType::Text) {
    case ColType::SmallInt:
    case ColType::Integer:
    case ColType::Identity:
        return QVariant(qlonglong(v.toInt64()));
    case ColType::Float:
        return QVariant(v.toDouble());
    default:
        return QVariant(v.toString());
    }
}

// The values of `columns` of `row`; false when one is missing or null.
bool valuesOf(const Delta &delta, const Row &row, const Schema::Table &table, const QStringList &columns,
              QVariantList &out)
{
    // On false, `out` may hold the values read so far, so it must not be used. Giving up at the
    // first null suits references: a foreign key with a null part normally points to no row.
    out.clear();
    for (const QString &c : columns) {
        const QVariant v = valueOf(delta, row, table, c);
        if (!v.isValid())
            return false;
        out << v;
    }
    return true;
}

// The placeholders follow the order of `columns`; the values must be bound in that same order.
QString whereEqual(const QStringList &columns)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << c + QStringLiteral(" = ?");
    return parts.join(QStringLiteral(" AND "));
}

bool owns(const QString &owner, const QString &table)
{
    for (const Schema::Detail *d : Schema::detailsOf(owner))
        if (d->table.compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The rows that name the `original` row of `table`, by every reference to it
// (except those of rows that a delete takes with it, and for a key change only
// the references whose columns changed).
std::vector<Users> usersOf(const Schema::Table &table, const Delta &delta, const DeltaRow &row, const Query &query)
{
    // Holds one entry per referring table, even when several of its references lead to this row.
    std::vector<Users> out;
    const bool deleting = row.kind == TUpdateKind::ukDelete;
    for (const Schema::Reference *ref : Schema::referencesTo(table.name)) {
        // Rows owned by the deleted one do not stand in its way, so listing them as users would
        // mislead.
        if (deleting && owns(table.name, ref->table))
            continue;
        QVariantList values;
        // The original values are used because the referring rows still carry the old key.
        if (!valuesOf(delta, row.original, table, ref->parentColumns, values))
            continue;
        if (!deleting) {
            QVariantList now;
            // When the new key cannot be read in full, the reference is treated as changed and
            // looked up.
            if (valuesOf(delta, row.current, table, ref->parentColumns, now) && now == values)
                continue;
        }
        // Tables with a RMT_VIGE column are counted per period, so that the message can say which
        // ones. The other query selects a constant 0 first, which keeps the count in the second
        // column for both.
        const bool byPeriod = Schema::column(ref->table, QStringLiteral("RMT_VIGE")) != nullptr;
        const QString sql = byPeriod ? QStringLiteral("SELECT RMT_VIGE, COUNT(*) FROM %1 WHERE %2 GROUP BY RMT_VIGE "
                                                      "ORDER BY RMT_VIGE")
                                           .arg(ref->table, whereEqual(ref->columns))
                                     : QStringLiteral("SELECT 0, COUNT(*) FROM %1 WHERE %2")
                                           .arg(ref->table, whereEqual(ref->columns));
        std::vector<QVariantList> rows;
        // A failed lookup skips this reference; the message is then built from the others.
        if (!query(sql, values, rows))
            continue;
        Users u{ref->table, 0, {}};
        for (const QVariantList &r : rows) {
            // COUNT(*) without GROUP BY returns a row even when nothing matches, so a zero has to
            // be passed over here.
            const int n = r.value(1).toInt();
            if (n <= 0)
                continue;
            u.count += n;
            if (byPeriod)
                u.periods << r.value(0).toInt();
        }
        if (u.count == 0)
            continue;
        bool merged = false;
        // Counts are added and periods joined without repeats. Periods {1, 3} joined with {2}
        // become {1, 3, 2}, which is why they are sorted afterwards.
        for (Users &seen : out)
            if (seen.table == u.table) {   // a second reference from the same table
                seen.count += u.count;
                for (int p : u.periods)
                    if (!seen.periods.contains(p))
                        seen.periods << p;
                std::sort(seen.periods.begin(), seen.periods.end());
                merged = true;
            }
        if (!merged)
            out.push_back(std::move(u));
    }
    return out;
}

// The columns of `table`'s key that the user chooses: not the company, nor
// those the row takes from the row that owns it; all of them when that
// leaves none.
QStringList chosenByTheUser(const Schema::Table &table, const QStringList &columns)
{
    QStringList out;
    for (const QString &c : columns) {
        bool owned = c.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0;
        // Looks through the details of every owner, so a column shared with any one of them is
        // left out. If the key were COD_EMPR, RMT_SIND, RMT_REGI and the owner shared the first
        // two, RMT_REGI alone would remain.
        for (const Schema::Detail &d : Schema::details())
            owned = owned
                    || (d.table.compare(table.name, Qt::CaseInsensitive) == 0 && d.sharedKey.contains(c, Qt::CaseInsensitive));
        if (!owned)
            out << c;
    }
    // An empty list would leave the duplicate message with nothing between its parentheses.
    return out.isEmpty() ? columns : out;
}

QString duplicateOf(const Schema::Table &table, const Delta &delta, const DeltaRow &row, const QString &databaseText)
{
    QStringList columns = columnsNamed(table, databaseText);
    // When the database text names no column, the table's whole key stands in.
    if (columns.isEmpty())
        columns = table.key;
    QStringList parts;
    for (const QString &c : chosenByTheUser(table, columns)) {
        const QVariant v = valueOf(delta, row.kind == TUpdateKind::ukDelete ? row.original : row.current, table, c);
        // Gives "RMT_REGI 5" when the value is known and the bare column name when it is null or
        // absent from the delta.
        parts << (v.isValid() ? c + QLatin1Char(' ') + shown(v) : c);
    }
    return duplicate(parts);
}

} // namespace

// The first text is SQLite's and the second PostgreSQL's in English; the code covers servers that
// answer in another language.
bool isRequiredError(const QString &databaseText)
{
    return databaseText.contains(QLatin1String("NOT NULL constraint failed"), Qt::CaseInsensitive)
           || databaseText.contains(QLatin1String("not-null constraint"), Qt::CaseInsensitive)
           || databaseText.contains(QLatin1String("(23502)"));   // PostgreSQL's SQLSTATE, in any language
}

// Works like isRequiredError, with 23505 being PostgreSQL's code for a unique violation.
// columnsNamed relies on both functions to choose how to read a text.
bool isDuplicateError(const QString &databaseText)
{
    return databaseText.contains(QLatin1String("UNIQUE constraint failed"), Qt::CaseInsensitive)
           || databaseText.contains(QLatin1String("duplicate key value"), Qt::CaseInsensitive)
           || databaseText.contains(QLatin1String("(23505)"));
}

QStringList columnsNamed(const Schema::Table &table, const QString &databaseText)
{
    // SQLite: "NOT NULL constraint failed: T.C", "UNIQUE constraint failed: T.A, T.B".
    static const QRegularExpression sqlite(QStringLiteral("(?:NOT NULL|UNIQUE) constraint failed: ([^\\n]*)"),
                                           QRegularExpression::CaseInsensitiveOption);
    // PostgreSQL's detail of a duplicate: "Key (a, b)=(1, 2) already exists".
    static const QRegularExpression key(QStringLiteral("\\(([A-Za-z0-9_, ]+)\\)=\\("));
    // PostgreSQL's required column: the first name quoted, in English or Spanish.
    static const QRegularExpression quoted(QStringLiteral("[\"\u00AB]([A-Za-z0-9_]+)[\"\u00BB]"));
    QStringList names;
    // The SQLite form is tried first because its wording is unmistakable; the two PostgreSQL
    // patterns are looser and need the kind of error confirmed as well.
    if (const QRegularExpressionMatch m = sqlite.match(databaseText); m.hasMatch()) {
        // Text may follow the last column, so each part is cut at its first space and then at its
        // last dot: "T.B and more" gives "T.B", then "B".
        for (const QString &part : m.captured(1).split(QLatin1Char(',')))
            names << part.trimmed().section(QLatin1Char(' '), 0, 0).section(QLatin1Char('.'), -1);
    } else if (const QRegularExpressionMatch k = key.match(databaseText); k.hasMatch() && isDuplicateError(databaseText)) {
        // A foreign key error of PostgreSQL carries a detail of the same "Key (a)=(1)" shape, so
        // the pattern counts only for a duplicate.
        for (const QString &part : k.captured(1).split(QLatin1Char(',')))
            names << part.trimmed();
    } else if (const QRegularExpressionMatch q = quoted.match(databaseText); q.hasMatch() && isRequiredError(databaseText)) {
        // Further quoted names, such as the table's, may follow; the match stops at the first,
        // which is the column.
        names << q.captured(1);
    }
    QStringList out;
    for (const QString &n : names) {
        if (n.isEmpty())
            continue;
        // PostgreSQL reports unquoted names in lower case. The schema's spelling replaces them, or
        // upper case when the schema does not know the column.
        const Schema::Column *c = Schema::column(table, n);
        out << (c ? c->name : n.toUpper());
    }
    return out;
}

QString required(const QString &column)
{
    return QStringLiteral("Falta el valor de %1: escríbalo y guarde de nuevo.").arg(column);
}

QString duplicate(const QStringList &columnsWithValues)
{
    // Both texts go into a single arg() call, so a "%2" typed inside a value is not taken for a
    // placeholder.
    return QStringLiteral("Ya existe un registro con la misma clave (%1): cambie %2 y guarde de nuevo.")
        .arg(columnsWithValues.join(QStringLiteral(", ")),
             columnsWithValues.size() == 1 ? QStringLiteral("ese valor") : QStringLiteral("esos valores"));
}

// The text does not reliably say which side is at fault, a parent still in use or a parent that is
// missing; explain() finds that out with lookups.
bool isReferenceError(const QString &databaseText)
{
    return databaseText.contains(QLatin1String("FOREIGN KEY constraint failed"), Qt::CaseInsensitive)
           || databaseText.contains(QLatin1String("foreign key"), Qt::CaseInsensitive)
           || databaseText.contains(QLatin1String("(23503)"));   // PostgreSQL's SQLSTATE, in any language
}

QString refused(const QString &parent, const QString &number, const QString &name, const std::vector<Users> &users,
                bool deleting)
{
    // Deleting the BP_SINDC row 3, named Tesorero, used by 2 rows of BP_SINDN in period 1, gives:
    // No se puede eliminar el cargo 3 "Tesorero": lo usan 2 directivos nacionales de la vigencia
    // 1. Asigne otro cargo a esos directivos o elimínelos, y vuelva a eliminar el cargo.
    const Noun *noun = nounOf(parent);
    const bool her = noun && noun->feminine;
    QString subject = singular(parent);
    if (!number.isEmpty())
        subject += QLatin1Char(' ') + number;
    if (!name.trimmed().isEmpty())
        subject += QStringLiteral(" \"%1\"").arg(name.trimmed());
    // The masculine form of a key change needs the contraction "del", so the article cannot simply
    // be put in front of the noun.
    subject = deleting ? (her ? QStringLiteral("eliminar la ") : QStringLiteral("eliminar el ")) + subject
                       : (her ? QStringLiteral("cambiar el número de la ") : QStringLiteral("cambiar el número del "))
                             + subject;

    int total = 0;
    // Stays true only while every user is feminine. One masculine noun, or a table without a noun,
    // makes the whole group masculine, as Spanish does.
    bool feminine = true;
    QStringList who, ones, many;
    for (const Users &u : users) {
        const Noun *n = nounOf(u.table);
        total += u.count;
        feminine = feminine && n && n->feminine;
        who << (u.count == 1 ? QStringLiteral("1 ") + (n ? QString::fromUtf8(n->singular) : u.table)
                             : QString::number(u.count) + QLatin1Char(' ') + (n ? QString::fromUtf8(n->plural) : u.table))
                   + periodsText(u.periods);
        // National and regional directivos share the group "directivo", so the checks for repeats
        // keep the closing sentence from naming them twice.
        const QString one = n ? QString::fromUtf8(n->group) : u.table;
        const QString several = n ? QString::fromUtf8(n->plural).section(QLatin1Char(' '), 0, 0) : u.table;
        if (!ones.contains(one))
            ones << one;
        if (!many.contains(several))
            many << several;
    }
    // Number agreement goes by the total over all tables: one row in each of two tables already
    // takes "usan" and "esos".
    const bool one = total == 1;
    const QString those = one ? (feminine ? QStringLiteral("esa ") : QStringLiteral("ese "))
                              : (feminine ? QStringLiteral("esas ") : QStringLiteral("esos "));
    const QString them = one ? (feminine ? QStringLiteral("elimínela") : QStringLiteral("elimínelo"))
                             : (feminine ? QStringLiteral("elimínelas") : QStringLiteral("elimínelos"));
    const QString other = (her ? QStringLiteral("otra ") : QStringLiteral("otro ")) + singular(parent);
    // A refused key change ends in "vuelva a intentarlo", which needs no noun.
    const QString again = deleting ? QStringLiteral("eliminar ") + (her ? QStringLiteral("la ") : QStringLiteral("el "))
                                         + singular(parent)
                                   : QStringLiteral("intentarlo");
    // All nine parts are filled in by one arg() call, so a percent sign in a row's name is left as
    // it is.
    return QStringLiteral("No se puede %1: %2 %3 %4. Asigne %5 a %6%7 o %8, y vuelva a %9.")
        .arg(subject, her ? QStringLiteral("la") : QStringLiteral("lo"), one ? QStringLiteral("usa") : QStringLiteral("usan"),
             listed(who), other, those, listed(one ? ones : many), them, again);
}

// `values` runs parallel to reference.columns and reference.parentColumns: the value at one index
// is what the row holds in its own column and what the parent should have in the matching one.
QString missing(const Schema::Reference &reference, const QVariantList &values)
{
    const Noun *noun = nounOf(reference.parent);
    // Gives an empty text when the reference does not include that parent column.
    auto valueOfParent = [&](const char *column) {
        const int i = int(reference.parentColumns.indexOf(QString::fromLatin1(column)));
        return i >= 0 ? shown(values.value(i)) : QString();
    };
    QString number, column;
    if (noun) {
        const int i = int(reference.parentColumns.indexOf(QString::fromLatin1(noun->number)));
        if (i >= 0) {
            number = shown(values.value(i));
            // The row's own column that carries the parent's number; the label is looked up by it,
            // since the two names may differ. It stays empty when the number is not part of the
            // reference, and then no label is found.
            column = reference.columns.value(i);
        }
    }
    QString within = noun ? QString::fromUtf8(noun->within) : QString();
    // The number of a contract means little without its employee, nor that of a GN_ANIVE row
    // without its tree, so these phrases are built from the other values of the reference.
    if (reference.parent == QLatin1String("NM_CONTR"))
        within = QStringLiteral(" del empleado ") + valueOfParent("COD_EMPL");
    else if (reference.parent == QLatin1String("GN_ANIVE"))
        within = QStringLiteral(" del árbol %1 %2").arg(valueOfParent("COD_ARBO"), valueOfParent("IDE_ARBO"));
    const QString what = article(noun) + singular(reference.parent) + (number.isEmpty() ? QString() : QLatin1Char(' ') + number)
                         + within;
    const QString label = labelOf(reference.table, column);
    // With a label the user can correct the field. For RMT_CARG 7 in BP_SINDN the text is "Código
    // Cargo: no existe el cargo 7 en el sindicato. Escoja uno de la lista."
    if (!label.isEmpty())
        return QStringLiteral("%1: no existe %2. Escoja %3 de la lista.")
            .arg(label, what, noun && noun->feminine ? QStringLiteral("una") : QStringLiteral("uno"));
    return QStringLiteral("No existe %1: otro usuario pudo eliminar%2. Actualice los datos y vuelva a intentarlo.")
        .arg(what, noun && noun->feminine ? QStringLiteral("la") : QStringLiteral("lo"));
}

QString explain(const Schema::Table &table, const Delta &delta, const DeltaRow &row, const QString &databaseText,
                const Query &query)
{
    // The required and duplicate errors are settled before any lookup, from the text and the delta
    // alone. When no column can be made out, the database's own text is returned.
    if (isRequiredError(databaseText)) {
        const QStringList columns = columnsNamed(table, databaseText);
        return columns.isEmpty() ? databaseText : required(columns.first());
    }
    if (isDuplicateError(databaseText))
        return duplicateOf(table, delta, row, databaseText);
    if (!isReferenceError(databaseText))
        return databaseText;
    // An update can fail on either side, so it may go through both blocks; an insert skips this
    // one because no row can refer to it yet.
    if (row.kind != TUpdateKind::ukInsert) {
        const std::vector<Users> users = usersOf(table, delta, row, query);
        if (!users.empty()) {
            const Noun *noun = nounOf(table.name);
            QString number, name;
            if (noun) {
                // Taken from the original row, which is how the user still knows it. A null or
                // absent number or name becomes an empty text, and refused() leaves it out.
                number = shown(valueOf(delta, row.original, table, QString::fromLatin1(noun->number)));
                if (noun->name)
                    name = shown(valueOf(delta, row.original, table, QString::fromLatin1(noun->name)));
            }
            return refused(table.name, number, name, users, row.kind == TUpdateKind::ukDelete);
        }
    }
    // A deleted row has no new values that could name a missing parent.
    if (row.kind != TUpdateKind::ukDelete) {
        for (const Schema::Reference *ref : Schema::referencesFrom(table.name)) {
            QVariantList values;
            if (!valuesOf(delta, row.current, table, ref->columns, values))
                continue;   // names nothing
            std::vector<QVariantList> rows;
            // A parent is reported missing only when its lookup ran and found nothing; a failed
            // lookup proves nothing. The first missing parent ends the search.
            if (query(QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(ref->parent, whereEqual(ref->parentColumns)),
                      values, rows)
                && rows.empty())
                return missing(*ref, values);
        }
    }
    // Reached when no lookup explains the error, for example because the row in the way has gone
    // in the meantime.
    return databaseText;
}

QString explain(QSqlDatabase &db, const Schema::Table &table, const Delta &delta, const DeltaRow &row,
                const QString &databaseText)
{
    // The empty Query is not called, since the other overload reaches its lookups only for a
    // reference error.
    if (!isReferenceError(databaseText))   // told without looking anything up
        return explain(table, delta, row, databaseText, Query());
    // The lookups run in a savepoint of their own: on PostgreSQL a failed one
    // would otherwise end the apply's transaction.
    QSqlQuery(db).exec(QStringLiteral("SAVEPOINT zelta_explain"));
    // Set by the lambda through its reference capture and read once explain() has returned.
    bool failed = false;
    const QString text = explain(table, delta, row, databaseText,
                                 [&](const QString &sql, const QVariantList &values, std::vector<QVariantList> &rows) {
                                     QSqlQuery q(db);
                                     q.setForwardOnly(true);
                                     // The assignment inside the return records the failure and
                                     // yields false in one step. On PostgreSQL the lookups after a
                                     // failed one fail as well until the rollback below, and
                                     // explain() passes over them.
                                     if (!q.prepare(sql))
                                         return !(failed = true);
                                     // Values are bound by position, in the order in which
                                     // whereEqual wrote the placeholders.
                                     for (int i = 0; i < values.size(); ++i)
                                         q.bindValue(i, values.at(i));
                                     if (!q.exec())
                                         return !(failed = true);
                                     const int width = q.record().count();
                                     while (q.next()) {
                                         QVariantList r;
                                         for (int i = 0; i < width; ++i)
                                             r << q.value(i);
                                         rows.push_back(std::move(r));
                                     }
                                     return true;
                                 });
    // Rolling back undoes nothing but the lookups, because the savepoint was set just before them.
    if (failed)
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK TO SAVEPOINT zelta_explain"));
    // Needed after a rollback too: ROLLBACK TO leaves the savepoint in place, and it would
    // otherwise stay open in the caller's transaction.
    QSqlQuery(db).exec(QStringLiteral("RELEASE SAVEPOINT zelta_explain"));
    return text;
}

} // namespace ReferenceMessages
