/*
 * Works out the limits, column formats, widths, cell ranges and messages for a spreadsheet export.
 * ClaseDe sorts field types into classes, and the format functions branch on that class: numbers
 * go through FormatoNumerico, dates through PatronFecha and then ConvertirFormatoFecha.
 * FormatoColumna gives the local form and FormatoLibro the form stored in the workbook. The
 * functions share no changing state, so they can be called in any order.
 */
#include "dialogs/ExcelExportRules.h"

#include "platform/Registry.h"

namespace ExcelRules {

EColumnasExcel::EColumnasExcel(int maximo)
    : Exception(QStringLiteral("El número máximo de columnas (%1) ha sido alcanzado.").arg(maximo))
{
}

int VersionExcel(const std::function<bool(const QString &)> &keyExists)
{
    // The order matters: the first key found wins, so with several releases installed the newest
    // is reported.
    static const struct {
        const char *release;
        int version;
    } kVersiones[] = {{"16.0", 16}, {"15.0", 15}, {"14.0", 14}, {"12.0", 12},
                      {"11.0", 11}, {"10.0", 10}, {"9.0", 9},   {"8.0", 8}};
    for (const auto &v : kVersiones)
        if (keyExists(QStringLiteral("\\Software\\Microsoft\\Office\\%1\\Excel").arg(QLatin1String(v.release))))
            return v.version;
    // Being above 11, this value gets the large sheet limits in LimitesDeVersion.
    return 99;
}

int VersionExcelInstalada()
{
    const TRegistry registro;
    return VersionExcel([&](const QString &key) { return registro.KeyExists(key); });
}

TLimitesExcel LimitesDeVersion(int version)
{
    if (version > 11)
        return {1048576, 16384, 99999};
    // Version 9 has the small sheet but the long text limit; 8, 10 and 11 fall through to 910.
    if (version == 9)
        return {65536, 256, 99999};
    return {65536, 256, 910};
}

QString LetraColumna(int n, int maxColumnas)
{
    if (n > maxColumnas)
        throw EColumnasExcel(maxColumnas);
    QString letras;
    while (n > 0) {
        // Letters have no zero digit, hence the n - 1 in both steps. For 28, 27 % 26 is 1, giving
        // B, and 27 / 26 leaves 1, giving A in front: "AB". Zero or a negative number gives an
        // empty text.
        letras.prepend(QChar(u'A' + (n - 1) % 26));
        n = (n - 1) / 26;
    }
    return letras;
}

TClaseCampo ClaseDe(TFieldType type)
{
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
        return TClaseCampo::Texto;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
        return TClaseCampo::Decimal;
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
        return TClaseCampo::Entero;
    case TFieldType::ftDate:
        return TClaseCampo::Fecha;
    case TFieldType::ftTime:
        return TClaseCampo::Hora;
    case TFieldType::ftDateTime:
        return TClaseCampo::FechaHora;
    default:
        // Booleans, 64-bit integers and large binaries get no format.
        return TClaseCampo::Otro;
    }
}

bool EsMemo(TFieldType type)
{
    return type == TFieldType::ftMemo;
}

bool EsBinario(TFieldType type)
{
    return type == TFieldType::ftBlob || type == TFieldType::ftGraphic;
}

QString RechazoCamposGrandes(bool hayMemo, bool hayBinario)
{
    const QString fin = QStringLiteral("\rValide por favor.");
    // The case with both kinds must come first, or the message would mention only one of them.
    if (hayMemo && hayBinario)
        return QStringLiteral("La consulta tiene campos Memo y campos Binarios los cuales no pueden ser exportados a MS Excel.")
            + fin;
    if (hayBinario)
        return QStringLiteral("La consulta tiene campos Binarios los cuales no pueden ser exportados a MS Excel.") + fin;
    if (hayMemo)
        return QStringLiteral("La consulta tiene campos Memo los cuales no pueden ser exportados a MS Excel.") + fin;
    return QString();
}

