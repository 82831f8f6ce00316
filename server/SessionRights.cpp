/*
 * Turns a user type and its flag string into a set of rights, and decides whether a delta row or a
 * statement text goes beyond them. Each check answers with a refusal text, and an empty text means
 * the change may go on. The row check and the statement check both pass through changeRefusal, so
 * the append-only rule and the three change rights are decided in one place. The row check then
 * also compares the row's company with those the user holds.
 */
#include "server/SessionRights.h"

#include "platform/Exceptions.h"

#include <QRegularExpression>

SessionRights SessionRights::fromProfile(const QString &userType, const QString &flags)
{
    const QString type = userType.trimmed().toUpper();
    const QString f = flags.trimmed().toUpper();
    // A flag string of any length but nine makes each flag false. For example "SNNSSNNNN" grants
    // modify, query and print.
    auto flag = [&](int i) { return f.size() == 9 && f.at(i) == QLatin1Char('S'); };
    SessionRights r;
    if (type == QLatin1String("C")) {
        r.modify = flag(0);
        r.insert = flag(1);
        r.remove = flag(2);
        r.query = flag(3);
        r.print = flag(4);
    } else if (type == QLatin1String("D")) {
        r.modify = r.insert = r.remove = r.query = r.print = true;
    } else if (type == QLatin1String("A")) {
        r.query = r.print = true;
    }
    // Insert and remove stay as they were: "SSSNSNNNN" leaves only those two.
    if (!r.query)
        r.modify = r.print = false;
    return r;
}

namespace Rights {
namespace {

bool isAppendOnly(const QString &table)
{
    return table.compare(QLatin1String(kAppendOnlyTable), Qt::CaseInsensitive) == 0;
}

// The company of the row's values, or nullopt when the field is null.
std::optional<int> companyOf(const Row &values, int field)
{
    // The field is -1 when the delta has no company column, and a row may hold fewer values than
    // the delta has fields; both count as null.
    if (field < 0 || std::size_t(field) >= values.size() || values[std::size_t(field)].isNull())
        return std::nullopt;
    try {
        return values[std::size_t(field)].toInt();
    } catch (const EConvertError &) {
        return -1; // no company has that code
    }
}

} // namespace

QString changeRefusal(const SessionRights &rights, TUpdateKind kind, const QString &table)
{
    // Tested before the rights, so a session without any right can still add audit rows.
    if (isAppendOnly(table)) {
        if (kind == TUpdateKind::ukInsert)
            return QString();
        return QStringLiteral("Los registros de auditoría (%1) no se pueden modificar ni borrar; "
                              "registre la corrección como una operación nueva")
            .arg(QLatin1String(kAppendOnlyTable));
    }
    switch (kind) {
    case TUpdateKind::ukModify: return rights.modify ? QString() : QString::fromUtf8(kNoModify);
    case TUpdateKind::ukInsert: return rights.insert ? QString() : QString::fromUtf8(kNoInsert);
    case TUpdateKind::ukDelete: return rights.remove ? QString() : QString::fromUtf8(kNoDelete);
    }
    return QString::fromUtf8(kNoModify);
}

QString companyRefusal(const QString &user, int company)
{
    return QStringLiteral("El usuario %1 no tiene acceso a la empresa %2").arg(user).arg(company);
}

QString rowRefusal(const SessionRights &rights, const QString &user, const QList<int> &companies,
                   const Schema::Table &table, const Delta &delta, const DeltaRow &row)
{
    QString refusal = changeRefusal(rights, row.kind, table.name);
    if (!refusal.isEmpty() || !Schema::column(table, QStringLiteral("COD_EMPR")))
        return refusal;
    // Stays -1 when no field matches; the loop condition ends the search at the first match.
    int field = -1;
    for (std::size_t i = 0; i < delta.fields.size() && field < 0; ++i)
        if (delta.fields[i].name.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0)
            field = int(i);
    // A null company is no company's row; the table's NOT NULL decides on it.
    for (const Row *values : {&row.original, &row.current}) {
        // Both versions count: moving a row from held company 1 to company 2 fails on the current
        // values, and the reverse move on the original ones.
        const std::optional<int> company = companyOf(*values, field);
        if (company && !companies.contains(*company))
            return companyRefusal(user, *company);
    }
    return QString();
}

std::optional<StatementTarget> statementTarget(const QString &sql)
{
    // An optional schema prefix and double quotes are skipped, so "UPDATE public.gn_usuar" gives
    // ukModify and GN_USUAR.
    static const QRegularExpression head(
        QStringLiteral("^\\s*(INSERT\\s+INTO|UPDATE|DELETE(?:\\s+FROM)?)\\s+(?:\"?[A-Za-z_][A-Za-z0-9_]*\"?\\s*\\.\\s*)?"
                       "\"?([A-Za-z_][A-Za-z0-9_]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return std::nullopt;
    // The three verbs have six letters each, so this cuts off INTO or FROM and the blanks before
    // it.
    const QString verb = m.captured(1).left(6).toUpper();
    const TUpdateKind kind = verb == QLatin1String("INSERT")   ? TUpdateKind::ukInsert
                             : verb == QLatin1String("UPDATE") ? TUpdateKind::ukModify
                                                               : TUpdateKind::ukDelete;
    return StatementTarget{kind, m.captured(2).toUpper()};
}

QString statementRefusal(const SessionRights &rights, const QString &sql)
{
    const std::optional<StatementTarget> target = statementTarget(sql);
    if (!target)
        return QString();
    return changeRefusal(rights, target->kind, target->table);
}

} // namespace Rights
