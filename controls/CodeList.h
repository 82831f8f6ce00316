#pragma once
// The code lists behind the code boxes: a visible list of texts (Items) and a
// parallel list of codes (Codigos); item i stands for code i.

#include <QList>
#include <QString>
#include <QStringList>

// Index of the item that stands for `code`: -1 when the code is empty or not
// in the list (the first match when it occurs more than once).
int IndexOfCode(const QStringList &codigos, const QString &code);
// The code of item `index`; empty when nothing is selected (-1) or the lists
// are shorter than the index.
QString CodeAt(const QStringList &codigos, int index);
// The codes of several selected items, in the order of the indexes.
QStringList CodesAt(const QStringList &codigos, const QList<int> &indexes);
