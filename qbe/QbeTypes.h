#pragma once
// The plain records that query by example passes around: the field records the
// launcher offers, the rows of the criteria grid, the status letters and the
// additional contract and employee filters, and what the statement analysis
// learns about a dataset's command text. No widgets and no datasets here: the
// dialog and the launcher fill these from their controls and call the
// functions of QbeSql.h and QbeAnalysis.h.

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace qbe {

// Texts of the field records, the table name and the status letters are kept
// to at most this many characters.
inline constexpr int kMaxText = 255;

// One field offered in the criteria grid. Built by the launcher, kept between
// dialog runs; the dialog writes the condition typed last into `expression`.
struct QbeFieldRecord {
    QString fieldName;   // name used in SQL, possibly qualified ("S.NOM_SIND"); grid column "CAMPO"
    QString description; // the field's display label; grid column "DESCRIPCION"
    QString type;        // "S" text, "D" date, "I" anything else; grid column "TIPO"
    QString expression;  // the condition typed last time; empty when built
};
using QbeFieldRecords = QList<QbeFieldRecord>;

// One row of the criteria grid as the SQL generator reads it.
struct QbeCriteriaRow {
    QString condition; // column "EXPRESION QBE", as typed
    QString type;      // column "TIPO"
    QString fieldName; // column "CAMPO"
};

// Everything the fragment (conditions and ordering) is built from.
struct QbeFragmentInput {
    QList<QbeCriteriaRow> rows;
    QStringList ordering;       // "FIELD - ASC" / "FIELD - DESC", in list order
    QString table;              // the dialog's table qualifier before the qualifier rule (gStTabla)
    int whereFlag = 0;          // 1: the first condition opens the WHERE clause
    QString datePrompt;         // the date format shown in empty date cells (FStFormatoSesion)
    QChar dateSeparator = QLatin1Char('/'); // separator of the process-wide date format
};

// The employee status letters, in the order they are written.
inline constexpr char kStatusLetters[] = "AIPJB";

// The 28 additional filters: 20 on the contracts table, then 8 on the
// employees table, in the order of the dialog's grids.
enum class QbeFilterTable { Contracts, Employees };

struct QbeFilterDef {
    const char *description;   // fixed text of the grid row (UTF-8)
    const char *launcherField; // member of the launcher that keeps the value
    const char *column;        // column filtered on
    QbeFilterTable table;
};

inline constexpr int kContractFilterCount = 20;
inline constexpr int kEmployeeFilterCount = 8;
inline constexpr int kFilterCount = kContractFilterCount + kEmployeeFilterCount;

inline constexpr std::array<QbeFilterDef, kFilterCount> kQbeFilters = {{
    {"Cargo", "FCodCarg", "COD_CARG", QbeFilterTable::Contracts},
    {"Centro de Costo", "FCodCcos", "COD_CCOS", QbeFilterTable::Contracts},
    {"Centro de Trabajo", "FCodCenp", "COD_CENP", QbeFilterTable::Contracts},
    {"Area de Riesgo", "FCodArea", "COD_AREA", QbeFilterTable::Contracts},
    {"Grupo de Prototipos", "FCodGpro", "COD_GPRO", QbeFilterTable::Contracts},
    {"Clase de N\xc3\xb3mina", "FCodTnom", "COD_TNOM", QbeFilterTable::Contracts},
    {"Tipo de Contrato", "FTipCont", "TIP_CONT", QbeFilterTable::Contracts},
    {"Tipo de Salario", "FTipSala", "TIP_SALA", QbeFilterTable::Contracts},
    {"Forma de Pago", "FForPago", "FOR_PAGO", QbeFilterTable::Contracts},
    {"Arbol", "FCodArbo", "COD_ARBO", QbeFilterTable::Contracts},
    {"Identificador de Arbol", "FIdeArbo", "IDE_ARBO", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 1", "FCodNiv1", "COD_NIV1", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 2", "FCodNiv2", "COD_NIV2", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 3", "FCodNiv3", "COD_NIV3", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 4", "FCodNiv4", "COD_NIV4", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 5", "FCodNiv5", "COD_NIV5", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 6", "FCodNiv6", "COD_NIV6", QbeFilterTable::Contracts},
    {"C\xc3\xb3" "digo Nivel 7", "FCodNiv7", "COD_NIV7", QbeFilterTable::Contracts},
    {"Dependencia", "FRmtNive", "RMT_NIVE", QbeFilterTable::Contracts},
    {"Fecha de Contrato", "FFecCont", "FEC_INGR", QbeFilterTable::Contracts},
    {"Nombres", "FNomEmpl", "NOM_EMPL", QbeFilterTable::Employees},
    {"Apellidos", "FApeEmpl", "APE_EMPL", QbeFilterTable::Employees},
    {"Tipo de Documento", "FTipDocu", "TIP_DOCU", QbeFilterTable::Employees},
    {"C\xc3\xb3" "digo Interno", "FCodInte", "COD_INTE", QbeFilterTable::Employees},
    {"Sexo", "FSexEmpl", "SEX_EMPL", QbeFilterTable::Employees},
    {"Nacionalidad", "FNaciona", "NAC_IONA", QbeFilterTable::Employees},
    {"Fecha de Nacimiento", "FFecNaci", "FEC_NACI", QbeFilterTable::Employees},
    {"Estado Civil", "FEstCivi", "EST_CIVI", QbeFilterTable::Employees},
}};

// The status letters and the additional filters the dialog hands back and the
// launcher keeps between clicks (FStValorIndicador, FBoFiltroAdicionalContr,
// FBoFiltroAdicionalEmple and FCodCarg ... FEstCivi).
struct QbeFilters {
    QString statusLetters;        // letters of the checked status boxes, e.g. "AJ"
    bool contractFilters = false; // "Realizar Filtros" of page "Contratos"
    bool employeeFilters = false; // "Realizar Filtros" of page "Biodata"
    std::array<QString, kFilterCount> values; // in the order of kQbeFilters

    QString &value(int index) { return values[static_cast<size_t>(index)]; }
    const QString &value(int index) const { return values[static_cast<size_t>(index)]; }
};

// What the statement analysis learns about a command text.
struct QbeStatementInfo {
    QString GStTabEmpr;     // the first table's alias, or its name when it has none
    bool FExJoin = false;   // the FROM part lists several tables
    bool FExAlias = false;  // the first table has an alias
    bool FBoBiEmple = false; // the FROM part mentions BI_EMPLE
    bool FBoNmContr = false; // the FROM part mentions NM_CONTR
    QStringList FCampos;    // with FExJoin: the select list's column names, in order
};

// A field of the dataset, as the field-list build needs it.
enum class QbeFieldKind { Data, Calculated, Lookup };

struct QbeDatasetField {
    QString name;
    // "S" for a text field (string, fixed char), "D" for a date or date-and-time
    // field, "I" for every other type (time, wide text and memo included).
    QString type;
    QString displayLabel;
    bool visible = true;
    QbeFieldKind kind = QbeFieldKind::Data;
};

} // namespace qbe
