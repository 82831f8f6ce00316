#pragma once
// The rows a screen handed to a companion library, as plain values.

#include "companions/ZCompanionContract.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <string>

struct TCompanionTable {
    QStringList campos;    // field names
    QStringList titulos;   // the screen's titles of the fields
    QList<bool> numericos;
    QList<QStringList> filas;
    int actual = -1;

    // Index of a field by name (case-insensitive), or -1.
    int Columna(const QString &campo) const;
    // A numeric text as a number (a decimal comma taken as a point); 0 when it is none.
    static double Numero(const QString &texto);
};

// The table a ZCompanionDataset carries; empty for null.
TCompanionTable LeerTabla(const ZCompanionDataset *ds);

// A text of the contract as a QString (null: empty).
QString TextoContrato(ZCompanionText text);

// A ZCompanionDataset over a table of its own, for handing rows to a library.
class TCompanionDatasetHolder {
public:
    explicit TCompanionDatasetHolder(const TCompanionTable &tabla);
    TCompanionDatasetHolder(const TCompanionDatasetHolder &) = delete;
    TCompanionDatasetHolder &operator=(const TCompanionDatasetHolder &) = delete;
    const ZCompanionDataset *get() const { return &m_ds; }

private:
    std::deque<std::u16string> m_textos; // stable addresses as it grows
    QList<ZCompanionText> m_nombres, m_titulos, m_valores;
    QList<uint8_t> m_numericos;
    ZCompanionDataset m_ds{};
};
