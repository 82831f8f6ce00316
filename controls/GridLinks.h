#pragma once
// Grid links without widgets: the columns of a grid whose titles open an
// external program or a web page filtered by the current record, the filter
// clause they pass, and the scrambler of the parameter that web addresses
// carry after "Z=".
//
// A link target is a command line (no "HTTP" in it, whatever the case) or a
// web address with a scrambled parameter. A command line is started with its
// own words as program and arguments and the clause as one extra argument,
// so nothing in a record's value can add arguments or change the program.

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace GridLinks {

// The longest text the scrambler takes or gives back, in characters.
constexpr int kLongitudMaxima = 254;
// The addend shared with the web application that reads the parameter, used
// when the settings do not name another one.
constexpr int kSumandoPorDefecto = 100;
// Where the addend can be changed: Textos.ini, section "GRILLA", this key.
inline constexpr char kClaveSumando[] = "SumandoParametro";

// The addend in effect: the key kClaveSumando of section "GRILLA" of
// Textos.ini under the data root, or kSumandoPorDefecto when it is missing or
// not a whole number.
int SumandoParametro();

// Scrambles a text: each character code plus the addend, written as exactly
// three decimal digits; the 1st, 3rd, 5th ... characters fill the slots from
// the last one backward, the 2nd, 4th ... from the first one forward.
// EConvertError for a text longer than kLongitudMaxima characters, or for a
// character whose code plus the addend is not a three-digit number.
QString CodificarParametro(const QString &texto, int sumando);
QString CodificarParametro(const QString &texto);
// The inverse. EConvertError when the digits are not whole groups of three,
// a group is below the addend, or the text would pass kLongitudMaxima.
QString DecodificarParametro(const QString &digitos, int sumando);
QString DecodificarParametro(const QString &digitos);

// "AND <field>=<value>", or empty for an empty value. The value goes as it
// is: the receiving program reads it that way.
QString ClausulaVinculo(const QString &campo, const QString &valor);

// A target without "HTTP" in it (any case) is a command line.
bool EsDireccionWeb(const QString &destino);

struct Programa {
    QString programa;
    QStringList argumentos;
};
// The program of a command-line target and its arguments, the clause last
// as one argument of its own. Exception when the target names no program.
Programa ProgramaVinculo(const QString &destino, const QString &clausula);

// The address of a web target for a clause: the target up to and including
// its first "Z=" (any case), then the parameter after it decoded, extended
// with the quoted clause ("&" before it when the parameter has at most five
// "&", a blank when more) and scrambled again. Empty when the target has no
// "Z=". EConvertError from the scrambler.
QString DireccionVinculo(const QString &destino, const QString &clausula, int sumando);

// The links of one grid: field names and targets in the order they were made.
class TVinculos {
public:
    // Appends one link per name when there are as many targets as names
    // (each target converted to text); otherwise nothing changes. True when
    // the links were added.
    bool Crear(const QStringList &campos, const QVariantList &paths);
    // True once some Crear succeeded.
    bool Vincular() const { return m_vincular; }
    const QStringList &Campos() const { return m_campos; }
    const QStringList &Paths() const { return m_paths; }
    // Index of the first link of a field (names compared without case), or -1.
    int Indice(const QString &campo) const;

private:
    QStringList m_campos;
    QStringList m_paths;
    bool m_vincular = false;
};

// How a link's program is started; Shell::startProgram by default. Tests
// replace it; returns the one it replaced.
using Lanzador = std::function<void(const QString &programa, const QStringList &argumentos)>;
Lanzador setLanzador(Lanzador lanzador);
// Starts a program through the current starter.
void Lanzar(const Programa &p);

} // namespace GridLinks
