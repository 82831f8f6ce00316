// Query by example from any texts: the statement analysis, the field list,
// the fragment of the criteria grid and the statements of the launcher. The
// values of the additional filters and the company code are outside input:
// what reaches the statement keeps its quotes paired, or is refused with the
// conversion error.

#include "FuzzInput.h"

#include "platform/Exceptions.h"
#include "qbe/QbeAnalysis.h"
#include "qbe/QbeSql.h"

using namespace qbe;

namespace {

// Single quotes pair up: no literal is left open to swallow the rest.
bool quotesPaired(const QString &sql)
{
    return sql.count(QLatin1Char('\'')) % 2 == 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList in = fuzz::parts(data, size, 7);
    const QString &statement = in.at(0);
    const QbeStatementInfo info = AnalizarSQL(statement);

    QList<QbeDatasetField> fields;
    const QStringList names = in.at(1).split(QLatin1Char(','));
    for (int i = 0; i < names.size() && i < 40; ++i) {
        QbeDatasetField f;
        f.name = names.at(i);
        f.type = QString(QLatin1Char("SDI"[i % 3]));
        f.displayLabel = names.at(i);
        f.visible = i % 5 != 4;
        fields << f;
    }
    QStringList excluded{QStringLiteral("COD_EMPR")};
    const QbeFieldRecords records = ConstruirCampos(fields, info, excluded, {size % 2 == 0, size % 3 == 0});

    QbeFragmentInput input;
    const QStringList conditions = in.at(2).split(QLatin1Char('\n'));
    for (int i = 0; i < records.size() && i < conditions.size(); ++i)
        input.rows << QbeCriteriaRow{conditions.at(i), records.at(i).type, records.at(i).fieldName};
    input.ordering = in.at(3).split(QLatin1Char('\n'));
    input.table = DialogTable(in.at(4), records, size % 2 == 1);
    input.whereFlag = WhereFlag(in.at(5), int(size % 2));
    input.datePrompt = QStringLiteral("DD/MM/YYYY");
    QbeFieldRecords written = records;
    const QString fragment = QbeFragment(input, &written);

    // The company code and the filter values come from outside the grid.
    QbeFilters filters;
    filters.statusLetters = StatusLetters(in.at(6).left(8));
    filters.contractFilters = true;
    filters.employeeFilters = true;
    const QStringList values = in.at(6).split(QLatin1Char('\n'));
    for (int i = 0; i < kFilterCount && i < values.size(); ++i)
        filters.value(i) = values.at(i);
    const int tag = statement.contains(QLatin1String("WHERE"), Qt::CaseInsensitive) ? 1 : 0;
    for (int i = 0; i < kFilterCount && i < values.size(); ++i) {
        try {
            const QString condition = FilterCondition(values.at(i), QStringLiteral("C"), QStringLiteral("COD_CARG"));
            if (!quotesPaired(condition))
                fuzz::fail("a filter condition leaves a quote open:", condition);
        } catch (const EConvertError &) {
        }
    }
    try {
        const QString company = CompanyCondition(info, in.at(5), tag);
        // (the alias comes from the screen's own statement, not from outside)
        if (!info.GStTabEmpr.contains(QLatin1Char('\'')) && !quotesPaired(company))
            fuzz::fail("the company condition leaves a quote open:", company);
        KquerySql(statement, info, in.at(5), tag, fragment);
    } catch (const EConvertError &) {
    }
    try {
        const QbeJoinStatement join = KqueryJoinBase(statement, info, in.at(5), tag, filters, records);
        KqueryJoinFinish(join, join.commandText, fragment);
    } catch (const Exception &) {
    }
    return 0;
}