QString FormatoLocal(const QString &formato, const TFormatSettings &fs)
{
    QString local;
    local.reserve(formato.size());
    for (const QChar c : formato) {
        if (c == u'.')
            local += fs.DecimalSeparator;
        else if (c == u',')
            local += fs.ThousandSeparator;
        else
            local += c;
    }
    return local;
}

namespace {

// Number formats in the invariant form; FormatoLocal gives the user's form.
QString FormatoNumerico(const TCampoFormato &campo, const TFormatSettings &fs)
{
    const TClaseCampo clase = ClaseDe(campo.Tipo);
    // Whole numbers, and a decimal field named COD_EMPL, are shown without grouping or decimals,
    // and their DisplayFormat is not consulted.
    if (clase == TClaseCampo::Entero
        || (clase == TClaseCampo::Decimal && campo.Nombre.toUpper() == QLatin1String("COD_EMPL")))
        return QStringLiteral("0");
    // Two currency decimals give "#,##0.00". The lower bound keeps a negative setting from
    // becoming a negative text length.
    const QString agrupado = QStringLiteral("#,##0.") + QString(qMax(0, fs.CurrencyDecimals), u'0');
    // A lone "$" would show the symbol in place of the amount: money keeps the
    // grouped amount after its symbol.
    if (campo.Tipo == TFieldType::ftCurrency)
        return QStringLiteral("$") + agrupado;
    // Reached only by decimals that are not currency, so a currency field's own format is never
    // used.
    const QString propio = campo.DisplayFormat.trimmed();
    if (!propio.isEmpty())
        return propio;
    return agrupado;
}

QString PatronFecha(const TCampoFormato &campo, const TFormatSettings &fs)
{
    const QString propio = campo.DisplayFormat.trimmed();
    if (!propio.isEmpty())
        return propio;
    switch (ClaseDe(campo.Tipo)) {
    case TClaseCampo::Fecha:
        return fs.ShortDateFormat;
    case TClaseCampo::Hora:
        return fs.ShortTimeFormat;
    default:
        // ConHora counts only here, for a date-time field without a pattern of its own; without a
        // time of day just the date is shown.
        return campo.ConHora ? fs.ShortDateFormat + u' ' + fs.ShortTimeFormat : fs.ShortDateFormat;
    }
}

} // namespace

QString FormatoColumna(const TCampoFormato &campo, const TFormatSettings &fs)
{
    switch (ClaseDe(campo.Tipo)) {
    case TClaseCampo::Texto:
        return QStringLiteral("@");
    case TClaseCampo::Decimal:
    case TClaseCampo::Entero:
        return FormatoLocal(FormatoNumerico(campo, fs), fs);
    case TClaseCampo::Fecha:
    case TClaseCampo::Hora:
    case TClaseCampo::FechaHora:
        return ConvertirFormatoFecha(PatronFecha(campo, fs), fs, CodigosLocales(fs));
    case TClaseCampo::Otro:
        break;
    }
    return QString();
}

QString FormatoLibro(const TCampoFormato &campo, const TFormatSettings &fs)
{
    switch (ClaseDe(campo.Tipo)) {
    case TClaseCampo::Decimal:
    case TClaseCampo::Entero:
        // Skips FormatoLocal, the one difference from FormatoColumna; text and date formats are
        // the same in both.
        return FormatoNumerico(campo, fs);
    default:
        return FormatoColumna(campo, fs);
    }
}

TCodigosExcel CodigosLocales(const TFormatSettings &fs)
{
    TCodigosExcel codigos;
    codigos.SeparadorFecha = fs.DateSeparator;
    codigos.SeparadorHora = fs.TimeSeparator;
    return codigos;
}

