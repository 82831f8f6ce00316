#pragma once
// The SQL that query by example produces, as plain functions over plain values.
//
// Two halves. The dialog turns its criteria rows and ordering entries into a
// fragment (QbeFragment): an optional " where ", parenthesised conditions
// joined by " and ", an optional " order by " list. The launcher then builds
// the statement its dataset runs: the base statement plus the company
// condition plus the fragment (KquerySql), or, with status or additional
// filters, a statement over the contracts table NM_CONTR and the employees
// table BI_EMPLE (KqueryJoinSql).
//
// The launcher fires its OnSetupParametros event between building the
// statement and appending the fragment; both statements are therefore offered
// in two steps (...Base, then ...Finish) besides the one-call form.
//
// Conditions typed in the criteria grid are written into the statement as the
// user typed them (that is what the grid is for). Values that come from the
// additional filters and the company code are checked before they reach the
// text: a number must be a number, a quoted literal has its quotes doubled and
// an operator value may only hold an operator and literals. A value that does
// not pass raises EConvertError naming the value.

#include "qbe/QbeTypes.h"

namespace qbe {

// The dialog's table qualifier (gStTabla) at start: empty when the table name
// lists several tables (has a comma); else the name and a full stop when some
// field record's name contains COD_EMPL; else empty. With the filters page
// allowed, the first full stop is removed again (the qualifier rule adds it).
QString DialogTable(const QString &tableName, const QbeFieldRecords &records, bool filtersAllowed);

// The qualifier rule: blank gives none; a value without a full stop gets one
// appended; a value with a full stop is used as it is, except "." alone, which
// gives none.
QString QbeQualifier(const QString &table);

// The qualifier for one field: none when the name already has a full stop.
QString QualifyField(const QString &qualifier, const QString &fieldName);

// Whether a text holds a piece of a date format: the date separator next to
// "Y", "M" or "D" (any case). A date cell holding one is an untouched or
// partly overwritten date prompt, never a date.
bool HasDateFormatFragment(const QString &text, QChar dateSeparator);

// Criteria part of the fragment. Writes each row's condition (cut to
// kMaxText) into the matching record's expression when `records` is given
// (row i to record i).
QString CriteriaFragment(const QbeFragmentInput &input, QbeFieldRecords *records = nullptr);

// Ordering part of the fragment: " order by " and the valid entries.
QString OrderFragment(const QStringList &ordering, const QString &qualifier);

// The whole fragment the dialog appends to its result text.
QString QbeFragment(const QbeFragmentInput &input, QbeFieldRecords *records = nullptr);

// The where flag handed to the dialog: 1 when no company condition will be
// added (code empty or "0") and the base statement has no WHERE (tag 0).
int WhereFlag(const QString &codEmpr, int tag);

// Whether a company code asks for a company condition (neither empty nor "0").
bool HasCompany(const QString &codEmpr);

// The company code checked to be a number (blanks around it dropped).
// Raises EConvertError otherwise.
QString CheckedCompanyCode(const QString &codEmpr);

// The company condition of the simple statement, upper-cased; empty without a
// company.
QString CompanyCondition(const QbeStatementInfo &info, const QString &codEmpr, int tag);

// Simple statement before the fragment: the trimmed base statement and the
// company condition. This is the command text when OnSetupParametros fires.
QString KquerySqlBase(const QString &baseStatement, const QbeStatementInfo &info,
                      const QString &codEmpr, int tag);
// Final text: the (possibly changed) command text, trimmed, and the fragment.
QString KqueryFinish(const QString &commandText, const QString &fragment);
QString KquerySql(const QString &baseStatement, const QbeStatementInfo &info,
                  const QString &codEmpr, int tag, const QString &fragment);

// Whether the launcher's click runs the joined statement: a filter flag is set
// or there are status letters.
bool NeedsJoin(const QbeFilters &filters);

// The status letters present, in the order A, I, P, J, B; other letters are
// ignored.
QString StatusLetters(const QString &letters);

// One additional-filter condition for value V on table N, column K; empty when
// V is empty. `label` names the filter in the error raised for a bad value.
QString FilterCondition(const QString &value, const QString &table, const QString &column,
                        const QString &label = QString());

// The joined statement, first step.
struct QbeJoinStatement {
    QString commandText; // select, FROM part, company condition and join text
    QString from;        // the FROM part with the added tables (F)
    QString alias;       // the first table's qualifier (A)
    QString company;     // the company condition (W), possibly empty
    bool contractLevel = false; // some field record names NRO_CONT
    bool whereOpen = false;     // the command text already has a WHERE
};

// Raises Exception when the base statement has its own WHERE (tag non-zero):
// the contracts and employees tables cannot be added behind it. Without a
// company condition the join text opens the WHERE clause itself.
QbeJoinStatement KqueryJoinBase(const QString &baseStatement, const QbeStatementInfo &info,
                                const QString &codEmpr, int tag, const QbeFilters &filters,
                                const QbeFieldRecords &records);
// Final text from the (possibly changed) command text and the fragment. A
// fragment that opens its own " where " behind a WHERE already written is
// joined with " and " instead.
QString KqueryJoinFinish(const QbeJoinStatement &join, const QString &commandText,
                         const QString &fragment);
QString KqueryJoinSql(const QString &baseStatement, const QbeStatementInfo &info,
                      const QString &codEmpr, int tag, const QbeFilters &filters,
                      const QbeFieldRecords &records, const QString &fragment);

} // namespace qbe
