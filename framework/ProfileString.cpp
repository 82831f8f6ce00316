/*
 * Reads the host's profile string in stages and turns it into what the screen allows. ReadProfile
 * finds the user-type letter, and its position is the base from which HandshakeNumber and
 * ReadRights count. EffectOf then translates the rights into buttons and switches. ReadProfile
 * raises when a non-empty profile has no letter, while the later readers answer a negative
 * position with defaults.
 */
#include "framework/ProfileString.h"

#include "platform/Exceptions.h"

namespace {
const QString kSi = QStringLiteral("S");
const QString kNo = QStringLiteral("N");

// Only a capital "S" grants; any other character refuses.
bool yes(const QString &flag) { return flag == kSi; }
} // namespace

TProfile ReadProfile(const QString &perfil)
{
    TProfile p;
    if (perfil.isEmpty())
        return p;
    // The order of the letters decides, not their place in the text. In "12DNNNNNSNSN123" there is
    // no "C", so "D" at position 2 is taken and the company is "12".
    for (const QChar letter : {QLatin1Char('C'), QLatin1Char('D'), QLatin1Char('A')}) {
        const qsizetype at = perfil.indexOf(letter);
        if (at >= 0) {
            p.posicion = int(at);
            p.empresa = perfil.left(at);
            p.tipoUsuario = QString(letter);
            return p;
        }
    }
    throw Exception(QStringLiteral("Tipo de Usuario Invalido"));
}

QString HandshakeNumber(const QString &perfil, int posicion)
{
    // Ten skips the letter and its nine flags: with the letter at 2, reading starts at 12 and
    // gives "123" in the example above.
    const QString number = posicion < 0 ? QString() : perfil.mid(posicion + 10, 20);
    return number.isEmpty() ? QStringLiteral("0") : number;
}

bool HandshakeMatches(qint64 handle, const QString &numero)
{
    if (handle < 0 || numero.isEmpty())
        return false;
    for (const QChar c : numero)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    // The last digit is always kept, so "000" becomes "0" and matches handle 0, and "00123"
    // matches 123.
    qsizetype first = 0;
    while (first < numero.size() - 1 && numero.at(first) == QLatin1Char('0'))
        ++first;
    // Comparing text avoids converting a number that may not fit in 64 bits.
    return QStringView(numero).mid(first) == QString::number(handle);
}

QString TRights::text() const
{
    return modificar + adicionar + borrar + consultar + imprimir + actualizaRegistro + actualizaGeneral +
           borraRegistro + borraGeneral;
}

TRights ReadRights(const QString &perfil, int posicion)
{
    TRights r;
    if (posicion < 0 || posicion >= perfil.size())
        return r;
    const QChar letter = perfil.at(posicion);
    const QString flags = perfil.mid(posicion + 1, 9);
    // A flag past the end of the profile reads as "N". This matters for "D", which accepts fewer
    // than nine flags.
    const auto flag = [&](int i) { return i < flags.size() ? QString(flags.at(i)) : kNo; };
    if (letter == QLatin1Char('C') && flags.size() == 9) {
        r.modificar = flag(0);
        r.adicionar = flag(1);
        r.borrar = flag(2);
        r.consultar = flag(3);
        r.imprimir = flag(4);
        r.actualizaRegistro = flag(5);
        r.actualizaGeneral = flag(6);
        r.borraRegistro = flag(7);
        r.borraGeneral = flag(8);
    } else if (letter == QLatin1Char('D')) {
        // The first five flags are ignored here: "NNNNNSNSN" gives rights "SSSSSSNSN".
        r.modificar = r.adicionar = r.borrar = r.consultar = r.imprimir = kSi;
        r.actualizaRegistro = flag(5);
        r.actualizaGeneral = flag(6);
        r.borraRegistro = flag(7);
        r.borraGeneral = flag(8);
    } else if (letter == QLatin1Char('A')) {
        r.consultar = r.imprimir = kSi;
        r.auditor = true;
    }
    // This runs after the letter's own rules so that it overrides them. Insert, delete and the
    // group rights are left as read.
    if (!yes(r.consultar)) {
        r.modificar = kNo;
        r.imprimir = kNo;
    }
    return r;
}

TRightsEffect EffectOf(const TRights &rights)
{
    // The effect starts with all buttons shown and group actions off; the tests below withdraw the
    // former and grant the latter.
    TRightsEffect e;
    if (!yes(rights.consultar)) {
        e.hiddenButtons |= rbFirst | rbPrior | rbNext | rbLast;
        e.queryEnabled = false;
    }
    if (!yes(rights.modificar)) {
        e.autoEdit = false;
        e.hiddenButtons |= rbEdit;
    }
    if (!yes(rights.adicionar))
        e.hiddenButtons |= rbInsert;
    if (!yes(rights.borrar))
        e.hiddenButtons |= rbDelete;
    e.printEnabled = yes(rights.imprimir);
    // Post and cancel stay while even one of the three rights remains, since an insert or edit has
    // to be finished with them. An auditor has none, so the screen becomes read-only but can still
    // be browsed and printed.
    if (!yes(rights.modificar) && !yes(rights.adicionar) && !yes(rights.borrar)) {
        e.hiddenButtons |= rbPost | rbCancel;
        e.readOnly = true;
    }
    e.borradoRegistro = yes(rights.borraRegistro);
    e.borradoGeneral = yes(rights.borraGeneral);
    // The group entry is available as soon as one of its two entries is.
    e.borradoGrupo = e.borradoRegistro || e.borradoGeneral;
    e.actualizacionRegistro = yes(rights.actualizaRegistro);
    e.actualizacionGeneral = yes(rights.actualizaGeneral);
    e.actualizacionGrupo = e.actualizacionRegistro || e.actualizacionGeneral;
    return e;
}
