/*
 * Encodes link parameters as digits, builds the program call or web address of a link, and starts
 * programs through a launcher that can be replaced. Each character becomes a three-digit group,
 * its UTF-16 code plus sumando, and the groups are stored in an interleaved order; decoding needs
 * the same sumando to give the text back. DireccionVinculo uses both directions to add a clause to
 * an encoded address. The launcher is one static object, shared by setLanzador and Lanzar.
 */
#include "controls/GridLinks.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "platform/gui/Shell.h"

#include <vector>

namespace GridLinks {

namespace {

// Built on first use and returned by reference, so setLanzador can exchange the very object that
// Lanzar calls.
Lanzador &currentLanzador()
{
    static Lanzador lanzador = [](const QString &programa, const QStringList &argumentos) {
        Shell::startProgram(programa, argumentos);
    };
    return lanzador;
}

const QLatin1String kMarca("Z=");

} // namespace

int SumandoParametro()
{
    // The file is consulted at each call; callers that encode and decode with one explicit sumando
    // do not depend on it staying the same.
    const TIniFile ini(MapWindowsPath(QStringLiteral("C:\\ZELTA\\Version\\Textos.ini")));
    return ini.ReadInteger(QStringLiteral("GRILLA"), QLatin1String(kClaveSumando), kSumandoPorDefecto);
}

QString CodificarParametro(const QString &texto, int sumando)
{
    const qsizetype n = texto.size();
    if (n > kLongitudMaxima)
        throw EConvertError(QStringLiteral("El parámetro del vínculo tiene %1 caracteres; se admiten %2 como máximo")
                                .arg(n)
                                .arg(kLongitudMaxima));
    // Even indexes fill from the back and odd ones from the front until they meet, so each slot is
    // filled once. With sumando 100, "ABCD" is stored in the order B, D, C, A and gives
    // "166168167165".
    std::vector<int> huecos(std::size_t(n), 0);
    qsizetype atras = n - 1;
    qsizetype adelante = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int codigo = texto.at(i).unicode() + sumando;
        // Groups are joined without separators or padding, so each code must have exactly three
        // digits or the decoder would split them wrongly.
        if (codigo < 100 || codigo > 999)
            throw EConvertError(
                QStringLiteral("El carácter '%1' no se puede escribir en el parámetro del vínculo").arg(texto.at(i)));
        // Positions 1, 3, 5 ... (even indexes) fill from the back.
        if (i % 2 == 0)
            huecos[std::size_t(atras--)] = codigo;
        else
            huecos[std::size_t(adelante++)] = codigo;
    }
    QString digitos;
    digitos.reserve(n * 3);
    for (int codigo : huecos)
        digitos += QString::number(codigo);
    return digitos;
}

QString CodificarParametro(const QString &texto)
{
    return CodificarParametro(texto, SumandoParametro());
}

QString DecodificarParametro(const QString &digitos, int sumando)
{
    // An empty parameter passes this test and decodes to an empty text.
    if (digitos.size() % 3 != 0)
        throw EConvertError(
            QStringLiteral("El parámetro del vínculo \"%1\" no está hecho de grupos de tres cifras").arg(digitos));
    const qsizetype k = digitos.size() / 3;
    if (k > kLongitudMaxima)
        throw EConvertError(QStringLiteral("El parámetro del vínculo tiene %1 caracteres; se admiten %2 como máximo")
                                .arg(k)
                                .arg(kLongitudMaxima));
    std::vector<char16_t> codigos;
    codigos.reserve(std::size_t(k));
    for (qsizetype g = 0; g < k; ++g) {
        const QStringView grupo = QStringView(digitos).mid(g * 3, 3);
        bool ok = false;
        const int valor = grupo.toInt(&ok);
        bool cifras = ok;
        // toInt alone would also accept a sign or a space, as in "+12", so each character must be
        // an ASCII digit.
        for (QChar c : grupo)
            cifras = cifras && c.isDigit() && c.unicode() < 128;
        if (!cifras || valor - sumando < 0)
            throw EConvertError(
                QStringLiteral("El parámetro del vínculo \"%1\" no es válido: grupo \"%2\"").arg(digitos, grupo));
        codigos.push_back(char16_t(valor - sumando));
    }
    QString texto;
    texto.reserve(k);
    qsizetype atras = k - 1;
    qsizetype adelante = 0;
    // Takes the groups in the order the encoder placed them: from B, D, C, A it reads the last,
    // the first, the third and the second, giving "ABCD".
    for (qsizetype pos = 0; pos < k; ++pos)
        texto += QChar(pos % 2 == 0 ? codigos[std::size_t(atras--)] : codigos[std::size_t(adelante++)]);
    return texto;
}

QString DecodificarParametro(const QString &digitos)
{
    return DecodificarParametro(digitos, SumandoParametro());
}

QString ClausulaVinculo(const QString &campo, const QString &valor)
{
    // Without a value there is no condition at all, rather than an unfinished "AND CAMPO=".
    if (valor.isEmpty())
        return QString();
    return QStringLiteral("AND ") + campo + QLatin1Char('=') + valor;
}

bool EsDireccionWeb(const QString &destino)
{
    return destino.contains(QLatin1String("HTTP"), Qt::CaseInsensitive);
}

Programa ProgramaVinculo(const QString &destino, const QString &clausula)
{
    const Shell::CommandLine linea = Shell::splitCommandLine(destino);
    Programa p{linea.program, linea.arguments};
    // Added after the command line is split, so a clause such as "AND COD=5" stays one argument
    // despite its spaces. An empty clause is added too.
    p.argumentos << clausula;
    return p;
}

QString DireccionVinculo(const QString &destino, const QString &clausula, int sumando)
{
    const qsizetype marca = destino.indexOf(kMarca, 0, Qt::CaseInsensitive);
    if (marca < 0)
        return QString();
    const qsizetype inicio = marca + kMarca.size();
    // Everything after the mark is taken as digits; any other text there makes the decoder throw.
    QString parametro = DecodificarParametro(destino.mid(inicio), sumando);
    const QString citada = QLatin1Char('"') + clausula + QLatin1Char('"');
    // The ampersands are counted in the decoded text before the clause is added: up to five, the
    // clause is joined with "&"; from six on, with a space.
    parametro += (parametro.count(QLatin1Char('&')) <= 5 ? QStringLiteral("&") : QStringLiteral(" ")) + citada;
    return destino.left(inicio) + CodificarParametro(parametro, sumando);
}

bool TVinculos::Crear(const QStringList &campos, const QVariantList &paths)
{
    // Lists of different length are refused before anything is stored.
    if (campos.size() != paths.size())
        return false;
    m_vincular = true;
    // Entries are appended, so a second call adds to the earlier ones, and Indice returns the
    // first match when a field is repeated.
    for (qsizetype i = 0; i < campos.size(); ++i) {
        m_campos << campos.at(i);
        m_paths << paths.at(i).toString();
    }
    return true;
}

int TVinculos::Indice(const QString &campo) const
{
    for (qsizetype i = 0; i < m_campos.size(); ++i)
        if (m_campos.at(i).compare(campo, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Lanzador setLanzador(Lanzador lanzador)
{
    // The old launcher is moved out before the new one takes its place, and the caller can set it
    // again later.
    Lanzador previo = std::move(currentLanzador());
    currentLanzador() = std::move(lanzador);
    return previo;
}

void Lanzar(const Programa &p)
{
    const Lanzador &lanzador = currentLanzador();
    // An empty launcher is allowed and makes the call do nothing.
    if (lanzador)
        lanzador(p.programa, p.argumentos);
}

} // namespace GridLinks
