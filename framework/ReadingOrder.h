#pragma once
// Texts in the order a user reads them in a list: alphabetically by the
// Spanish collation of the locale, letter case ignored and accented letters
// sorted with their base letters ("Ciudad", "COD_EMPR", "Código", "Estado",
// "Área" sorts with the A's), instead of by raw UTF-16 code (which puts every
// capital before every small letter and accented initials after Z).

#include <QStringList>

// Sorts `texts` in reading order; texts the collation finds equal keep their order.
void SortForReading(QStringList &texts);