QString ConvertirFormatoFecha(const QString &formato, const TFormatSettings &fs, const TCodigosExcel &codigos)
{
    QString texto = formato;
    bool ampm = false;
    const QString mayus = texto.toUpper();
    // The marker is cut off before any letter is replaced, because its M would otherwise be taken
    // for a month. "hh:nn AMPM" is cut to "hh:nn", becomes "hh:mm", and gets " AM/PM" back at the
    // end.
    for (const QLatin1String marca : {QLatin1String("AMPM"), QLatin1String("AM/PM")}) {
        const int en = int(mayus.indexOf(marca));
        if (en >= 0) {
            ampm = true;
            texto = texto.left(en).trimmed();
            break;
        }
    }
    // Each matching letter is replaced by the whole code, so "yyyy" keeps its four places with a
    // one-letter code. Matching ignores case, so "DD" comes out as "dd".
    const auto cambiar = [&texto](QChar letra, const QString &codigo) {
        QString salida;
        for (const QChar c : texto)
            salida += c.toLower() == letra ? codigo : QString(c);
        texto = salida;
    };
    const auto cambiarSeparador = [&texto](QChar separador, const QString &codigo) {
        texto.replace(separador, codigo);
    };
    cambiar(u'h', codigos.Hora);
    cambiar(u'n', codigos.Minuto);
    cambiar(u's', codigos.Segundo);
    cambiarSeparador(fs.DateSeparator, codigos.SeparadorFecha);
    cambiarSeparador(fs.TimeSeparator, codigos.SeparadorHora);
    cambiar(u'y', codigos.Anio);
    // This step also passes over the letters just written for minutes. Minuto and Mes must
    // therefore stay the same "m", as their defaults are, or minutes would turn into the month
    // code.
    cambiar(u'm', codigos.Mes);
    cambiar(u'd', codigos.Dia);
    if (ampm)
        texto += QStringLiteral(" AM/PM");
    return texto;
}

int AnchoColumna(int tamano)
{
    if (tamano <= 30)
        return 0;
    // A size of 31 gives 31 and 255 gives 255, but 256 falls back to 30.
    return tamano <= 255 ? tamano : 30;
}

int AnchoParaTexto(int caracteres)
{
    if (caracteres <= 8)
        return 0;
    // Nine characters give a width of 11; from 253 on the result stays at 255.
    return qMin(caracteres + 2, 255);
}

std::vector<TBloque> Bloques(int registros)
{
    std::vector<TBloque> bloques;
    // For 45 records the blocks are rows 2 to 21, 22 to 41 and 42 to 46; the last one takes what
    // is left. Zero records give an empty list.
    for (int hecho = 0; hecho < registros; hecho += kFilasPorBloque) {
        const int filas = qMin(kFilasPorBloque, registros - hecho);
        bloques.push_back({kPrimeraFila + hecho, kPrimeraFila + hecho + filas - 1});
    }
    return bloques;
}

QString RangoBloque(const TBloque &bloque, int columnas, int maxColumnas)
{
    // A column count above maxColumnas ends in the EColumnasExcel thrown by LetraColumna.
    return QStringLiteral("A%1:%2%3").arg(bloque.PrimeraFila).arg(LetraColumna(columnas, maxColumnas)).arg(bloque.UltimaFila);
}

QString NombreHoja(const QString &nombreDataset)
{
    QString nombre = QStringLiteral("Zelta - ") + nombreDataset;
    for (QChar &c : nombre)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    // The prefix takes 8 characters, so 23 remain for the dataset's name, and names alike up to
    // there give the same sheet name.
    return nombre.left(31);
}

QString SinDataset() { return QStringLiteral("Propiedad Dataset no ha sido asignada."); }
QString SinCampos() { return QStringLiteral("Los campos a Exportar no han sido asignados."); }
QString SinRegistros() { return QStringLiteral("La consulta no contiene registros para exportar."); }
QString FilasExcedidas()
{
    return QStringLiteral("Se ha sobrepasado la cantidad de registros permitidos para la versión de Excel.");
}
QString TextoEspera() { return QStringLiteral("Exportando a Excel, espere por favor."); }
QString ErrorExportacion(const QString &mensaje)
{
    return QStringLiteral("Se produjo un error durante la exportación: ") + mensaje;
}

} // namespace ExcelRules
