/*
 * Decides field by field what an export may offer, and moves entries between two lists of texts
 * and codes. Nothing is kept between calls: the move functions edit both lists in place, and
 * position i of Textos and of Codigos must describe the same field before and after.
 */
#include "dialogs/ExportFieldChoice.h"

#include "dialogs/ExcelExportRules.h"

#include <algorithm>

bool CampoElegible(const TCampoOfrecido &campo, const QString &tipoUsuario, TDestinoExportacion destino)
{
    if (!campo.Visible)
        return false;
    const bool restringido = tipoUsuario == QLatin1String("C") || tipoUsuario == QLatin1String("D");
    static const QStringList kAuditoria{QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                         QStringLiteral("ACT_ESTA")};
    if (restringido && kAuditoria.contains(campo.Nombre, Qt::CaseInsensitive))
        return false;
    if (ExcelRules::EsMemo(campo.Tipo) || ExcelRules::EsBinario(campo.Tipo))
        return false;
    if (destino == TDestinoExportacion::Access && campo.Clase != fkData)
        return false;
    return true;
}

void MoverSeleccionados(TListaExportable &origen, TListaExportable &destino, QList<int> seleccion)
{
    std::sort(seleccion.begin(), seleccion.end());
    // A repeated index would copy its item twice and then remove a second, unrelated item, so
    // duplicates go first; unique needs the sorted order.
    seleccion.erase(std::unique(seleccion.begin(), seleccion.end()), seleccion.end());
    for (int i : seleccion) {
        if (i < 0 || i >= origen.Textos.size())
            continue;
        destino.Textos << origen.Textos[i];
        destino.Codigos << origen.Codigos.value(i);
    }
    // Removal runs from the highest index down so that the lower ones stay valid: with 1 and 3
    // chosen, 3 leaves first and 1 still points at its own item.
    for (auto it = seleccion.crbegin(); it != seleccion.crend(); ++it) {
        if (*it < 0 || *it >= origen.Textos.size())
            continue;
        origen.Textos.removeAt(*it);
        if (*it < origen.Codigos.size())
            origen.Codigos.removeAt(*it);
    }
}

void MoverTodos(TListaExportable &origen, TListaExportable &destino)
{
    destino.Textos += origen.Textos;
    destino.Codigos += origen.Codigos;
    origen.Textos.clear();
    origen.Codigos.clear();
}
