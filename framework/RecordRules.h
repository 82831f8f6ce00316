#pragma once
// The rules of the master form's record operations that turn values into
// values, apart from the widgets: which letters an upper-case column changes,
// which grid column a popup entry names, when the Edit button and editing by
// typing are allowed, and what a pasted record's audit fields receive.

#include <QChar>
#include <QString>
#include <QStringList>

namespace RecordRules {

// A key typed into an upper-case column: the letters a to z become A to Z;
// every other character (accented letters, ñ, digits, signs) stays as typed.
QChar UpperCaseKey(QChar key);

// The caption of the grid popup's entry for a column title: a "&" of the
// title is doubled, so the menu shows it instead of taking it for a hot key.
QString PopupCaption(const QString &title);
// The column a popup entry stands for: the entry's caption trimmed and without
// its first "&", compared with each title trimmed; the first equal one, or -1.
int ColumnOfCaption(const QStringList &titles, const QString &caption);

// Whether the navigator's Edit button may be pressed and typing may start an
// edit: never on an empty dataset, and typing only with the modify right.
struct TEditRule {
    bool editButton = true;
    bool autoEdit = true;
};
TEditRule EditRule(int recordCount, const QString &permModificar);

// What a field of a pasted record receives, by its name (upper case compared):
// the user code, the server's time, "A" (created), or the copied value.
enum class TPasteSource { Usuario, HoraServidor, Creado, Copiado };
TPasteSource PasteSourceOf(const QString &fieldName);

// Without the insert right the grid must not append a row: the keys that
// would (Down, or Tab in the last column) are checked against the end.
bool MayAppendRow(int key, bool lastColumn);

} // namespace RecordRules
