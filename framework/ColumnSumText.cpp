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

QString SumSql(const QString &commandText, const QString &fieldName)
{
    qsizetype from = commandText.indexOf(QLatin1String("from"));
    if (from < 0)
        from = commandText.indexOf(QLatin1String("FROM"));
    if (from < 0)
        from = commandText.indexOf(QLatin1String("from"), 0, Qt::CaseInsensitive);
    const QString tail = from < 0 ? QString() : commandText.mid(from);
    return QStringLiteral(" SELECT sum(") + fieldName + QStringLiteral(")") + tail;
}

QString SumMessage(const QString &displayLabel, double sum)
{
    return displayLabel + QStringLiteral(" : ") + FormatFloat(QStringLiteral("#,###.##"), sum);
}

} // namespace ColumnSumText
