/*
 * Holds the state behind the query dialog and turns it into a result. Iniciar must run first: it
 * copies the inputs into grid rows, status letters and filter cells, and sizes the cell list that
 * later calls index. User actions then change rows, cells and ordering in place. On closing,
 * PrepararAceptar may disarm the question, PuedeCerrar decides, and Aceptar moves boxes and cells
 * into m_filters and hands rows and ordering to QbeFragment. Row i of the grid belongs to
 * m_campos[i], so the two lists must keep the same order and length.
 */
#include "qbe/QbeDialogModel.h"

#include "platform/Prompt.h"
#include "platform/SysUtils.h"
#include "qbe/QbeSql.h"

namespace qbe {

// An entry's position is the index the three text functions below receive, so moving an entry
// changes what that index means. Blanks inside a code reach the condition cell as they stand:
// index 3 gives ">= " with its trailing blank.
const std::array<QbeOperator, kOperatorCount> kQbeOperators = {{
    {"x=y", "Igual", "x = y", "Igual", "="},
    {"x<>y", "No Igual", "x <> y", "No Igual", "<>"},
    {"x >y", "Mayor que", "x > y", "Mayor que", ">"},
    {"x>= y", "Mayor o Igual que", "x >= y", "Mayor o Igual que", ">= "},
    {"x< y", "Menor que", "x < y", "Menor que", "< "},
    {"x<= y", "Menor o Igual que", "x <= y", "Menor o Igual que", "<= "},
    {"IS NULL", "Nulo", "IS NULL", "Nulo", "IS NULL"},
    {"IS NOT NULL", "No Nulo", "IS NOT NULL", "No Nulo", "IS NOT NULL"},
    {"x IN (a,b,c ... )", "Incluido en", "x IN (a,b,c ... )", "Incluido en", "IN ( ) "},
    {"x between a and b", "Entre", "x between a and b", "Entre", "between    and"},
    {"x not between a and b", "No este entre", "x not between a and b", "No este Entre", "not between   and"},
    {"x=y or x=z", "o", "x = y or x = z", "o", " or "},
    {"expr()", "Expresion", "expr()", "Expresi\xc3\xb3n", "EXPR( )"},
    {"x=y AND x=z", "y", "x = y AND x = z", "y", " and "},
}};

namespace {

// Wide enough for the longest pattern and two blanks.
constexpr int kPatternWidth = 24;

// The names line up at column 24: "x=y" is followed by 21 blanks, "x not between a and b" by 3. A
// pattern longer than the width would not be cut but would push its name out of line.
QString aligned(const char *pattern, const char *name)
{
    return QString::fromUtf8(pattern).leftJustified(kPatternWidth) + QString::fromUtf8(name);
}

const QString kAsc = QStringLiteral(" - ASC");
const QString kDesc = QStringLiteral(" - DESC");

QString withoutDirection(const QString &entry)
{
    if (entry.endsWith(kAsc))
        return entry.left(entry.size() - kAsc.size());
    if (entry.endsWith(kDesc))
        return entry.left(entry.size() - kDesc.size());
    return entry;
}

bool inTable(int index, QbeFilterTable table)
{
    return kQbeFilters[std::size_t(index)].table == table;
}

} // namespace

QString OperatorListText(int index)
{
    // at() throws std::out_of_range for a bad index; a negative one becomes a huge value in the
    // cast and throws too.
    const QbeOperator &op = kQbeOperators.at(std::size_t(index));
    return aligned(op.listPattern, op.listName);
}

QString OperatorMenuText(int index)
{
    const QbeOperator &op = kQbeOperators.at(std::size_t(index));
    return aligned(op.menuPattern, op.menuName);
}

QString OperatorCode(int index)
{
    return QString::fromLatin1(kQbeOperators.at(std::size_t(index)).code);
}

QStringList QbeDateFormats()
{
    return {QStringLiteral("mm/dd/yyyy"), QStringLiteral("dd/mm/yyyy"), QStringLiteral("yyyy/mm/dd"),
            QStringLiteral("yyyy-mm-dd"), QStringLiteral("yyyy/mmm/dd"), QStringLiteral("yyyy-mmm-dd"),
            QStringLiteral("yyyymmdd"),   QStringLiteral("yyyyddmm")};
}

void QbeDialogModel::Iniciar(const QbeDialogInput &input, const QString &ownerClassName)
{
    m_biEmple = input.biEmple;
    m_nmContr = input.nmContr;
    m_owner = ownerClassName;
    m_restringido = input.restringido;
    m_askAll = true; // always armed, whatever the caller asked for

    // Dates typed or picked here, and parsed later, follow the caller's format.
    m_formatoFecha = input.formatoFecha;
    // A blank format leaves the process-wide setting as it was. The settings are copied and only
    // the short date format is replaced, so the other settings keep their values.
    if (!m_formatoFecha.trimmed().isEmpty() && m_formatoFecha != FormatSettings().ShortDateFormat) {
        TFormatSettings fs = FormatSettings();
        fs.ShortDateFormat = m_formatoFecha;
        SetFormatSettings(fs);
    }

    // Replaces the object that Consultas() refers to, so a reference taken before this call must
    // not be used after it.
    m_saved = std::make_unique<QbeSavedQueries>(QbeSavedQueries::FolderFor(m_owner));
    m_saved->SetupConsultas();

    m_permiteFiltro = input.permiteFiltro;
    m_filters = input.filters;
    m_filters.statusLetters = m_filters.statusLetters.left(kMaxText);
    m_campos = input.campos;
    m_whereFlag = input.whereFlag;
    // DialogTable reads the fields and the filter permission, so both have to be stored before
    // this line.
    m_tabla = DialogTable(input.tabla.left(kMaxText), m_campos, m_permiteFiltro);

    // The session format is the prompt shown in empty date cells. It stays fixed until the next
    // Iniciar, while m_formatoFecha follows the menu; comparing against the fixed one keeps
    // prompts recognisable after a format change.
    m_formatoSesion = m_formatoFecha;
    m_rows.clear();
    for (const QbeFieldRecord &r : m_campos) {
        QbeCriteriaRow row{r.expression, r.type, r.fieldName};
        if (row.type == QLatin1String("D") && row.condition.isEmpty())
            row.condition = m_formatoSesion;
        m_rows << row;
    }

    m_status.clear();
    m_checkContr = m_checkEmple = false;
    // Sized even when the filter page is not permitted, because Aceptar and the accessors index
    // all cells regardless.
    m_cells = QStringList(kFilterCount, QString());
    m_layout = QbeFilterLayout{};
    if (m_permiteFiltro) {
        // Walking kStatusLetters rather than the input puts the letters in a fixed order and drops
        // unknown or repeated ones.
        for (QChar letter : QString::fromLatin1(kStatusLetters))
            if (m_filters.statusLetters.contains(letter))
                m_status += letter;
        m_checkContr = m_filters.contractFilters;
        m_checkEmple = m_filters.employeeFilters;
        for (int i = 0; i < kFilterCount; ++i) {
            // Values of a kind whose flag is off are not loaded, which matches the rule that an
            // unchecked box has empty cells.
            const bool active = inTable(i, QbeFilterTable::Contracts) ? m_checkContr : m_checkEmple;
            if (active)
                m_cells[i] = m_filters.value(i);
        }
        bool hasCodEmpl = false;
        for (const QbeFieldRecord &r : m_campos)
            hasCodEmpl = hasCodEmpl || r.fieldName.contains(QLatin1String("COD_EMPL"), Qt::CaseInsensitive);
        if (m_nmContr) {
            m_layout.consultasPage = true;
            m_layout.contratosPage = false;
            m_layout.biodataPage = true;
            m_layout.statusGroup = false;
            m_layout.pagesLeft = 7;
            m_layout.pagesWidth = 578;
            m_layout.biodataWidth = 558;
            m_layout.biodataValueWidth = 400;
        } else {
            // Without NM_CONTR the page is offered only if some field name contains COD_EMPL, and
            // the biodata page is dropped when the query already reads BI_EMPLE.
            m_layout.consultasPage = hasCodEmpl;
            m_layout.contratosPage = true;
            m_layout.biodataPage = !m_biEmple;
            m_layout.statusGroup = true;
        }
    }
    m_ordering.clear();
}

void QbeDialogModel::SetCondition(int row, const QString &text)
{
    m_rows[row].condition = text;
}

bool QbeDialogModel::IsDateRow(int row) const
{
    return m_rows.at(row).type == QLatin1String("D");
}

int QbeDialogModel::Buscar(const QString &text) const
{
    // An empty search text is contained in every description, so it finds row 0 when the grid has
    // rows.
    const QString wanted = text.toLower();
    for (int i = 0; i < RowCount(); ++i)
        if (Description(i).toLower().contains(wanted))
            return i;
    return -1;
}

void QbeDialogModel::ReemplazarOperador(int row, int operatorIndex)
{
    if (row >= 0 && row < RowCount())
        SetCondition(row, OperatorCode(operatorIndex));
}

void QbeDialogModel::AgregarNombreCampo(int row)
{
    SetCondition(row, Row(row).condition + Row(row).fieldName);
}

QString QbeDialogModel::ConFecha(const QString &cell, const QDate &date) const
{
    // Only an exact match with the prompt is emptied. With the format "yyyymmdd" and 15 March
    // 2024, the cell "=" becomes "= '20240315'", while a cell holding the prompt becomes 20240315
    // without quotes.
    QString text = cell == m_formatoSesion ? QString() : cell;
    const QString formatted = FormatDateTime(m_formatoFecha, date);
    if (text.isEmpty())
        return formatted;
    return text + QLatin1Char(' ') + QLatin1Char('\'') + formatted + QLatin1Char('\'');
}

void QbeDialogModel::SetFormatoFecha(const QString &caption)
{
    // Changes only how dates picked from now on are written; the prompt and the process-wide short
    // date format stay as they are.
    m_formatoFecha = QString(caption).remove(QLatin1Char('&'));
}

bool QbeDialogModel::Ordenar(int row, bool descendente)
{
    if (row < 0 || row >= RowCount())
        return false;
    const QString field = Row(row).fieldName;
    for (const QString &entry : m_ordering)
        if (entry.left(8) == field)
            return false;
    m_ordering << field + (descendente ? kDesc : kAsc);
    return true;
}

void QbeDialogModel::SetDireccion(int index, bool descendente)
{
    if (index < 0 || index >= m_ordering.size())
        return;
    // The old suffix is removed first so that directions do not pile up: "COD_EMPL - ASC" becomes
    // "COD_EMPL", then "COD_EMPL - DESC".
    m_ordering[index] = withoutDirection(m_ordering[index]) + (descendente ? kDesc : kAsc);
}

int QbeDialogModel::Subir(int index)
{
    // The first entry and any invalid index come back unchanged, so the caller can select the
    // returned index either way. With three entries, index 2 swaps with 1 and returns 1.
    if (index <= 0 || index >= m_ordering.size())
        return index;
    m_ordering.swapItemsAt(index, index - 1);
    return index - 1;
}

int QbeDialogModel::Bajar(int index)
{
    if (index < 0 || index >= m_ordering.size() - 1)
        return index;
    m_ordering.swapItemsAt(index, index + 1);
    return index + 1;
}

void QbeDialogModel::Eliminar(int index)
{
    if (index >= 0 && index < m_ordering.size())
        m_ordering.removeAt(index);
}

void QbeDialogModel::SetStatus(QChar letter, bool checked)
{
    // Rebuilt from kStatusLetters, so the order does not depend on the order of clicks and a
    // letter outside that set has no effect.
    QString letters;
    for (QChar l : QString::fromLatin1(kStatusLetters))
        if (l == letter ? checked : m_status.contains(l))
            letters += l;
    m_status = letters;
}

bool QbeDialogModel::FiltroActivo(QbeFilterTable table) const
{
    return table == QbeFilterTable::Contracts ? m_checkContr : m_checkEmple;
}

void QbeDialogModel::SetFiltroActivo(QbeFilterTable table, bool checked)
{
    (table == QbeFilterTable::Contracts ? m_checkContr : m_checkEmple) = checked;
    // Checking the box again does not bring the cleared values back.
    if (!checked)
        for (int i = 0; i < kFilterCount; ++i)
            if (inTable(i, table))
                m_cells[i].clear();
}

void QbeDialogModel::SetFilterValue(int index, const QString &value)
{
    m_cells[index] = value;
}

void QbeDialogModel::Limpiar()
{
    // The ordering list and the ask-before-all flag are left alone.
    for (QbeCriteriaRow &row : m_rows)
        row.condition = row.type == QLatin1String("D") ? m_formatoSesion : QString();
    m_status.clear();
    m_checkContr = m_checkEmple = false;
    for (QString &cell : m_cells)
        cell.clear();
}

void QbeDialogModel::PrepararAceptar()
{
    // Only disarms. The flag is armed again by the next Iniciar, so it stays off after a refused
    // close even if the boxes are unchecked.
    if (m_checkContr || m_checkEmple || !m_status.isEmpty())
        m_askAll = false;
}

bool QbeDialogModel::IsPrompt(const QString &text) const
{
    return text.toUpper() == m_formatoSesion.toUpper();
}

QString QbeDialogModel::ConcatenarCondiciones(bool withoutPrompt) const
{
    // Callers only test the result for emptiness, so the conditions are joined without separators.
    QString all;
    for (const QbeCriteriaRow &row : m_rows)
        if (!withoutPrompt || !IsPrompt(row.condition))
            all += row.condition;
    return all;
}

QbeCloseCheck QbeDialogModel::Verificar() const
{
    // Tested before the question, so in restricted mode an empty grid is refused even after
    // PrepararAceptar has disarmed m_askAll.
    if (m_restringido && ConcatenarCondiciones(false).isEmpty())
        return QbeCloseCheck::Restricted;
    if (m_askAll && ConcatenarCondiciones(true).isEmpty())
        return QbeCloseCheck::AskAll;
    return QbeCloseCheck::Accept;
}

bool QbeDialogModel::PuedeCerrar() const
{
    switch (Verificar()) {
    case QbeCloseCheck::Restricted:
        Prompt::message(QString(), QString::fromLatin1(kMsgRestringido), TMsgDlgType::Warning, mbOK);
        return false;
    case QbeCloseCheck::AskAll:
        // Any answer other than Yes keeps the dialog open.
        return Prompt::message(QString(), QString::fromLatin1(kMsgTodos), TMsgDlgType::Confirmation,
                               mbYes | mbNo) == mbYes;
    case QbeCloseCheck::Accept:
        break;
    }
    return true;
}

QString QbeDialogModel::Aceptar()
{
    m_filters.statusLetters = m_status.left(kMaxText);
    bool contrValues = false;
    bool empleValues = false;
    for (int i = 0; i < kFilterCount; ++i) {
        if (m_cells[i].isEmpty())
            continue;
        (inTable(i, QbeFilterTable::Contracts) ? contrValues : empleValues) = true;
    }
    // A checked box with no value counts as unchecked: with all contract cells empty the box goes
    // off and contractFilters is false. This relies on the loop above having looked at the cells
    // first.
    if (m_checkContr && !contrValues)
        SetFiltroActivo(QbeFilterTable::Contracts, false);
    if (m_checkEmple && !empleValues)
        SetFiltroActivo(QbeFilterTable::Employees, false);
    m_filters.contractFilters = m_checkContr && contrValues;
    m_filters.employeeFilters = m_checkEmple && empleValues;
    // Runs after the boxes are settled, so cells cleared by SetFiltroActivo are handed back empty.
    for (int i = 0; i < kFilterCount; ++i)
        m_filters.value(i) = m_cells[i];

    QbeFragmentInput in;
    in.rows = m_rows;
    in.ordering = m_ordering;
    in.table = m_tabla;
    in.whereFlag = m_whereFlag;
    // The session format is passed, not the one chosen in the menu, because it is what untouched
    // date cells hold.
    in.datePrompt = m_formatoSesion;
    in.dateSeparator = FormatSettings().DateSeparator;
    return QbeFragment(in, &m_campos);
}

QString QbeDialogModel::NuevaConsulta()
{
    return m_saved->NuevaConsulta(m_rows, m_ordering);
}

void QbeDialogModel::VisualizaConsulta(const QString &name)
{
    // The loaded ordering replaces the current one, and m_rows is updated in place.
    m_ordering = m_saved->VisualizaConsulta(name, m_rows, m_formatoFecha, FormatSettings().DateSeparator);
}

} // namespace qbe
