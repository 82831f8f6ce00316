#pragma once
// The texts the dataset engine shows a user when a value does not fit a field.
// Each names the field by its display label and says what to write instead.
// Plain functions, so the wording can be checked without a dataset.

#include <QString>

namespace FieldMessages {

// A date format of the format settings ("dd/mm/yyyy", "hh:nn:ss") as a user
// reads it: day, month, year, hour, minute and second as "dd/mm/aaaa hh:mm:ss".
QString FormatForUser(const QString &format);

QString Required(const QString &label);
QString TooLong(const QString &label, int length, int maxLength);
QString OutOfRange(const QString &label, qint64 value, qint64 low, qint64 high);
QString NotADate(const QString &label, const QString &text, const QString &shortDateFormat);
QString NotADateTime(const QString &label, const QString &text, const QString &shortDateFormat,
                     const QString &longTimeFormat);
QString NotATime(const QString &label, const QString &text, const QString &longTimeFormat);
QString NotAnInteger(const QString &label, const QString &text);
QString NotANumber(const QString &label, const QString &text, QChar decimalSeparator);
QString NotAYesNo(const QString &label, const QString &text, const QString &yes, const QString &no);
QString WrongKind(const QString &label);
QString ReadOnly(const QString &label);
QString NotEditing();
QString ReadOnlyDataset();
QString EmptyDataset();

} // namespace FieldMessages
