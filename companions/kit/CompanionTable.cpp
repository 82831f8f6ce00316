/*
 * Converts between the flat dataset of the companion contract and a table of Qt values. LeerTabla
 * copies everything out, so its result does not depend on the dataset afterwards;
 * TCompanionDatasetHolder goes the other way and owns the memory its dataset points to, so it must
 * outlive each use of get().
 */
#include "companions/kit/CompanionTable.h"

#include "platform/WideStrings.h"

QString TextoContrato(ZCompanionText text)
{
    return text ? WideCharsToQString(text) : QString();
}

int TCompanionTable::Columna(const QString &campo) const
{
    for (int i = 0; i < campos.size(); ++i)
        if (campos[i].compare(campo, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

double TCompanionTable::Numero(const QString &texto)
{
    QString t = texto.trimmed();
    if (!t.contains(QLatin1Char('.')))
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

TCompanionTable LeerTabla(const ZCompanionDataset *ds)
{
    TCompanionTable t;
    // A structSize below ours means the caller's structure may end before the fields read here, so
    // it counts as no table.
    if (!ds || ds->structSize < sizeof(ZCompanionDataset) || ds->fieldCount <= 0)
        return t;
    for (int c = 0; c < ds->fieldCount; ++c) {
        t.campos << TextoContrato(ds->fieldNames[c]);
        t.titulos << (ds->fieldLabels ? TextoContrato(ds->fieldLabels[c]) : t.campos.last());
        t.numericos << (ds->fieldNumeric && ds->fieldNumeric[c] != 0);
    }
    for (int r = 0; r < ds->rowCount; ++r) {
        QStringList fila;
        for (int c = 0; c < ds->fieldCount; ++c)
            fila << TextoContrato(ds->values[qsizetype(r) * ds->fieldCount + c]);
        // The values lie row after row: with 3 fields, row 2 and column 1 is at 2 * 3 + 1 = 7.
        t.filas << fila;
    }
    t.actual = (ds->currentRow >= 0 && ds->currentRow < ds->rowCount) ? ds->currentRow : -1;
    return t;
}

TCompanionDatasetHolder::TCompanionDatasetHolder(const TCompanionTable &tabla)
{
    const qsizetype campos = tabla.campos.size();
    // A short string keeps its characters inside the object itself, so a container that moved its
    // elements while growing would leave the earlier pointers dangling.
    const auto guardar = [this](const QString &t) {
        m_textos.push_back(t.toStdU16String());
        return reinterpret_cast<ZCompanionText>(m_textos.back().c_str());
    };
    for (qsizetype c = 0; c < campos; ++c) {
        m_nombres << guardar(tabla.campos[c]);
        m_titulos << guardar(c < tabla.titulos.size() ? tabla.titulos[c] : tabla.campos[c]);
        m_numericos << uint8_t(c < tabla.numericos.size() && tabla.numericos[c] ? 1 : 0);
    }
    for (const QStringList &fila : tabla.filas)
        for (qsizetype c = 0; c < campos; ++c)
            m_valores << guardar(c < fila.size() ? fila[c] : QString());
    // The array pointers are taken only now, when the lists are complete, because appending can
    // move their storage.
    m_ds.structSize = sizeof(ZCompanionDataset);
    m_ds.fieldCount = int32_t(campos);
    m_ds.fieldNames = m_nombres.constData();
    m_ds.fieldLabels = m_titulos.constData();
    m_ds.fieldNumeric = m_numericos.constData();
    m_ds.rowCount = int32_t(tabla.filas.size());
    m_ds.values = m_valores.constData();
    m_ds.currentRow = tabla.actual;
}
