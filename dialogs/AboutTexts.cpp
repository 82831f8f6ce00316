/*
 * Builds the display texts of the about box from plain values, keeping no state.
 */
#include "dialogs/AboutTexts.h"

#include <algorithm>

namespace AboutTexts {

QString Titulo(const QString &applicationName)
{
    const qsizetype guion = applicationName.lastIndexOf(QLatin1Char('-'));
    return (guion < 0 ? applicationName : applicationName.mid(guion + 1)).trimmed();
}

QString NombreArchivo(const QString &fileName)
{
    return fileName.toLower();
}

QString MemoriaSistema(quint64 totalBytes, const TFormatSettings &fs)
{
    // The integer division drops any part of a kilobyte before formatting.
    return FormatFloat(QStringLiteral("#,##0"), double(totalBytes / 1024), fs) + QStringLiteral(" KB");
}

QString MemoriaUsada(int memoryLoad)
{
    return QString::number(memoryLoad) + QStringLiteral(" %");
}

QString EspacioLibre(qint64 freeBytes, const TFormatSettings &fs)
{
    // A negative count is shown as zero. Partial megabytes are dropped: 5242879 bytes give 4.
    const qint64 megas = std::max<qint64>(freeBytes, 0) / 1024 / 1024;
    return FormatFloat(QStringLiteral("#,#"), double(megas), fs) + QStringLiteral(" MB libres");
}

} // namespace AboutTexts
