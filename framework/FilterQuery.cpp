/*
 * Works on the query as plain text, looking for keywords as substrings without parsing SQL.
 * MainTableAlias finds the alias a caller can put in TComposition. Compose uses it to choose which
 * spelling of the company condition to look for, and so where to cut the base query.
 */
#include "framework/FilterQuery.h"

#include <QRegularExpression>
#include <QStringList>

namespace FilterQuery {

namespace {

const QString kWhere = QStringLiteral("WHERE");

// Every "WHERE" of the text removed, whatever its case.
QString WithoutWhere(QString text)
{
    qsizetype at;
    while ((at = text.indexOf(kWhere, 0, Qt::CaseInsensitive)) >= 0)
        text.remove(at, kWhere.size());
    return text;
}

// The base query up to, not including, the first occurrence of `condition` in
// its upper-cased text; empty when it does not occur.
QString HeadBefore(const QString &base, const QString &condition)
{
    const qsizetype at = base.toUpper().indexOf(condition);
    return at < 0 ? QString() : base.left(at);
}

} // namespace

QString MainTableAlias(const QString &commandText, const QString &mainTable)
{
    const QString upper = commandText.toUpper();
    const qsizetype from = upper.indexOf(QLatin1String("FROM"));
    if (from < 0)
        return QString();
    QString list = upper.mid(from + 4);
    const qsizetype where = list.indexOf(kWhere);
    if (where >= 0)
        list.truncate(where);
    const QString table = mainTable.trimmed().toUpper();
    if (table.isEmpty())
        return QString();
    // "FROM empleados e, cargos c" with table "empleados" gives the items "EMPLEADOS E" and
    // "CARGOS C", and the result "E".
    const QStringList items = list.trimmed().split(QLatin1Char(','));
    for (const QString &raw : items) {
        const QString item = raw.trimmed();
        const qsizetype blank = item.indexOf(QRegularExpression(QStringLiteral("\\s")));
        if (item.contains(table) && blank >= 0)
            return item.mid(blank + 1).trimmed();
    }
    return QString();
}

QString Compose(const TComposition &c)
{
    const QString &base = c.base;
    QString head;
    QString conditions = c.conditions;
    const qsizetype where = base.indexOf(kWhere, 0, Qt::CaseInsensitive);
    if (where < 0) {
        head = base;
    } else {
        // The company condition written as "= T" however the base spaced it.
        QString rest = base.mid(where + kWhere.size());
        // With company "1", "COD_EMPR =1" becomes "COD_EMPR = 1", the form the tests below compare
        // with.
        rest.replace(QStringLiteral("=") + c.company, QStringLiteral("= ") + c.company);
        const QString restUpper = rest.trimmed().toUpper();
        const QString company = QStringLiteral("COD_EMPR = ") + c.company;
        const QString qualified = c.alias.toUpper() + QLatin1Char('.') + company;
        // With company 1 and no alias, "SELECT * FROM T WHERE A = 2 AND COD_EMPR = 1" is cut after
        // "AND ". Conditions of "WHERE COD_EMPR = 1 AND B = 3" lose their WHERE and continue from
        // there.
        if (c.alias.isEmpty() && !restUpper.startsWith(company)) {
            head = HeadBefore(base, company);
            conditions = WithoutWhere(conditions);
        } else if (!c.alias.isEmpty() && !restUpper.startsWith(qualified)) {
            head = HeadBefore(base, qualified);
            conditions = WithoutWhere(conditions);
        } else {
            head = base.left(where);
        }
    }
    return head + QLatin1Char(' ') + conditions + QLatin1Char(' ') + c.order;
}

} // namespace FilterQuery
