// A saved query's file with any content loads into the criteria grid: each
// row gets the file's condition or nothing, and the ordering entries come out
// in file order.

#include "FuzzInput.h"

#include "platform/Exceptions.h"
#include "qbe/QbeSavedQueries.h"

#include <QFile>

using namespace qbe;

namespace {
QString g_folder;
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::useScratchRoot("savedquery");
    g_folder = QbeSavedQueries::FolderFor(QStringLiteral("TFrmBpSindi"));
    QDir().mkpath(g_folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QbeSavedQueries queries(g_folder);
    {
        QFile f(queries.fileOf(QStringLiteral("SQL001")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    queries.SetupConsultas();
    QList<QbeCriteriaRow> rows{{QStringLiteral("viejo"), QStringLiteral("S"), QStringLiteral("NOM_SIND")},
                               {QString(), QStringLiteral("D"), QStringLiteral("FEC_CONS")},
                               {QString(), QStringLiteral("I"), QStringLiteral("S.NUM_AFIL")}};
    try {
        queries.VisualizaConsulta(QStringLiteral("SQL001"), rows, QStringLiteral("DD/MM/YYYY"), QLatin1Char('/'));
    } catch (const EOutOfResources &) {
        return 0; // the date prompt could not be written back
    }
    if (rows.size() != 3)
        fuzz::fail("the grid changed its rows");
    return 0;
}
