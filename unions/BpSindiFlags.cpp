/*
 * Shows one-letter field values as words and turns entered words back into letters. Each Enlazar
 * function picks a pair of converters, and a shared helper installs them as the field's text
 * handlers, which then run whenever the field's text is read or set. Unknown stored letters show
 * as empty text.
 */
#include "unions/BpSindiFlags.h"

#include "data/DB.h"
#include "platform/Exceptions.h"

namespace BpSindiFlags {

QString EstadoTexto(const QString &stored)
{
    if (stored == QLatin1String("A"))
        return QStringLiteral("Activo");
    if (stored == QLatin1String("I"))
        return QStringLiteral("Inactivo");
    return QString();
}

// The match is exact: "activo" in lower case gives a null value.
Variant EstadoValor(const QString &entered)
{
    if (entered == QLatin1String("Activo"))
        return Variant(QStringLiteral("A"));
    if (entered == QLatin1String("Inactivo"))
        return Variant(QStringLiteral("I"));
    return Variant();
}

QString SiNoTexto(const QString &stored)
{
    if (stored == QLatin1String("S"))
        return QStringLiteral("Si");
    if (stored == QLatin1String("N"))
        return QStringLiteral("No");
    return QString();
}

Variant FueroFundadorValor(const QString &entered)
{
    // "si" gives "S"; an empty entry has no first letter and throws.
    const QString letter = entered.left(1).toUpper();
    if (letter != QLatin1String("S") && letter != QLatin1String("N"))
        throw Exception(QStringLiteral("Valor del Campo Fuero Fundador No Válido"));
    return Variant(letter);
}

Variant FueroValor(const QString &entered)
{
    if (entered.isEmpty())
        return Variant();
    // Any first letter is accepted here, unlike in FueroFundadorValor.
    return Variant(entered.left(1).toUpper());
}

namespace {

// The function pointers are captured by value, so the handlers outlive this call.
void enlazar(TField &field, QString (*texto)(const QString &), Variant (*valor)(const QString &))
{
    field.OnGetText = [texto](TField &f, QString &text, bool) { text = texto(f.AsString()); };
    field.OnSetText = [valor](TField &f, const QString &text) { f.SetValue(valor(text)); };
}

} // namespace

void EnlazarEstado(TField &field) { enlazar(field, EstadoTexto, EstadoValor); }
void EnlazarFueroFundador(TField &field) { enlazar(field, SiNoTexto, FueroFundadorValor); }
void EnlazarFuero(TField &field) { enlazar(field, SiNoTexto, FueroValor); }

} // namespace BpSindiFlags
