#pragma once
// The rules of the Excel writer that turn values into text: column letters,
// the limits of the spreadsheet version, the number format of a column by the
// field's type and the local settings, the conversion of date and time
// patterns to the workbook's codes, the blocks of rows, the refusals and the
// sheet name. Plain functions, so the writer and the tests share them.

#include "data/AppServer.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QString>

#include <functional>
#include <vector>

namespace ExcelRules {

// Layout of the sheet: titles on row 1, records from row 2, 20 records a block.
constexpr int kFilaTitulos = 1;
constexpr int kPrimeraFila = 2;
constexpr int kFilasPorBloque = 20;

// A column number above the version's maximum.
class EColumnasExcel : public Exception {
public:
    explicit EColumnasExcel(int maximo);
    const char *className() const override { return "EColumnasExcel"; }
};

struct TLimitesExcel {
    int MaxFilas = 1048576;
    int MaxColumnas = 16384;
    // Kept as the version gives it; no text is cut to it.
    int MaxTexto = 99999;
};

// The spreadsheet version: the number of the first settings-store key of the
// Office releases that exists (newest first), 99 when none does.
int VersionExcel(const std::function<bool(const QString &key)> &keyExists);
// The version by the current user's settings store.
int VersionExcelInstalada();
TLimitesExcel LimitesDeVersion(int version);

// Column n (from 1) in letters: 1 "A", 26 "Z", 27 "AA", 703 "AAA".
// EColumnasExcel when n is above `maxColumnas`.
QString LetraColumna(int n, int maxColumnas = 16384);

// How a field type is written.
enum class TClaseCampo { Texto, Decimal, Entero, Fecha, Hora, FechaHora, Otro };
TClaseCampo ClaseDe(TFieldType type);

// A memo field and any other large binary field (blob, picture).
bool EsMemo(TFieldType type);
bool EsBinario(TFieldType type);
// The refusal for memo and binary fields among the exported ones; empty when none.
QString RechazoCamposGrandes(bool hayMemo, bool hayBinario);

// What a column's format depends on.
struct TCampoFormato {
    QString Nombre;
    TFieldType Tipo = TFieldType::ftString;
    QString DisplayFormat;
    // Date-time fields: whether the current record's value has a time of day.
    bool ConHora = false;
};

// The number format as the user reads it: "." and "," become the local
// decimal and thousands separators (at once, so they do not trade places twice).
QString FormatoLocal(const QString &formato, const TFormatSettings &fs);

// The format of a column in the user's local form ("#.##0,00" for a comma
// decimal separator); empty for types that get none (Boolean and others).
QString FormatoColumna(const TCampoFormato &campo, const TFormatSettings &fs);
// The same format as the workbook keeps it: number formats in the file's
// invariant form ("." decimal point, "," grouping; the spreadsheet shows them
// with the reader's separators), date and time formats in the workbook's codes.
QString FormatoLibro(const TCampoFormato &campo, const TFormatSettings &fs);

// The workbook's codes of the date and time parts.
struct TCodigosExcel {
    QString Hora = QStringLiteral("h");
    QString Minuto = QStringLiteral("m");
    QString Segundo = QStringLiteral("s");
    QString SeparadorFecha = QStringLiteral("/");
    QString SeparadorHora = QStringLiteral(":");
    QString Anio = QStringLiteral("y");
    QString Mes = QStringLiteral("m");
    QString Dia = QStringLiteral("d");
};
// The workbook's codes for the local settings: the separators are the local ones.
TCodigosExcel CodigosLocales(const TFormatSettings &fs);
// A date or time pattern of ours ("dd/mm/yyyy hh:nn AMPM") in the workbook's
// codes ("dd/mm/yyyy hh:mm AM/PM").
QString ConvertirFormatoFecha(const QString &formato, const TFormatSettings &fs, const TCodigosExcel &codigos);

// Width of a column for a field's data size: the size when above 30 (up to the
// spreadsheet's widest, 255), 30 when it is wider still; 0 keeps the default.
int AnchoColumna(int tamano);

// Width of a number or date column that the size rule leaves alone, for its
// widest text: 0 when the spreadsheet's default width (8 characters) holds it,
// else the text and a margin, so the reader sees values and not "####".
int AnchoParaTexto(int caracteres);

// The rows of the blocks that `registros` records fill, from row 2.
struct TBloque {
    int PrimeraFila = 0;
    int UltimaFila = 0;
};
std::vector<TBloque> Bloques(int registros);
// "A2:C21": the cells of a block over `columnas` columns.
QString RangoBloque(const TBloque &bloque, int columnas, int maxColumnas = 16384);

// The worksheet's name: "Zelta - " and the dataset's name, kept to the 31
// characters a sheet name holds, without the characters it cannot hold.
QString NombreHoja(const QString &nombreDataset);

// Texts of the writer.
QString SinDataset();          // "Propiedad Dataset no ha sido asignada."
QString SinCampos();           // "Los campos a Exportar no han sido asignados."
QString SinRegistros();        // "La consulta no contiene registros para exportar."
QString FilasExcedidas();      // "Se ha sobrepasado la cantidad de registros ..."
QString TextoEspera();         // "Exportando a Excel, espere por favor."
QString ErrorExportacion(const QString &mensaje);   // "Se produjo un error durante la exportación: " + mensaje

} // namespace ExcelRules
