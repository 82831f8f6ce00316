#pragma once
// What the query-by-example dialog computes, without its widgets: the rows of
// the criteria grid, the ordering list, the status boxes and the additional
// filter grids, the date formats, the closing checks and, on acceptance, the
// fragment and everything handed back to the launcher. The dialog (TZQBE)
// shows this state and forwards every user action here; tests can fill and
// accept it directly.

#include "qbe/QbeSavedQueries.h"
#include "qbe/QbeTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace qbe {

// The fourteen comparison operators of the operator list and of the grids'
// context menu.
struct QbeOperator {
    const char *listPattern; // the list's entry
    const char *listName;
    const char *menuPattern; // the context menu's entry
    const char *menuName;    // UTF-8
    const char *code;        // what goes into the condition cell
};
inline constexpr int kOperatorCount = 14;
extern const std::array<QbeOperator, kOperatorCount> kQbeOperators;

// Pattern and name with alignment blanks between them.
QString OperatorListText(int index);
QString OperatorMenuText(int index);
QString OperatorCode(int index);
// The date formats of the context menu's "Formato Fecha" submenu.
QStringList QbeDateFormats();

// The messages the dialog can raise.
inline constexpr const char *kMsgRestringido = "Query Restringido a Filtrar Siempre";
inline constexpr const char *kMsgTodos = "Consulta Todos los Registros ?";

// What the dialog is started with (the entry operation's inputs).
struct QbeDialogInput {
    bool biEmple = false;       // the dataset's query reads BI_EMPLE
    bool nmContr = false;       // ... reads NM_CONTR
    bool permiteFiltro = false; // the "&Consultas" page may be offered
    QString tabla;              // table name for the qualifier
    QbeFilters filters;         // filter flags, the 28 values, status letters
    QbeFieldRecords campos;     // the offered fields
    int whereFlag = 0;
    bool restringido = false;   // at least one condition is required
    QString formatoFecha;       // e.g. "mm/dd/yyyy"
};

// Which parts of the "&Consultas" page show, and where.
struct QbeFilterLayout {
    bool consultasPage = false; // the page "&Consultas" itself
    bool contratosPage = false;
    bool biodataPage = false;
    bool statusGroup = false;
    int pagesLeft = 167;        // the filter page control
    int pagesWidth = 416;
    int biodataWidth = 400;     // the biodata grid
    int biodataValueWidth = 188; // its value column
};

// Why a close with acceptance was refused, or not.
enum class QbeCloseCheck {
    Accept,      // nothing to ask
    Restricted,  // restricted mode and no condition at all: refuse with a warning
    AskAll,      // nothing typed: ask before fetching everything
};

class QbeDialogModel {
public:
    // Start: stores the inputs, makes the date format the process-wide short
    // date format when it differs, prepares the rows and the filter page, and
    // reads the saved-query list of the owner's screen.
    void Iniciar(const QbeDialogInput &input, const QString &ownerClassName);

    // --- criteria grid ------------------------------------------------------
    int RowCount() const { return int(m_rows.size()); }
    const QbeCriteriaRow &Row(int row) const { return m_rows.at(row); }
    const QList<QbeCriteriaRow> &Rows() const { return m_rows; }
    QString Description(int row) const { return m_campos.at(row).description; }
    void SetCondition(int row, const QString &text);
    bool IsDateRow(int row) const;
    // The first row whose description contains the text, both lower-cased; -1 when none.
    int Buscar(const QString &text) const;
    // Operator list: the row's condition becomes the operator's code.
    void ReemplazarOperador(int row, int operatorIndex);
    // Double-click on the condition column: the row's field name is appended.
    void AgregarNombreCampo(int row);
    // The cell after a date was picked into it: a cell holding only the date
    // prompt is emptied first; the date is formatted with FStFormatoFecha; a
    // non-empty cell gets a blank and the quoted date, an empty one the bare date.
    QString ConFecha(const QString &cell, const QDate &date) const;
    void InsertarFecha(int row, const QDate &date) { SetCondition(row, ConFecha(Row(row).condition, date)); }

