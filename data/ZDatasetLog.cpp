/*
 * Writes a row to the log table just before an edited record is posted or a record is deleted.
 * SetDataSet creates a log dataset to match the watched one and wraps three of its events: before
 * an edit the field texts are kept, and before the post they are compared with the new ones. The
 * post and delete paths both run Prepare, build a description and call TakeEmployee, and only then
 * WriteRow, which reads the members those steps filled. Detach takes the wrapping off again.
 */
#include "data/ZDatasetLog.h"

#include "data/USClientDataSet.h"
#include "data/USQuery.h"
#include "platform/Exceptions.h"
#include "platform/OsInfo.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

namespace {

const QString kLogTable = QStringLiteral("GN_LOGBO");
// Both the number of values WriteRow builds and the limit on the table columns it fills.
constexpr int kLoggedColumns = 8;

QString className(const TDataSet &ds)
{
    const char *mangled = typeid(ds).name();
    int status = 0;
    // With a null buffer the function allocates the result itself, so it has to be released with
    // free, which also accepts the null left by a failure. The name is copied into the QString
    // before that, and a failed call falls back to the mangled name.
    char *readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    const QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return name;
}

const QString kNotWritable =
    QStringLiteral("La consulta para las pistas de Auditoría debe ser modificable y de una sola tabla");

// The name that follows the first FROM of a command text, upper case. The
// name is read whole, however many blanks come before it.
QString tableAfterFrom(const QString &commandText)
{
    // Upper-casing first makes the search ignore case and also gives the name its upper case form.
    const QString text = commandText.toUpper();
    const int from = text.indexOf(QLatin1String("FROM"));
    if (from < 0)
        return QString();
    int i = from + 4;
    while (i < text.size() && text[i].isSpace())
        ++i;
    int end = i;
    // The name ends at the first character that is not a letter, digit, underscore or point. In
    // "select * from  dbo.clientes where", FROM is at 9, the two blanks move i to 15 and end stops
    // at 27, giving "DBO.CLIENTES".
    while (end < text.size() && (text[end].isLetterOrNumber() || text[end] == QLatin1Char('_') || text[end] == QLatin1Char('.')))
        ++end;
    return text.mid(i, end - i);
}

} // namespace

const QString &TZDatasetLog::LogCommandText()
{
    // The false condition brings back no records, only the columns, which is what WriteRow needs
    // to place its values. The table is spelled out here as well as in kLogTable, so the two must
    // change together.
    static const QString text = QStringLiteral("SELECT * FROM GN_LOGBO WHERE 1 = 0");
    return text;
}

TZDatasetLog::TZDatasetLog() = default;

TZDatasetLog::~TZDatasetLog()
{
    // The installed handlers capture this object, so they must be gone before it is.
    Detach();
}

void TZDatasetLog::Detach()
{
    if (!m_dataSet)
        return;
    m_dataSet->BeforeDelete = std::move(m_savedBeforeDelete);
    m_dataSet->BeforeEdit = std::move(m_savedBeforeEdit);
    m_dataSet->BeforePost = std::move(m_savedBeforePost);
    // A moved-from std::function has an unspecified value, so the saved handlers are emptied
    // explicitly.
    m_savedBeforeDelete = m_savedBeforeEdit = m_savedBeforePost = nullptr;
    m_dataSet = nullptr;
}

