/*
 * Small decisions on keys, captions, editing and pasted fields are worked out here from the
 * arguments alone. No call leaves state behind for the next. PopupCaption writes the menu entry
 * for a column title, and ColumnOfCaption finds the column again from that entry's text.
 */
#include "framework/RecordRules.h"

#include <Qt>

namespace RecordRules {

QChar UpperCaseKey(QChar key)
{
    const char16_t c = key.unicode();
    if (c >= u'a' && c <= u'z')
        return QChar(char16_t(c - u'a' + u'A'));
    return key;
}

QString PopupCaption(const QString &title)
{
    QString caption = title;
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    return caption;
}

int ColumnOfCaption(const QStringList &titles, const QString &caption)
{
    QString wanted = caption.trimmed();
    const qsizetype amp = wanted.indexOf(QLatin1Char('&'));
    // "R&&D", the caption made from the title "R&D", loses one "&" here and equals the title
    // again.
    if (amp >= 0)
        wanted.remove(amp, 1);
    // The menu's hot-key marker may have stood before a blank.
    wanted = wanted.trimmed();
    for (int i = 0; i < titles.size(); ++i)
        if (titles[i].trimmed() == wanted)
            return i;
    return -1;
}

TEditRule EditRule(int recordCount, const QString &permModificar)
{
    TEditRule rule;
    if (recordCount <= 0) {
        rule.editButton = false;
        rule.autoEdit = false;
    } else {
        // editButton keeps its default of true here. Just an exact "N" stops typing, so an empty
        // permission text allows it.
        rule.autoEdit = permModificar != QLatin1String("N");
    }
    return rule;
}

TPasteSource PasteSourceOf(const QString &fieldName)
{
    const QString name = fieldName.toUpper();
    if (name == QLatin1String("ACT_USUA"))
        return TPasteSource::Usuario;
    if (name == QLatin1String("ACT_HORA"))
        return TPasteSource::HoraServidor;
    if (name == QLatin1String("ACT_ESTA"))
        return TPasteSource::Creado;
    return TPasteSource::Copiado;
}

bool MayAppendRow(int key, bool lastColumn)
{
    return key == Qt::Key_Down || (key == Qt::Key_Tab && lastColumn);
}

} // namespace RecordRules
