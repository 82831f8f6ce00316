/*
 * Works out how the columns of a query are to be named, by searching its text rather than parsing
 * the SQL, and builds field records from that. AnalizarSQL reads the part from FROM up to WHERE
 * for the first table or its alias, and for a join also collects names from the select list.
 * ConstruirCampos combines this with the dataset's fields, leaving out excluded, audit and
 * non-data ones. Names of a join are matched to fields by position, so both lists must have the
 * same order.
 */
#include "qbe/QbeAnalysis.h"

#include <algorithm>

namespace qbe {

namespace {

bool isBlank(QChar c)
{
    // A NUL counts as a blank here, which QChar::isSpace would not accept.
    return c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QChar(0)
        || c == QLatin1Char('\t');
}

QStringList words(const QString &text)
{
    QStringList out;
    QString current;
    for (QChar c : text) {
        if (isBlank(c)) {
            if (!current.isEmpty())
                out << current;
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        out << current;
    return out;
}

// The select list without its first word ("SELECT"), split at commas; each
// item's last word.
QStringList selectListNames(const QString &select)
{
    // Skips the leading blanks and then the first word, whatever it is.
    qsizetype i = 0;
    while (i < select.size() && isBlank(select.at(i)))
        ++i;
    while (i < select.size() && !isBlank(select.at(i)))
        ++i;
    QStringList names;
    const QStringList items = select.mid(i).split(QLatin1Char(','));
    for (const QString &item : items) {
        const QStringList w = words(item);
        // The last word is the alias where there is one: "SELECT A.COD AS C, B.NOM" gives C and
        // B.NOM. An empty item still adds an empty name, so the positions after it do not shift.
        const QString kept = w.isEmpty() ? QString() : w.last();
        // The test looks at the last word alone: "DISTINCT A" still gives A, while an item that
        // ends in DISTINCT adds no name and takes up no position.
        if (kept.contains(QLatin1String("DISTINCT"), Qt::CaseInsensitive))
            continue;
        names << kept;
    }
    return names;
}

bool isAuditColumn(const QString &name)
{
    return name.compare(QLatin1String("ACT_USUA"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ACT_HORA"), Qt::CaseInsensitive) == 0
        || name.compare(QLatin1String("ACT_ESTA"), Qt::CaseInsensitive) == 0;
}

} // namespace

QbeStatementInfo AnalizarSQL(const QString &commandText)
{
    QbeStatementInfo info;
    const qsizetype fromPos = commandText.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
    // Without a FROM there is nothing to analyse, and the info goes back as it was constructed.
    if (fromPos < 0)
        return info;
    QString t = commandText.mid(fromPos);
    const qsizetype wherePos = t.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (wherePos >= 0)
        t.truncate(wherePos);

    const QString upper = t.toUpper();
    info.FBoBiEmple = upper.contains(QLatin1String("BI_EMPLE"));
    info.FBoNmContr = upper.contains(QLatin1String("NM_CONTR"));
    // A join is recognised by a comma in the table part; the JOIN keyword is not looked for.
    info.FExJoin = t.contains(QLatin1Char(','));

    // Word 1 is FROM, word 2 the first table; a later word before the comma is
    // its alias (the last one wins, so "X AS S" gives S).
    int word = 0;
    bool inWord = false;
    for (QChar c : t) {
        if (c == QLatin1Char(','))
            break;
        if (isBlank(c)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            ++word;
            // For "FROM CLIENTES C" word 2 gathers CLIENTES; word 3 then clears it and gathers C,
            // so GStTabEmpr ends as C with FExAlias set.
            if (word >= 3) {
                info.FExAlias = true;
                info.GStTabEmpr.clear();
            }
        }
        if (word >= 2)
            info.GStTabEmpr += c;
    }

    // Without a join ConstruirCampos does not use the select list, so it is not split.
    if (info.FExJoin)
        info.FCampos = selectListNames(commandText.left(fromPos));
    return info;
}

// Builds a record for each field that passes the filters, in dataset order. excluirCampos changes
// for the caller too: CAS_CONT is taken out when a visible field has that name and is otherwise
// put in. This has to happen before the loop, which tests the fields against that list.
QbeFieldRecords ConstruirCampos(const QList<QbeDatasetField> &fields, const QbeStatementInfo &info,
                                QStringList &excluirCampos, const QbeBuildOptions &options)
{
    const QString casCont = QStringLiteral("CAS_CONT");
    bool casContVisible = false;
    for (const QbeDatasetField &f : fields)
        if (f.name.compare(casCont, Qt::CaseInsensitive) == 0 && f.visible)
            casContVisible = true;
    if (casContVisible)
        excluirCampos.removeIf([&](const QString &s) { return s.trimmed().compare(casCont, Qt::CaseInsensitive) == 0; });
    else if (!excluirCampos.contains(casCont, Qt::CaseInsensitive))
        excluirCampos << casCont;

    // A "*" in the select list hides how many columns it stands for: then no
    // position can be matched and every field keeps its plain name.
    const bool byPosition = info.FExJoin
        && std::none_of(info.FCampos.cbegin(), info.FCampos.cend(),
                        [](const QString &c) { return c.contains(QLatin1Char('*')); });

    QbeFieldRecords records;
    // The index also counts the fields that are skipped, because it is the position in FCampos as
    // well. With the names A.X, A.Y and B.Z and the second field skipped, the third still gets
    // B.Z.
    for (qsizetype i = 0; i < fields.size(); ++i) {
        const QbeDatasetField &f = fields[i];
        if (f.kind != QbeFieldKind::Data)
            continue;
        if (!options.refrescar && f.name.compare(QLatin1String("COD_EMPR"), Qt::CaseInsensitive) == 0)
            continue;
        const QString trimmed = f.name.trimmed();
        const bool excluded = std::any_of(excluirCampos.cbegin(), excluirCampos.cend(), [&](const QString &s) {
            return s.trimmed().compare(trimmed, Qt::CaseInsensitive) == 0;
        });
        if (excluded)
            continue;
        if (!options.auditor && isAuditColumn(f.name))
            continue;

        QbeFieldRecord r;
        // A field past the end of the select list keeps its plain name, since the next branch
        // excludes joins. Without a join, alias S and field COD give S.COD.
        if (byPosition && i < info.FCampos.size())
            r.fieldName = info.FCampos[i];
        else if (info.FExAlias && !info.FExJoin)
            r.fieldName = info.GStTabEmpr + QLatin1Char('.') + f.name;
        else
            r.fieldName = f.name;
        // Cut after the alias is added, so the limit covers the whole name with alias and dot.
        r.fieldName.truncate(kMaxText);
        r.description = f.displayLabel.left(kMaxText);
        r.type = f.type;
        records << r;
    }
    return records;
}

} // namespace qbe
