/*
 * Sorts texts in place with a Spanish collator.
 */
#include "framework/ReadingOrder.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

void SortForReading(QStringList &texts)
{
    QCollator collator{QLocale(QLocale::Spanish)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setIgnorePunctuation(false);
    // Digit runs compare by numeric value, so "Zona 2" comes before "Zona 10".
    collator.setNumericMode(true);
    std::stable_sort(texts.begin(), texts.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
}
