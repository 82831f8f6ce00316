#pragma once
// Which calculator the "Calculadora" entries start: the program the user set
// in Textos.ini (section "HERRAMIENTAS", key "Calculadora", a command line),
// otherwise the first desktop calculator found on the PATH.

#include <QString>
#include <QStringList>

#include <functional>

namespace CalculatorProgram {

inline constexpr char kArchivo[] = "C:\\ZELTA\\Version\\Textos.ini";
inline constexpr char kSeccion[] = "HERRAMIENTAS";
inline constexpr char kClave[] = "Calculadora";

// The calculators looked for on the PATH, in order.
QStringList Conocidas();

// The command line to start: `configurada` when it is not blank, otherwise
// the first of Conocidas() that `buscar` finds (it gives the program's full
// path, empty when missing); empty when there is none.
QString Elegir(const QString &configurada, const std::function<QString(const QString &)> &buscar);

// The command line in effect on this workstation (settings file and PATH).
QString Actual();

// Messages for the user.
QString MensajeSinCalculadora();
QString MensajeNoInicia(const QString &comando);

} // namespace CalculatorProgram