void TZDatasetLog::SetDataSet(TDataSet *dataSet)
{
    // Must run while m_dataSet still points to the old dataset. The resets that follow drop what
    // was learned about it: table name, key fields and kept values.
    Detach();
    m_log.reset();
    m_tableName.clear();
    m_keyFields.clear();
    m_keysSearched = false;
    m_before.clear();
    m_dataSet = dataSet;
    if (!dataSet)
        return;

    // The more specific client class is tested first, because the TClientDataSet test below would
    // accept it too. For a dataset of no known kind m_log stays null, and Prepare throws before
    // anything uses it.
    if (dynamic_cast<SClientDataSet *>(dataSet)) {
        auto log = std::make_unique<SClientDataSet>();
        log->SetAutoApply(true);
        log->SetCommandText(LogCommandText());
        m_log = std::move(log);
    } else if (dynamic_cast<TClientDataSet *>(dataSet)) {
        auto log = std::make_unique<TClientDataSet>();
        log->SetCommandText(LogCommandText());
        m_log = std::move(log);
    } else if (dynamic_cast<SQuery *>(dataSet)) {
        auto log = std::make_unique<SQuery>();
        log->SQL().SetText(LogCommandText());
        m_log = std::move(log);
    }

    // Saved before the assignments below replace them. The wrappers run the saved handler first,
    // so if it throws, nothing is logged; m_enabled is read at each event, so logging can be
    // switched without hooking again.
    m_savedBeforeDelete = dataSet->BeforeDelete;
    m_savedBeforeEdit = dataSet->BeforeEdit;
    m_savedBeforePost = dataSet->BeforePost;
    dataSet->BeforeDelete = [this](TDataSet &ds) {
        if (m_savedBeforeDelete)
            m_savedBeforeDelete(ds);
        if (m_enabled)
            HandleBeforeDelete(ds);
    };
    dataSet->BeforeEdit = [this](TDataSet &ds) {
        if (m_savedBeforeEdit)
            m_savedBeforeEdit(ds);
        if (m_enabled)
            HandleBeforeEdit(ds);
    };
    dataSet->BeforePost = [this](TDataSet &ds) {
        if (m_savedBeforePost)
            m_savedBeforePost(ds);
        if (m_enabled)
            HandleBeforePost(ds);
    };
}

void TZDatasetLog::HandleBeforeEdit(TDataSet &ds)
{
    // Values are kept for all fields, not just the data fields, so that index i here means the
    // same field as index i in HandleBeforePost.
    m_before.clear();
    for (int i = 0; i < ds.FieldCount(); ++i)
        m_before << ds.Field(i).AsString();
}

void TZDatasetLog::HandleBeforePost(TDataSet &ds)
{
    // New records are not logged.
    if (ds.State() != dsEdit)
        return;
    Prepare();
    FindKeyFields();
    const QString reported = m_fieldsToReport.toUpper();
    QString description;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Field(i);
        if (f.FieldKind() != fkData)
            continue;
        // QStringList::value gives an empty text when there is no entry at i, so a missing old
        // value is not an error.
        const QString before = m_before.value(i);
        const QString now = f.AsString();
        const QString name = f.FieldName().toUpper();
        // Unchanged fields are left out unless they are key fields or were asked for. A field
        // labelled Ciudad going from Cali to Pasto adds "Ciudad: Anterior = Cali, Actual = Pasto"
        // and a line break.
        if (before != now || m_keyFields.contains(name) || reported.contains(name))
            description += f.DisplayLabel() + QStringLiteral(": Anterior = ") + before + QStringLiteral(", Actual = ")
                           + now + QStringLiteral("\r\n");
    }
    TakeEmployee();
    WriteRow(QStringLiteral("E"), description);
}

void TZDatasetLog::HandleBeforeDelete(TDataSet &ds)
{
    // No key search is needed here, since every data field goes into the text whether or not it is
    // a key.
    Prepare();
    QString description;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Field(i);
        if (f.FieldKind() != fkData)
            continue;
        description += f.DisplayLabel() + QStringLiteral(" = ") + f.AsString() + QStringLiteral("\r\n");
    }
    TakeEmployee();
    WriteRow(QStringLiteral("D"), description);
}

void TZDatasetLog::Prepare()
{
    TDataSet &ds = *m_dataSet;
    auto *client = dynamic_cast<TClientDataSet *>(&ds);
    auto *query = dynamic_cast<SQuery *>(&ds);
    if (client) {
        // The cast relies on SetDataSet having made a client log dataset for a client dataset. The
        // connection is copied again for every row, so the log follows a change of server or
        // database on the watched dataset.
        auto *log = static_cast<TClientDataSet *>(m_log.get());
        log->SetProviderName(QStringLiteral("DtsPTemporal"));
        log->SetRemoteServer(client->RemoteServer());
    } else if (query) {
        static_cast<SQuery *>(m_log.get())->SetDatabase(query->Database());
    } else {
        throw Exception(QStringLiteral("El componente ") + className(ds) + QStringLiteral(" no tiene programación"));
    }

    // The name is kept until SetDataSet clears it, and the checks in this block are passed over
    // once it is known.
    if (m_tableName.isEmpty()) {
        if (auto *s = dynamic_cast<SClientDataSet *>(&ds)) {
            if (s->ReadOnly())
                throw Exception(kNotWritable);
            m_tableName = s->SMainTable().trimmed();
            if (m_tableName.isEmpty())
                throw Exception(QStringLiteral("La consulta no tiene asignada la tabla principal"));
        } else if (client) {
            if (client->ReadOnly())
                throw Exception(kNotWritable);
            m_tableName = tableAfterFrom(client->CommandText());
        } else {
            if (query->ReadOnly() || !query->Active())
                throw Exception(kNotWritable);
            m_tableName = query->SMainTable().trimmed();
            if (m_tableName.isEmpty())
                throw Exception(QStringLiteral("ZDataSetLog: La consulta no tiene asignada la tabla principal"));
        }
    }

    if (m_usuario.isEmpty())
        throw Exception(QStringLiteral("No se ha asignado el campo usuario para las pistas de Auditoria"));

    m_computer = OsInfo::computerName();
    m_ips = OsInfo::ipv4Addresses(OsInfo::hostName()).join(QStringLiteral("\r\n")).trimmed();
}

