/*
 * Holds the fixed list of providers and decides what SQL a read runs and which table an apply
 * changes. build() fills the list once, with providers that carry their own query and others that
 * run the client's text. readSql and applyTable take a provider obtained through find() or all()
 * and throw EDatabaseError when the request is not allowed. Their checks on client text work on
 * the words left after codeOnly() has blanked strings and comments, so a name inside a literal
 * does not count.
 */
#include "server/Providers.h"

#include "platform/Exceptions.h"
#include "server/Schema.h"
#include "server/ServerSql.h"

#include <QRegularExpression>

namespace Providers {
namespace {

// Builds a provider with its own query and leaves `applies` at its default, true. The parameter is
// the column name without underscores: an extraKey of RMT_VIGE adds "AND RMT_VIGE = :RMTVIGE".
Provider detail(const char *name, const char *table, const char *extraKey = nullptr)
{
    Provider p;
    p.name = QString::fromLatin1(name);
    p.table = QString::fromLatin1(table);
    QString where = QStringLiteral("COD_EMPR = :CODEMPR AND RMT_SIND = :RMTSIND");
    if (extraKey)
        where += QStringLiteral(" AND %1 = :%2").arg(QLatin1String(extraKey), QString::fromLatin1(extraKey).remove('_'));
    // The table has to be in the schema, because its key is read here without a test; the key
    // gives the rows a fixed order.
    const Schema::Table *t = Schema::table(p.table);
    p.query = QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(p.table, where, t->key.join(QStringLiteral(", ")));
    return p;
}

// Leaves `query` empty, which is what makes readSql use the command text. `table` then serves as
// the default SELECT when no text is sent and as the target of an apply.
Provider clientSql(const char *name, const char *table, bool applies)
{
    Provider p;
    p.name = QString::fromLatin1(name);
    p.table = QString::fromLatin1(table);
    p.applies = applies;
    return p;
}

// The order of the push_back calls is the order all() promises, so a new provider must not be
// slipped in at random.
std::vector<Provider> build()
{
    std::vector<Provider> v;
    // The unions: the main one runs the screen's query, the details their own.
    v.push_back(clientSql("DtsPBpSindi", "BP_SINDI", true));
    v.push_back(detail("DtsPBpSindo", "BP_SINDO"));
    v.push_back(detail("DtsPBpSindl", "BP_SINDL"));
    v.push_back(detail("DtsPBpSindr", "BP_SINDR"));
    v.push_back(detail("DtsPBpSinda", "BP_SINDA"));
    v.push_back(detail("DtsPBpSindv", "BP_SINDV"));
    v.push_back(detail("DtsPBpSindn", "BP_SINDN", "RMT_VIGE"));
    v.push_back(detail("DtsPBpSinde", "BP_SINDE", "RMT_VIGE"));
    v.push_back(detail("DtsPBpSinds", "BP_SINDS", "RMT_REGI"));
    v.push_back(detail("DtsPBpSindc", "BP_SINDC"));
    // Any SQL of the client, applied to the one table it reads.
    v.push_back(clientSql("DtsPTemporal", "", true));
    // Companies, a user's companies, exports.
    Provider empre;
    empre.name = QStringLiteral("DtsGnEmpre");
    empre.table = QStringLiteral("GN_EMPRE");
    empre.query = QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR");
    empre.applies = false;
    v.push_back(empre);
    v.push_back(clientSql("DtsPGnUempr", "GN_UEMPR", false));
    v.push_back(clientSql("DtsPExpExcel", "", false));
    // Notes.
    v.push_back(clientSql("DtsPGnNotas", "GN_NOTAS", true));
    v.push_back(clientSql("DtsPGnConot", "GN_CONOT", true));
    v.push_back(clientSql("DtsPGnNfile", "GN_NFILE", true));
    v.push_back(clientSql("DtsPGnUsuar", "GN_USUAR", false));
    v.push_back(clientSql("DtsPExiste", "GN_NOTAS", false));
    // The server's history of the session's companies (AuditTrail.h): the
    // server writes its query; nothing is applied.
    v.push_back(clientSql("DtsPGnHisto", "GN_HISTO", false));
    return v;
}

// The text with quoted strings and comments blanked out, and quoted names
// without their quotes (a quoted name still names its table or column).
QString codeOnly(const QString &sql)
{
    // A doubled quote stays inside its string, so 'it''s' is one match. The dot option lets a
    // block comment run over several lines, and the lazy .*? ends it at the first closing mark.
    static const QRegularExpression quoted(QStringLiteral("'(?:[^']|'')*'|\"[^\"]*\"|--[^\\n\\r]*|/\\*.*?\\*/"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QString s = sql;
    // The matches come from `sql` while the edits go to `s`. Each edit keeps the length, so the
    // offsets of later matches still fit.
    auto it = quoted.globalMatch(sql);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1Char('"'))) {
            s[m.capturedStart()] = QLatin1Char(' ');
            s[m.capturedEnd() - 1] = QLatin1Char(' ');
            continue;
        }
        s.replace(m.capturedStart(), m.capturedLength(), QString(m.capturedLength(), QLatin1Char(' ')));
    }
    return s;
}

QStringList wordsOf(const QString &sql)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QStringList out;
    auto it = word.globalMatch(codeOnly(sql));
    while (it.hasNext())
        out << it.next().captured(0).toUpper();
    return out;
}

} // namespace

