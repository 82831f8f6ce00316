/*
 * Turns a screen's query into one that sums a single column, and words the result. SumSql keeps
 * the query from its "from" onwards and passes that tail through WithoutOrder, so joins and
 * conditions stay while the final ordering goes. Summable is the check to make on the field's type
 * beforehand.
 */
#include "framework/ColumnSumText.h"

#include "platform/SysUtils.h"

namespace ColumnSumText {

QString NotApplicableMessage()
{
    return QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!");
}

bool Summable(TFieldType type)
{
    return type == TFieldType::ftSmallint || type == TFieldType::ftInteger || type == TFieldType::ftFloat;
}

QString WithoutOrder(const QString &tail)
{
    // The last ORDER BY outside quotes and parentheses, where blanks and line
    // breaks may stand between its two words.
    qsizetype cut = -1;
    int depth = 0;
    QChar quote;
    for (qsizetype i = 0; i < tail.size(); ++i) {
        const QChar c = tail.at(i);
        // Inside quotes only the same quote ends the text. A doubled quote, as in 'it''s', closes
        // and reopens at once, so the scan stays in step.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && tail.mid(i, 5).compare(QLatin1String("order"), Qt::CaseInsensitive) == 0
                   && (i == 0 || !tail.at(i - 1).isLetterOrNumber())) {
            qsizetype j = i + 5;
            const qsizetype blanks = j;
            while (j < tail.size() && tail.at(j).isSpace())
                ++j;
            // At least one blank must follow "order", and "by" must end as a word. In "from t
            // order by a" the cut falls at 7, leaving "from t ".
            if (j > blanks && tail.mid(j, 2).compare(QLatin1String("by"), Qt::CaseInsensitive) == 0
                && (j + 2 == tail.size() || !tail.at(j + 2).isLetterOrNumber()))
                cut = i;
        }
    }
    return cut < 0 ? tail : tail.left(cut);
}

QString SumSql(const QString &commandText, const QString &fieldName)
{
    qsizetype from = commandText.indexOf(QLatin1String("from"));
    if (from < 0)
        from = commandText.indexOf(QLatin1String("FROM"));
    if (from < 0)
        from = commandText.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
    // Without any "from" the tail is empty and the result is a bare SELECT sum(...).
    const QString tail = from < 0 ? QString() : commandText.mid(from);
    return QStringLiteral(" SELECT sum(") + fieldName + QStringLiteral(")") + WithoutOrder(tail);
}

QString SumMessage(const QString &displayLabel, double sum)
{
    return displayLabel + QStringLiteral(" : ") + FormatFloat(QStringLiteral("#,###.##"), sum);
}

} // namespace ColumnSumText