// The fields of the dataset's key, upper case, found once.
void TZDatasetLog::FindKeyFields()
{
    if (m_keysSearched)
        return;
    // A separate flag, because an empty m_keyFields may also mean that the dataset has no key
    // fields.
    m_keysSearched = true;
    QStringList keys;
    for (int i = 0; i < m_dataSet->FieldCount(); ++i)
        if (m_dataSet->Field(i).IsKey())
            keys << m_dataSet->Field(i).FieldName().toUpper();
    m_keyFields = keys.join(QLatin1Char(';'));
}

void TZDatasetLog::TakeEmployee()
{
    const TField *f = m_dataSet->FindField(QStringLiteral("COD_EMPL"));
    // Zero is logged when the dataset has no such field.
    m_empleado = f ? f->AsFloat() : 0;
}

// A direct query is stamped with the workstation's clock, while client datasets ask their remote
// server for the time.
QDateTime TZDatasetLog::ChangeTime()
{
    auto *client = dynamic_cast<TClientDataSet *>(m_dataSet);
    if (!client)
        return QDateTime::currentDateTime();
    if (!client->RemoteServer())
        client->DatabaseError(QStringLiteral("Missing data provider or data packet"));
    VariantArray args;
    return client->RemoteServer()->GetServer().Call(QStringLiteral("BuscarFechaServidor"), args).toDateTime();
}

void TZDatasetLog::WriteRow(const QString &operation, const QString &description)
{
    // The order must match the first eight columns of the log table, since values are placed by
    // position and not by name. ChangeTime runs here, so if it throws, the log dataset has not
    // been touched.
    const Variant values[kLoggedColumns] = {Variant(operation), Variant(m_usuario),   Variant(ChangeTime()),
                                            Variant(m_tableName), Variant(description), Variant(m_ips),
                                            Variant(m_computer),  Variant(m_empleado)};
    if (auto *query = dynamic_cast<SQuery *>(m_log.get())) {
        // A direct query reads only: the row goes in by a statement naming
        // the table's first eight columns.
        query->Close();
        query->Open();
        QStringList columns, names;
        for (int i = 0; i < kLoggedColumns && i < query->FieldCount(); ++i) {
            // Parameters count from 1 and the array from 0, so :P1 takes values[0]. Two columns A
            // and B would give "(A, B) VALUES (:P1, :P2)".
            columns << query->Field(i).FieldName();
            names << QStringLiteral(":P%1").arg(i + 1);
        }
        query->Close();
        SQuery insert;
        insert.SetDatabase(query->Database());
        insert.SQL().SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(kLogTable, columns.join(QStringLiteral(", ")), names.join(QStringLiteral(", "))));
        for (int i = 0; i < columns.size(); ++i)
            insert.ParamByName(QStringLiteral("P%1").arg(i + 1)).SetValue(values[i]);
        insert.ExecSQL();
        return;
    }

    auto *log = static_cast<TClientDataSet *>(m_log.get());
    log->Close();
    log->Open();
    log->Append();
    for (int i = 0; i < kLoggedColumns && i < log->FieldCount(); ++i)
        log->Field(i).SetValue(values[i]);
    log->Post();
    // The other client kind was set to apply by itself in SetDataSet; the plain one has to be told
    // to send its row.
    if (!dynamic_cast<SClientDataSet *>(log)) {
        try {
            log->ApplyUpdates(-1);
        } catch (const Exception &) {
            // The plain log dataset keeps the row when the server refuses it.
        }
    }
}
