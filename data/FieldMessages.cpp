/*
 * Builds the Spanish sentences shown to a user when a value, a record or a dataset refuses a
 * change. Each function is pure: it fills a fixed text from its arguments and returns it, with no
 * shared state and no required order of calls. The date and time messages first pass their format
 * pattern through FormatForUser, so that the user sees a readable pattern instead of the format
 * codes.
 */
#include "data/FieldMessages.h"

namespace FieldMessages {

QString FormatForUser(const QString &format)
{
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Either quote character flips the state and is itself dropped, while the text between
            // quotes is copied with its case kept: "dd 'De' mm" gives "dd De mm".
            quoted = !quoted;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        // Lowering the case first lets one label serve both spellings: "DD/MM/YYYY" gives
        // "dd/mm/aaaa". Separators and the other letters fall through to the default.
        switch (c.toLower().unicode()) {
        case 'y':
            out += QLatin1Char('a');
            break;
        case 'n':
            out += QLatin1Char('m');
            break;
        default:
            out += c.toLower();
        }
    }
    return out;
}

QString Required(const QString &label)
{
    return QStringLiteral("El campo \"%1\" es obligatorio: escriba un valor.").arg(label);
}

QString TooLong(const QString &label, int length, int maxLength)
{
    // The text states the limit before the actual length, the reverse of the parameter order:
    // length 25 with maxLength 20 reads "hasta 20 caracteres y el valor tiene 25".
    return QStringLiteral("El campo \"%1\" admite hasta %2 caracteres y el valor tiene %3: acórtelo.")
        .arg(label)
        .arg(maxLength)
        .arg(length);
}

QString OutOfRange(const QString &label, qint64 value, qint64 low, qint64 high)
{
    return QStringLiteral("El valor %1 no cabe en el campo \"%2\": escriba un número entre %3 y %4.")
        .arg(value)
        .arg(label)
        .arg(low)
        .arg(high);
}

QString NotADate(const QString &label, const QString &text, const QString &shortDateFormat)
{
    // The several-argument arg() replaces all markers in one pass, so a "%2" typed by the user
    // inside text stays as typed instead of being taken for the label's place.
    return QStringLiteral("\"%1\" no es una fecha válida para el campo \"%2\": escríbala como %3.")
        .arg(text, label, FormatForUser(shortDateFormat));
}

QString NotADateTime(const QString &label, const QString &text, const QString &shortDateFormat,
                     const QString &longTimeFormat)
{
    // %3 appears twice and both places receive the date pattern, since a date alone is accepted as
    // well as a date with its time.
    return QStringLiteral("\"%1\" no es una fecha válida para el campo \"%2\": escríbala como %3, "
                          "o como %3 %4 con la hora.")
        .arg(text, label, FormatForUser(shortDateFormat), FormatForUser(longTimeFormat));
}

QString NotATime(const QString &label, const QString &text, const QString &longTimeFormat)
{
    return QStringLiteral("\"%1\" no es una hora válida para el campo \"%2\": escríbala como %3.")
        .arg(text, label, FormatForUser(longTimeFormat));
}

QString NotAnInteger(const QString &label, const QString &text)
{
    return QStringLiteral("\"%1\" no es un número entero válido para el campo \"%2\": escriba solo cifras.")
        .arg(text, label);
}

QString NotANumber(const QString &label, const QString &text, QChar decimalSeparator)
{
    return QStringLiteral("\"%1\" no es un número válido para el campo \"%2\": escriba cifras, con \"%3\" "
                          "antes de los decimales.")
        .arg(text, label, QString(decimalSeparator));
}

QString NotAYesNo(const QString &label, const QString &text, const QString &yes, const QString &no)
{
    return QStringLiteral("\"%1\" no es un valor válido para el campo \"%2\": escriba \"%3\" o \"%4\".")
        .arg(text, label, yes, no);
}

QString WrongKind(const QString &label)
{
    return QStringLiteral("El valor no es del tipo del campo \"%1\".").arg(label);
}

QString ReadOnly(const QString &label)
{
    return QStringLiteral("El campo \"%1\" no se puede modificar.").arg(label);
}

QString NotEditing()
{
    return QStringLiteral("El registro no está en edición: pulse Editar o Insertar antes de cambiar un valor.");
}

QString ReadOnlyDataset()
{
    return QStringLiteral("Estos datos son solo de consulta: no se pueden modificar.");
}

QString EmptyDataset()
{
    return QStringLiteral("No hay ningún registro: inserte uno antes.");
}

} // namespace FieldMessages
