/*
 * Converts between codes and their positions in a list; an unknown code gives -1 and a bad
 * position an empty text.
 */
#include "controls/CodeList.h"

int IndexOfCode(const QStringList &codigos, const QString &code)
{
    // Without this, a blank entry in the list would match an empty code.
    if (code.isEmpty())
        return -1;
    return int(codigos.indexOf(code));
}

QString CodeAt(const QStringList &codigos, int index)
{
    return index >= 0 && index < codigos.size() ? codigos.at(index) : QString();
}

QStringList CodesAt(const QStringList &codigos, const QList<int> &indexes)
{
    QStringList codes;
    // Bad indexes still add an empty text, keeping the result aligned with the indexes.
    for (int i : indexes)
        codes << CodeAt(codigos, i);
    return codes;
}
