#pragma once
// The texts of the about box, from the values it is given and the facts of the
// workstation. Plain functions: the dialog only places them.

#include "platform/SysUtils.h"

#include <QString>
#include <QtGlobal>

namespace AboutTexts {

// The screen's title: the part after the last "-" of the application name
// (the whole name when it has none), trimmed.
QString Titulo(const QString &applicationName);
// The module's file name as shown: in lower case.
QString NombreArchivo(const QString &fileName);
// Installed physical memory in kilobytes, with the thousands separator: "16.303.468 KB".
QString MemoriaSistema(quint64 totalBytes, const TFormatSettings &fs = FormatSettings());
// Memory load: "37 %".
QString MemoriaUsada(int memoryLoad);
// Free space of the drive in megabytes, thousands separated, no decimals: "1.234 MB libres".
QString EspacioLibre(qint64 freeBytes, const TFormatSettings &fs = FormatSettings());

} // namespace AboutTexts
