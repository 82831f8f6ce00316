/*
 * Turns field values and screen titles into the strings a note shows: the value's text, the
 * window's caption and a first subject.
 */
#include "notes/NotesText.h"

#include "platform/SysUtils.h"

namespace NotesText {

QString ValorComoTexto(const Variant &value, TFieldType type)
{
    // Null is settled before the type is looked at, so it reads as empty for each type.
    if (value.isNull())
        return QString();
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint:
    case TFieldType::ftWord:
        return QString::number(value.toInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return FloatToStr(value.toDouble());
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime:
        return DateTimeToStr(value.toDateTime());
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
        return value.toString();
    default:
        return QString();
    }
}

QString Titulo(TOperacion operacion, const QString &tituloForma, const QString &nombreForma,
               const QString &nombreCampo, const QString &tituloCampo, const QString &valor)
{
    if (operacion == TOperacion::VerNota)
        return QStringLiteral("Nota");
    // With the title Empleados, the field title Zona and the value 12 the caption is
    // Empleados-Zona-12; without a field it is Empleados.
    const QString base = operacion == TOperacion::NotaUnica ? nombreForma : tituloForma;
    if (nombreCampo.isEmpty())
        return base;
    return base + QLatin1Char('-') + tituloCampo + QLatin1Char('-') + valor;
}

QString TemaInicial(const QString &valor)
{
    // 50 is the size TEM_NOTA is declared with.
    return valor.left(50);
}

} // namespace NotesText