    // --- date formats ---------------------------------------------------------
    const QString &FStFormatoFecha() const { return m_formatoFecha; }
    const QString &FStFormatoSesion() const { return m_formatoSesion; }
    // Context-menu choice: the caption without its "&" accelerators.
    void SetFormatoFecha(const QString &caption);

    // --- ordering list --------------------------------------------------------
    const QStringList &Ordenamiento() const { return m_ordering; }
    // "Ordenar" on a row; false when the field is already listed (by its first
    // eight characters).
    bool Ordenar(int row, bool descendente);
    // The radio group rewrites the entry's direction.
    void SetDireccion(int index, bool descendente);
    // Swap with the entry above / below; returns the entry's new index.
    int Subir(int index);
    int Bajar(int index);
    void Eliminar(int index);

    // --- status boxes and additional filters ----------------------------------
    bool Status(QChar letter) const { return m_status.contains(letter); }
    void SetStatus(QChar letter, bool checked);
    // "Realizar Filtros": unchecking clears every value of the kind.
    bool FiltroActivo(QbeFilterTable table) const;
    void SetFiltroActivo(QbeFilterTable table, bool checked);
    // The value cell of filter `index` (0..27, kQbeFilters order).
    const QString &FilterValue(int index) const { return m_cells.at(index); }
    void SetFilterValue(int index, const QString &value);
    const QbeFilterLayout &Layout() const { return m_layout; }
    bool PermiteFiltros() const { return m_permiteFiltro; }

    // "Limpiar": conditions emptied (date rows get the prompt again), status
    // boxes and filter boxes unchecked, filter values cleared.
    void Limpiar();

    // --- closing --------------------------------------------------------------
    // "Aceptar" disarms the ask-before-all question when a filter kind or a
    // status box is checked (Enter does not).
    void PrepararAceptar();
    bool PreguntaArmada() const { return m_askAll; }
    QbeCloseCheck Verificar() const;
    // Runs the checks through the prompt service; false refuses the close.
    bool PuedeCerrar() const;
    // After an accepted close: reads the boxes and grids into the filters,
    // writes each row's condition into the field records, and returns the
    // fragment to append to the result text.
    QString Aceptar();

    // What is handed back to the caller (whether accepted or not).
    const QbeFilters &Filtros() const { return m_filters; }
    const QbeFieldRecords &Campos() const { return m_campos; }
    const QString &Tabla() const { return m_tabla; }
    int WhereFlag() const { return m_whereFlag; }
    bool Restringido() const { return m_restringido; }

    // --- saved queries --------------------------------------------------------
    const QString &FNameOwner() const { return m_owner; }
    QbeSavedQueries &Consultas() { return *m_saved; }
    const QbeSavedQueries &Consultas() const { return *m_saved; }
    // "Nueva Consulta": saves the grid and the ordering list; returns the name.
    QString NuevaConsulta();
    // Loads a saved query into the grid and the ordering list.
    void VisualizaConsulta(const QString &name);

private:
    QString ConcatenarCondiciones(bool withoutPrompt) const;
    bool IsPrompt(const QString &text) const;

    QbeFieldRecords m_campos;
    QList<QbeCriteriaRow> m_rows;
    QStringList m_ordering;
    QString m_formatoFecha;
    QString m_formatoSesion;
    QString m_tabla;
    QString m_owner;
    int m_whereFlag = 0;
    bool m_restringido = false;
    bool m_askAll = true;
    bool m_permiteFiltro = false;
    bool m_biEmple = false;
    bool m_nmContr = false;
    QbeFilters m_filters;           // the state handed back
    QString m_status;               // letters of the checked status boxes
    bool m_checkContr = false;      // the two "Realizar Filtros" boxes
    bool m_checkEmple = false;
    QStringList m_cells;            // the 28 value cells of the filter grids
    QbeFilterLayout m_layout;
    std::unique_ptr<QbeSavedQueries> m_saved = std::make_unique<QbeSavedQueries>(QString());
};

} // namespace qbe
