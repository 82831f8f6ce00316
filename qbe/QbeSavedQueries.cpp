/*
 * Keeps each saved query as one INI file in the screen's folder, with conditions in one section
 * under their field names and ordering entries in another under their positions. SetupConsultas
 * fills m_names from the folder and should run before the list is used. Saving, deleting and
 * renaming then change the file first and the list afterwards, so a failed file operation leaves
 * the names as they were. Loading fills the caller's rows and returns the ordering.
 */
#include "qbe/QbeSavedQueries.h"

#include "platform/DataRoot.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "platform/PrivateFiles.h"
#include "qbe/QbeSql.h"

#include <QDir>
#include <QFile>

namespace qbe {

namespace {

// Section names and extension are part of the stored format; changing one hides what existing
// files hold.
const QString kSqlSection = QStringLiteral("SQL");
const QString kOrderSection = QStringLiteral("ORDER");
const QString kExtension = QStringLiteral(".zqb");

// A query name is a file name in the screen's folder, never a path.
bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

} // namespace

QbeSavedQueries::QbeSavedQueries(QString folder) : m_folder(std::move(folder)) {}

QString QbeSavedQueries::FolderFor(const QString &ownerClassName)
{
    return MapWindowsPath(QStringLiteral("c:\\Zelta\\Consultas\\") + ownerClassName);
}

QString QbeSavedQueries::QueryName(int number)
{
    // Three digits are a minimum, not a limit: 7 gives SQL007 and 1000 gives SQL1000.
    return QStringLiteral("SQL") + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

QString QbeSavedQueries::fileOf(const QString &name) const
{
    return m_folder + QLatin1Char('/') + name + kExtension;
}

void QbeSavedQueries::SetupConsultas()
{
    m_names.clear();
    m_consultas = 0;
    const QDir dir(m_folder);
    // A missing folder means no saved queries yet, not an error; NuevaConsulta creates it on the
    // first save.
    if (!dir.exists())
        return;
    const QStringList files = dir.entryList({QStringLiteral("*") + kExtension}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files)
        m_names << file.left(file.size() - kExtension.size());
    m_consultas = int(m_names.size());
}

QString QbeSavedQueries::NuevaConsulta(const QList<QbeCriteriaRow> &rows, const QStringList &ordering)
{
    try {
        CreatePrivateFolder(m_folder);
    } catch (const EOutOfResources &) {
        throw EOutOfResources(QStringLiteral("No se pudo crear la carpeta de consultas [%1]").arg(m_folder));
    }
    ++m_consultas;
    // The count is only a starting point, since names may have been deleted or renamed. With
    // SQL002 and SQL003 left, the count goes to 3, SQL003 is taken, and the new query is SQL004.
    int number = m_consultas;
    while (QFile::exists(fileOf(QueryName(number))))
        ++number;
    const QString name = QueryName(number);
    // The file exists even when there is nothing to write, so that the new
    // item can be loaded, deleted and is listed again next time.
    QFile file(fileOf(name));
    // NewOnly makes the open fail if the file appeared after the check above, so an existing query
    // is not overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw EOutOfResources(QStringLiteral("No se pudo crear la consulta [%1]").arg(file.fileName()));
    file.close();
    m_names << name;
    GuardarExpresion(name, rows);
    GuardarOrdenamiento(name, ordering);
    return name;
}

void QbeSavedQueries::GuardarExpresion(const QString &pStFileName, const QList<QbeCriteriaRow> &rows)
{
    TIniFile ini(fileOf(pStFileName));
    // Empty conditions leave no key, and loading turns a missing key back into an empty cell. Keys
    // already in the file are not removed, which is no concern for the new file NuevaConsulta
    // passes.
    for (const QbeCriteriaRow &row : rows)
        if (!row.condition.isEmpty())
            ini.WriteString(kSqlSection, row.fieldName, row.condition);
}

void QbeSavedQueries::GuardarOrdenamiento(const QString &pStFileName, const QStringList &ordering)
{
    TIniFile ini(fileOf(pStFileName));
    for (qsizetype i = 0; i < ordering.size(); ++i)
        ini.WriteString(kOrderSection, QString::number(i), ordering[i]);
}

QStringList QbeSavedQueries::VisualizaConsulta(const QString &pStFileName, QList<QbeCriteriaRow> &rows,
                                               const QString &dateFormat, QChar dateSeparator)
{
    TIniFile ini(fileOf(pStFileName));
    for (QbeCriteriaRow &row : rows) {
        // Loading can therefore write to the file: a prompt stored as "dd/mm/yyyy" is replaced by
        // the current format before the row is read below.
        if (row.type == QLatin1String("D")) {
            const QString stored = ini.ReadString(kSqlSection, row.fieldName);
            // A prompt saved under another date format follows the current one.
            if (HasDateFormatFragment(stored, dateSeparator) && stored.trimmed() != dateFormat.trimmed())
                ini.WriteString(kSqlSection, row.fieldName, dateFormat);
        }
        // Fields the query does not mention are emptied, so nothing of the previous grid mixes
        // with the loaded query.
        row.condition = ini.ValueExists(kSqlSection, row.fieldName) ? ini.ReadString(kSqlSection, row.fieldName)
                                                                    : QString();
    }
    QStringList ordering;
    // Entries come back in the order ReadSection lists the keys; the numbers are not sorted here.
    const QStringList keys = ini.ReadSection(kOrderSection);
    for (const QString &key : keys)
        ordering << ini.ReadString(kOrderSection, key);
    return ordering;
}

bool QbeSavedQueries::BorraConsulta(const QString &pStFileName)
{
    if (!QFile::remove(fileOf(pStFileName)))
        return false;
    // The count drops only if the name was listed, which keeps it in step with m_names.
    if (m_names.removeOne(pStFileName))
        --m_consultas;
    return true;
}

void QbeSavedQueries::Renombrar(const QString &oldName, const QString &newName)
{
    const QString name = newName.trimmed();
    if (!isPlainName(name))
        throw Exception(QStringLiteral("El nombre [%1] no es válido para una consulta").arg(newName));
    // QFile::rename does not overwrite, so a name already in use ends in the exception and both
    // files remain.
    if (!QFile::rename(fileOf(oldName), fileOf(name)))
        throw Exception(QStringLiteral("No se pudo renombrar la consulta [%1] como [%2]").arg(oldName, name));
    // The entry keeps its place in the list; sorting by name happens at the next SetupConsultas.
    const qsizetype at = m_names.indexOf(oldName);
    if (at >= 0)
        m_names[at] = name;
}

int QbeSavedQueries::Destino(int focused, int step) const
{
    // With nothing focused, either step leads to the first name. Otherwise -1 means there is
    // nowhere to go: with three names, index 2 and step 1 give 3, which is past the end.
    if (focused < 0)
        return m_names.isEmpty() ? -1 : 0;
    const int target = focused + step;
    return (target < 0 || target >= m_names.size()) ? -1 : target;
}

} // namespace qbe
