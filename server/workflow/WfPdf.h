#pragma once
// A one-page PDF document of plain text lines (Helvetica, Latin-1), enough
// for the case documents the workflow service keeps.

#include <QString>
#include <QStringList>

namespace WfPdf {
// Writes the document; false when the file cannot be written.
bool Write(const QString &file, const QString &title, const QStringList &lines);
}