const std::vector<Provider> &all()
{
    // Built at the first call and unchanged afterwards, so the pointers find() returns stay valid
    // for the rest of the program.
    static const std::vector<Provider> providers = build();
    return providers;
}

const Provider *find(const QString &name)
{
    for (const Provider &p : all())
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

QStringList tablesNamed(const QString &sql)
{
    QStringList out;
    // Every word is tried against the schema, wherever it stands in the statement; an alias
    // spelled like a table therefore counts as that table.
    for (const QString &w : wordsOf(sql))
        if (!out.contains(w) && Schema::table(w))
            out << w;
    return out;
}

bool isProtectedTable(const QString &table)
{
    // The history table is listed too, so applyTable refuses it even when a client's text names
    // it.
    static const QStringList tables{QStringLiteral("GN_USUAR"), QStringLiteral("GN_UEMPR"), QStringLiteral("GN_UPROG"),
                                    QStringLiteral("GN_HISTO")};
    return tables.contains(table.toUpper());
}

bool isHiddenColumn(const QString &column)
{
    return column.compare(QLatin1String("PAS_HASH"), Qt::CaseInsensitive) == 0;
}

QString readSql(const Provider &provider, const QString &commandText, int maxLength)
{
    // A provider's own query returns before the checks, which concern client text.
    if (!provider.query.isEmpty())
        return provider.query;
    QString sql = commandText.trimmed();
    if (sql.isEmpty()) {
        if (provider.table.isEmpty())
            throw EDatabaseError(QStringLiteral("%1: no SQL command was sent").arg(provider.name));
        sql = QStringLiteral("SELECT * FROM ") + provider.table;
    }
    // A maxLength of 0 or less means no limit.
    if (maxLength > 0 && sql.size() > maxLength)
        throw EDatabaseError(QStringLiteral("%1: the command text is longer than %2 characters")
                                 .arg(provider.name).arg(maxLength));
    // Comes before the test of the first word, which can speak for the whole text only when there
    // is a single statement.
    ServerSql::requireSingleStatement(sql);
    const QStringList words = wordsOf(sql);
    // The list is empty when the text holds nothing but comments or strings. A comment before
    // SELECT does no harm, as it is already blanked.
    if (words.isEmpty() || (words.first() != QLatin1String("SELECT") && words.first() != QLatin1String("WITH")))
        throw EDatabaseError(QStringLiteral("%1: only a SELECT statement can be read").arg(provider.name));
    // Any use of the name is refused, be it in the select list, a condition or between double
    // quotes.
    for (const QString &w : words)
        if (isHiddenColumn(w))
            throw EDatabaseError(QStringLiteral("%1: the column %2 cannot be read").arg(provider.name, w));
    return sql;
}

QString applyTable(const Provider &provider, const QString &commandText)
{
    if (!provider.applies)
        throw EDatabaseError(QStringLiteral("%1: this provider does not apply changes").arg(provider.name));
    QString table = provider.table;
    if (table.isEmpty()) {
        // Each table is listed once, so a table joined to itself still counts as one and can be
        // applied to.
        const QStringList tables = tablesNamed(commandText);
        if (tables.isEmpty())
            throw EDatabaseError(QStringLiteral("%1: the command text reads no table that can be changed")
                                     .arg(provider.name));
        if (tables.size() > 1)
            throw EDatabaseError(QStringLiteral("%1: a command text over several tables (%2) cannot be applied")
                                     .arg(provider.name, tables.join(QStringLiteral(", "))));
        table = tables.first();
    }
    // Tested after the table is settled, so it covers a provider's fixed table as well as one
    // found in the command text.
    if (isProtectedTable(table))
        throw EDatabaseError(QStringLiteral("%1: the table %2 cannot be changed through a provider")
                                 .arg(provider.name, table));
    return table;
}

} // namespace Providers
