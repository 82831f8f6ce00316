#pragma once
// Where the companion libraries leave what they produce, the rows of a table
// as CSV, and how they tell the user of a failure.

#include "companions/kit/CompanionTable.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace CompanionFiles {

// A new file under <data root>/zdblocal/<carpeta>/, named after `nombre` (only
// letters, digits, "_" and "-" kept) and the time, with extension `ext`.
QString NuevoArchivo(const QString &carpeta, const QString &nombre, const QString &ext);

// The table as CSV: UTF-8 with a byte-order mark, ";" between fields (the
// separator of Spanish-speaking locales, where "," is the decimal comma), the
// titles first, a field quoted when it holds a separator, a quote or a line
// break.
QByteArray Csv(const TCompanionTable &tabla);

// Runs `trabajo`; an error it raises is shown to the user in a message box
// titled `titulo` (without stopping the caller) and false returned.
bool Proteger(const QString &titulo, const std::function<void()> &trabajo);

// Opens a produced file with the desktop's application for it; a desktop
// that takes none is told in a message box.
void Abrir(const QString &archivo);

} // namespace CompanionFiles
