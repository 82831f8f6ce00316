/*
 * Supplies the Spanish wording for a refused row and rewrites the server's message in terms of
 * field labels. WithLabels and FirstMentioned both search through wordOf, so they agree on what
 * counts as a mention of a column. FirstMentioned looks for column names, so give it the message
 * as it was before WithLabels replaced them. The functions keep no state.
 */
#include "controls/ReconcileTexts.h"

#include <QRegularExpression>

namespace ReconcileTexts {
namespace {

// `name` as a whole word: not inside a longer column name.
QRegularExpression wordOf(const QString &name)
{
    // The lookarounds reject a letter, digit or underscore on either side: "ACT_HORA" is not found
    // in "ACT_HORA2". Escaping keeps special characters in a name literal. The search is
    // case-sensitive.
    return QRegularExpression(
        QStringLiteral("(?<![A-Za-z0-9_])%1(?![A-Za-z0-9_])").arg(QRegularExpression::escape(name)));
}

} // namespace

QString UpdateKind(TUpdateKind kind)
{
    switch (kind) {
    case TUpdateKind::ukInsert: return QStringLiteral("Nuevo registro");
    case TUpdateKind::ukModify: return QStringLiteral("Modificación");
    case TUpdateKind::ukDelete: return QStringLiteral("Eliminación");
    }
    // Reached only by a value outside the three kinds; the line built from it then ends after the
    // colon.
    return QString();
}

QString UpdateTypeLine(TUpdateKind kind)
{
    return QStringLiteral("Tipo de cambio: ") + UpdateKind(kind);
}

QString Instruction(TUpdateKind kind)
{
    // Deletion has its own text because there are no values to correct; insertions and
    // modifications share the other one.
    if (kind == TUpdateKind::ukDelete)
        return QStringLiteral("La base de datos no eliminó el registro. Escoja Cancelar para volver a verlo; podrá "
                              "eliminarlo cuando se resuelva lo que dice el motivo.");
    return QStringLiteral("La base de datos no guardó el registro. Corríjalo según el motivo y guárdelo de nuevo, o "
                          "escoja Cancelar para deshacer el cambio.");
}

QString ReasonCaption() { return QStringLiteral("Motivo"); }
QString FieldCaption() { return QStringLiteral("Campo"); }
QString NewValueCaption() { return QStringLiteral("Valor nuevo"); }
QString OriginalValueCaption() { return QStringLiteral("Valor original"); }
QString ValuesAccessibleName() { return QStringLiteral("Valores del registro"); }
QString ActionsCaption() { return QStringLiteral("¿Qué desea hacer?"); }
QString OkButton() { return QStringLiteral("Aceptar"); }
QString CancelButton() { return QStringLiteral("Cancelar"); }

QString ActionText(TReconcileAction action)
{
    // The access keys O, C, R, T and M must stay distinct, since these choices may appear
    // together. raAbort has no text here or in ActionHint, so both return an empty string for it.
    switch (action) {
    case raSkip: return QStringLiteral("&Omitir");
    case raCancel: return QStringLiteral("&Cancelar");
    case raCorrect: return QStringLiteral("Co&rregir");
    case raRefresh: return QStringLiteral("Ac&tualizar");
    case raMerge: return QStringLiteral("Co&mbinar");
    case raAbort: break;
    }
    return QString();
}

QString ActionHint(TReconcileAction action)
{
    switch (action) {
    case raSkip: return QStringLiteral("Deja el cambio pendiente y el registro en edición para corregirlo.");
    case raCancel: return QStringLiteral("Deshace el cambio: el registro queda como estaba.");
    case raCorrect: return QStringLiteral("Conserva los valores nuevos y deja el registro en edición para corregirlo.");
    case raRefresh: return QStringLiteral("Deshace el cambio y vuelve a leer los datos de la base de datos.");
    case raMerge: return QStringLiteral("Deja en pantalla los valores nuevos sin guardarlos en la base de datos.");
    case raAbort: break;
    }
    return QString();
}

QString FieldLabel(const QString &name, const QString &label)
{
    // A label equal to the name counts as no label, which lets the audit columns below get their
    // readable names. A real label wins even for those columns.
    if (!label.isEmpty() && label != name)
        return label;
    static const std::pair<const char *, const char *> audit[] = {
        {"ACT_USUA", "Usuario"}, {"ACT_HORA", "Fecha"}, {"ACT_ESTA", "Estado"}, {"COD_EMPR", "Empresa"}};
    for (const auto &[column, text] : audit)
        if (name.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(text);
    return name;
}

QString WithLabels(const QString &message, const QStringList &names, const QStringList &labels)
{
    QString out = message;
    // The lists are paired by position, and the surplus of the longer one is ignored.
    for (qsizetype i = 0; i < names.size() && i < labels.size(); ++i) {
        const QString &name = names.at(i);
        const QString &label = labels.at(i);
        if (name.isEmpty() || label.isEmpty() || label == name)
            continue;
        const QRegularExpression word = wordOf(name);
        // Built by hand: replace() would read "\1" in a label as a capture.
        QString replaced;
        // Marks the end of the text already copied. In "Falta COD_EMPR." with the label "Empresa",
        // the match covers 6 to 14: "Falta " and the label are appended, from becomes 14, and the
        // final "." is added after the loop.
        qsizetype from = 0;
        for (QRegularExpressionMatchIterator it = word.globalMatch(out); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            replaced.append(QStringView(out).mid(from, m.capturedStart() - from)).append(label);
            from = m.capturedEnd();
        }
        // Without a match, from is still 0 and the whole text is copied unchanged.
        out = replaced.append(QStringView(out).mid(from));
    }
    return out;
}

int FirstMentioned(const QString &message, const QStringList &names)
{
    int first = -1;
    // Position of the earliest mention so far; -1 until one is found.
    qsizetype at = -1;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        const QRegularExpressionMatch m = wordOf(names.at(i)).match(message);
        // The position in the message decides, not the order of the list: for "ACT_HORA y
        // COD_EMPR" and the names COD_EMPR, ACT_HORA, the matches are at 11 and then 0, so the
        // result is 1. The strict comparison keeps the first index when a name is repeated.
        if (m.hasMatch() && (at < 0 || m.capturedStart() < at)) {
            at = m.capturedStart();
            first = int(i);
        }
    }
    return first;
}

} // namespace ReconcileTexts
