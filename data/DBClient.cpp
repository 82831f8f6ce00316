/*
 * Keeps a table in memory and a log of pending changes to it. Opening fills the rows either from
 * the provider or from local rows left by a data packet or XML; posts and deletes then add log
 * entries, which are sent as a delta and settled through the reconcile event. Record and log point
 * at each other: a logged record's log field is its entry's index, and the entry holds a raw
 * pointer to the record. Code that removes records or entries must keep both sides in step.
 */
#include "data/DBClient.h"

#include "data/DataPacketXml.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>

IAppServer &TDirectServer::GetServer()
{
    // The pointer is only borrowed, so the server object has to outlive its use here.
    if (!m_server)
        throw Exception(QStringLiteral("No application server is set"));
    return *m_server;
}

QString ReconcileActionName(TReconcileAction action)
{
    switch (action) {
    case raSkip: return QStringLiteral("Skip");
    case raAbort: return QStringLiteral("Abort");
    case raMerge: return QStringLiteral("Merge");
    case raCorrect: return QStringLiteral("Correct");
    case raCancel: return QStringLiteral("Cancel");
    case raRefresh: return QStringLiteral("Refresh");
    }
    return QString();
}

TClientDataSet::TClientDataSet() = default;
TClientDataSet::~TClientDataSet() = default;

void TClientDataSet::SetCommandText(const QString &text)
{
    // Setting the same text again returns early and leaves the parameters as they are.
    if (text == m_commandText)
        return;
    m_commandText = text;
    m_params.ParseCommandText(text);
}

IAppServer &TClientDataSet::Server() const
{
    if (!m_remote)
        DatabaseError(QStringLiteral("Missing data provider or data packet"));
    return m_remote->GetServer();
}

void TClientDataSet::InternalOpen()
{
    // Local rows take precedence over the provider and are used for one open: the flag is cleared
    // first and the buffers are emptied below.
    if (m_hasLocal) {
        m_hasLocal = false;
        LoadRecords(std::move(m_localDefs), std::move(m_localRows));
        auto &records = Records();
        m_log.clear();
        // The states run parallel to the rows. SetData leaves them empty, so the loop ends at once
        // and every row counts as unmodified.
        for (std::size_t i = 0; i < records.size() && i < m_localStates.size(); ++i) {
            const int state = m_localStates[i];
            if (state == rsInserted) {
                records[i]->log = int(m_log.size());
                m_log.push_back({TUpdateKind::ukInsert, Row(), records[i].get(), -1});
            } else if (state == rsModified) {
                records[i]->log = int(m_log.size());
                m_log.push_back({TUpdateKind::ukModify, std::move(m_localOriginals[i]), records[i].get(), -1});
            }
        }
        // Deleted rows have no record to point to; the entry keeps only the row and its position.
        for (auto &[pos, row] : m_localDeleted)
            m_log.push_back({TUpdateKind::ukDelete, std::move(row), nullptr, pos});
        m_localDefs.clear();
        m_localRows.clear();
        m_localStates.clear();
        m_localOriginals.clear();
        m_localDeleted.clear();
        return;
    }
    if (m_provider.isEmpty())
        DatabaseError(QStringLiteral("Missing data provider or data packet"));
    DataPacket packet = Server().GetRecords(m_provider, m_commandText, m_params.ToList());
    m_log.clear();
    LoadRecords(std::move(packet.fields), std::move(packet.rows));
}

void TClientDataSet::InternalClose()
{
    // Entries point into the records, so pending changes do not survive a close.
    m_log.clear();
}

void TClientDataSet::InternalRefresh()
{
    // Fetching replaces the records that log entries point to, so a refresh is refused while
    // changes are pending.
    if (!m_log.empty())
        DatabaseError(QStringLiteral("Must apply updates before refreshing data"));
    if (m_provider.isEmpty())
        return;   // rows of a packet or a file: nothing to fetch again
    DataPacket packet = Server().GetRecords(m_provider, m_commandText, m_params.ToList());
    LoadRecords(std::move(packet.fields), std::move(packet.rows));
}

// Logs a posted record at most once. A later post of a logged record adds nothing: the entry keeps
// the first original, and GetDelta reads the current cells through the record pointer. An inserted
// row that is edited again therefore stays a single insert.
void TClientDataSet::InternalPost(TRecord &record, bool inserted, Row &&previous)
{
    if (inserted) {
        record.log = int(m_log.size());
        m_log.push_back({TUpdateKind::ukInsert, Row(), &record, -1});
    } else if (record.log < 0) {
        record.log = int(m_log.size());
        m_log.push_back({TUpdateKind::ukModify, std::move(previous), &record, -1});
    }
}

// Turns the deletion into its net effect on the log before the base class handles the record,
// while its cells and index are still at hand.
void TClientDataSet::InternalDelete()
{
    auto &records = Records();
    const int index = CurrentIndex();
    TRecord &rec = *records[std::size_t(index)];
    if (rec.log >= 0) {
        ChangeEntry &entry = m_log[std::size_t(rec.log)];
        if (entry.kind == TUpdateKind::ukInsert) {
            // Never sent: forget it.
            std::vector<char> drop(m_log.size(), 0);
            drop[std::size_t(rec.log)] = 1;
            entry.record = nullptr;
            rec.log = -1;
            DropEntries(drop);
        } else {
            // A modified row becomes a delete in the same entry. Its original stays the row as
            // fetched, not the edited values.
            entry.kind = TUpdateKind::ukDelete;
            entry.record = nullptr;
            entry.deletedAt = index;
            rec.log = -1;
        }
    } else {
        m_log.push_back({TUpdateKind::ukDelete, std::move(rec.cells), nullptr, index});
    }
    TDataSet::InternalDelete();
}

// Removes the flagged entries and renumbers the rest; drop needs one flag per log entry. With
// three entries and only drop[1] set, entry 2 moves to index 1 and its record's log becomes 1.
// Records of dropped entries go back to -1, meaning no pending change.
void TClientDataSet::DropEntries(const std::vector<char> &drop)
{
    std::vector<ChangeEntry> kept;
    kept.reserve(m_log.size());
    for (std::size_t i = 0; i < m_log.size(); ++i) {
        if (drop[i]) {
            if (m_log[i].record)
                m_log[i].record->log = -1;
            continue;
        }
        kept.push_back(std::move(m_log[i]));
        if (kept.back().record)
            kept.back().record->log = int(kept.size()) - 1;
    }
    m_log = std::move(kept);
}

// Searches by pointer identity, since a record's position shifts as rows come and go. Returns -1
// when the record is not in the list.
int TClientDataSet::IndexOfRecord(const TRecord *record) const
{
    const auto &records = Records();
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].get() == record)
            return int(i);
    return -1;
}

// Copies the log, leaving it intact. Delta row i is log entry i, and ApplyUpdates relies on this
// to match the server's errors to entries. Inserts have an empty original, deletes an empty
// current row.
Delta TClientDataSet::GetDelta() const
{
    Delta delta;
    delta.fields = FieldDefs();
    delta.rows.reserve(m_log.size());
    for (const ChangeEntry &e : m_log) {
        DeltaRow row;
        row.kind = e.kind;
        if (e.kind != TUpdateKind::ukInsert)
            row.original = e.original;
        if (e.record)
            row.current = e.record->cells;
        delta.rows.push_back(std::move(row));
    }
    return delta;
}

// When this returns false, kind is left unchanged.
bool TClientDataSet::CurrentUpdate(TUpdateKind &kind) const
{
    const int index = CurrentIndex();
    if (index < 0 || State() == dsInsert)
        return false;
    const int log = Records()[std::size_t(index)]->log;
    if (log < 0)
        return false;
    kind = m_log[std::size_t(log)].kind;
    return true;
}

// Puts the row back as it was fetched (or removes an inserted one).
void TClientDataSet::RevertEntry(ChangeEntry &entry)
{
    auto &records = Records();
    switch (entry.kind) {
    case TUpdateKind::ukInsert: {
        const int index = IndexOfRecord(entry.record);
        if (index >= 0)
            records.erase(records.begin() + index);
        // The record is destroyed by the erase, so the pointer is cleared before DropEntries can
        // follow it.
        entry.record = nullptr;
        break;
    }
    case TUpdateKind::ukModify:
        if (entry.record) {
            entry.record->cells = entry.original;
            entry.record->calc.clear();
            entry.record->log = -1;
        }
        entry.record = nullptr;
        break;
    case TUpdateKind::ukDelete: {
        auto rec = std::make_unique<TRecord>();
        rec->cells = entry.original;
        // The list may have become shorter since the deletion: a position of 5 with 3 rows left
        // becomes 3, which appends the row.
        const int pos = std::clamp(entry.deletedAt, 0, int(records.size()));
        records.insert(records.begin() + pos, std::move(rec));
        break;
    }
    }
}

// Sends the delta, drops what the server accepted, then lets the event decide on each rejected
// row. Rows that are skipped, corrected or not reached after an abort stay in the log for the next
// call.
int TClientDataSet::ApplyUpdates(int maxErrors)
{
    if (Active())
        CheckBrowseMode();
    if (m_log.empty())
        return 0;
    const Delta delta = GetDelta();
    const ReconcileErrors errors = Server().ApplyUpdates(m_provider, m_commandText, delta, maxErrors);
    // More errors than allowed means nothing was kept. With maxErrors 0 and one error, all entries
    // stay in the log; with maxErrors 1 and one error, only the rejected one stays.
    const bool rolledBack = maxErrors >= 0 && int(errors.size()) > maxErrors;

    std::vector<char> rejected(m_log.size(), 0);
    for (const ReconcileError &e : errors)
        if (e.row >= 0 && std::size_t(e.row) < rejected.size())
            rejected[std::size_t(e.row)] = 1;
    // Rows the server kept leave the log.
    std::vector<char> drop(m_log.size(), 0);
    if (!rolledBack)
        for (std::size_t i = 0; i < m_log.size(); ++i)
            drop[i] = !rejected[i];
    // These pointers and the row numbers in the errors hold only while the log keeps its size,
    // which is why entries are dropped in finish and not inside the loop.
    std::vector<ChangeEntry *> entryOfRow(m_log.size(), nullptr);
    for (std::size_t i = 0; i < m_log.size(); ++i)
        if (!drop[i])
            entryOfRow[i] = &m_log[i];

    // The rejected rows, one by one, through the reconcile event. Entries are
    // marked here and removed from the log once every row was handled.
    std::vector<char> done(m_log.size(), 0);
    bool refresh = false;
    // Runs on the normal path and when the handler throws, so that accepted and already settled
    // rows leave the log either way.
    auto finish = [&] {
        for (std::size_t i = 0; i < m_log.size(); ++i)
            if (done[i])
                drop[i] = 1;
        DropEntries(drop);
        Resync();
    };
    try {
        for (const ReconcileError &e : errors) {
            if (e.row < 0 || std::size_t(e.row) >= entryOfRow.size() || !entryOfRow[std::size_t(e.row)])
                continue;
            ChangeEntry &entry = *entryOfRow[std::size_t(e.row)];
            const int index = entry.record ? IndexOfRecord(entry.record) : -1;
            if (index >= 0 && State() == dsBrowse)
                SetCurrentQuietly(index);
            // The error object carries copies of the rows. Changes the handler makes to NewValues
            // reach the record only through raCorrect.
            EReconcileError error(e.message, entry.kind, delta.fields, entry.original,
                                  entry.record ? entry.record->cells : Row(), index);
            TReconcileAction action = raSkip;
            if (OnReconcileError)
                OnReconcileError(*this, error, entry.kind, action);
            if (action == raAbort)
                break;
            switch (action) {
            // Keeps the current values and drops the entry, so the row then counts as unmodified.
            case raMerge:
                done[std::size_t(e.row)] = 1;
                break;
            case raCorrect:
                // Values are taken over only if the number of cells still matches; a deleted row
                // has no record to correct. The entry remains logged and is sent with the new
                // values next time.
                if (entry.record && error.NewValues().size() == entry.record->cells.size()) {
                    entry.record->cells = error.NewValues();
                    entry.record->calc.clear();
                }
                break;
            case raRefresh:
                refresh = true;
                [[fallthrough]];
            case raCancel:
                RevertEntry(entry);
                done[std::size_t(e.row)] = 1;
                break;
            default:
                break;
            }
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // InternalRefresh raises while changes are pending, so one remaining entry is enough to leave
    // out the fetch.
    if (refresh && m_log.empty() && State() == dsBrowse)
        Refresh();
    return int(errors.size());
}

void TClientDataSet::CancelUpdates()
{
    if (Active() && (State() == dsEdit || State() == dsInsert))
        Cancel();
    // Undone from newest to oldest, because each position was recorded with the earlier deletions
    // already made. Deleting A and then B from A, B, C logs position 0 twice; putting B back first
    // and then A restores the order.
    for (auto it = m_log.rbegin(); it != m_log.rend(); ++it)
        RevertEntry(*it);
    m_log.clear();
    if (Active())
        Resync();
}

// Makes the current rows the new baseline without sending anything; afterwards the changes can be
// neither applied nor cancelled.
void TClientDataSet::MergeChangeLog()
{
    for (ChangeEntry &e : m_log)
        if (e.record)
            e.record->log = -1;
    m_log.clear();
}

DataPacket TClientDataSet::Data() const
{
    DataPacket packet;
    packet.fields = FieldDefs();
    packet.rows.reserve(Records().size());
    for (const auto &rec : Records())
        packet.rows.push_back(rec->cells);
    return packet;
}

void TClientDataSet::SetData(DataPacket packet)
{
    Close();
    m_localDefs = std::move(packet.fields);
    m_localRows = std::move(packet.rows);
    // Without states, originals and deleted rows, InternalOpen finds nothing to log.
    m_localStates.clear();
    m_localOriginals.clear();
    m_localDeleted.clear();
    m_hasLocal = true;
    Open();
}

void TClientDataSet::CreateDataSet()
{
    DataPacket packet;
    for (int i = 0; i < FieldCount(); ++i) {
        const TField &f = Field(i);
        // Only data fields become columns of the packet; fields of other kinds are left out.
        if (f.FieldKind() != fkData)
            continue;
        packet.fields.push_back(FieldDef{f.FieldName(), f.DataType(), f.Size(), f.Required(), f.ReadOnly(), f.IsKey()});
    }
    if (packet.fields.empty())
        DatabaseError(QStringLiteral("Cannot create a dataset without fields"));
    SetData(std::move(packet));
}

void TClientDataSet::EmptyDataSet()
{
    CheckBrowseMode();
    // The rows are not logged as deletions, so the provider is never told. The log has to go too,
    // as its entries point to the cleared records.
    Records().clear();
    m_log.clear();
    Resync();
}

// Writes the rows together with their pending changes, so that LoadFromXml can rebuild the log.
QByteArray TClientDataSet::SaveToXml() const
{
    if (!Active())
        DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
    XmlPacket packet;
    packet.fields = FieldDefs();
    const auto &records = Records();
    std::vector<const ChangeEntry *> deletedAt;
    for (const ChangeEntry &e : m_log)
        if (e.kind == TUpdateKind::ukDelete)
            deletedAt.push_back(&e);
    // The stable sort keeps deletions at the same position in log order.
    std::stable_sort(deletedAt.begin(), deletedAt.end(),
                     [](const ChangeEntry *a, const ChangeEntry *b) { return a->deletedAt < b->deletedAt; });
    std::size_t nextDeleted = 0;
    // Runs one step past the last record so that rows deleted at the end are written as well.
    for (std::size_t i = 0; i <= records.size(); ++i) {
        // Deleted rows are written where they stood.
        while (nextDeleted < deletedAt.size() && deletedAt[nextDeleted]->deletedAt <= int(i)) {
            packet.rows.push_back({rsDeleted, deletedAt[nextDeleted]->original});
            ++nextDeleted;
        }
        if (i == records.size())
            break;
        const TRecord &rec = *records[i];
        if (rec.log < 0) {
            packet.rows.push_back({rsUnmodified, rec.cells});
        } else if (m_log[std::size_t(rec.log)].kind == TUpdateKind::ukInsert) {
            packet.rows.push_back({rsInserted, rec.cells});
        } else {
            // A modified row is written as a pair, original first; LoadFromXml depends on that
            // order.
            packet.rows.push_back({rsOriginal, m_log[std::size_t(rec.log)].original});
            packet.rows.push_back({rsModified, rec.cells});
        }
    }
    // Positions can lie beyond the current count, for instance 5 when later deletions left 2 rows.
    while (nextDeleted < deletedAt.size())
        packet.rows.push_back({rsDeleted, deletedAt[nextDeleted++]->original});
    return WriteXmlPacket(packet);
}

void TClientDataSet::LoadFromXml(const QByteArray &xml)
{
    // Parsed before Close, so if reading throws, the open dataset and its changes are untouched.
    XmlPacket packet = ReadXmlPacket(xml);
    Close();
    m_localDefs = std::move(packet.fields);
    m_localRows.clear();
    m_localStates.clear();
    m_localOriginals.clear();
    m_localDeleted.clear();
    Row pendingOriginal;
    bool hasOriginal = false;
    for (XmlPacketRow &row : packet.rows) {
        if (row.rowState & rsDeleted) {
            // The position is the number of live rows read so far: a deleted row after one live
            // row gets 1, and SaveToXml writes it back in the same place.
            m_localDeleted.emplace_back(int(m_localRows.size()), std::move(row.values));
        } else if (row.rowState & rsOriginal) {
            pendingOriginal = std::move(row.values);
            hasOriginal = true;
        } else if (row.rowState & rsModified) {
            m_localRows.push_back(std::move(row.values));
            // A modified row with no original before it has nothing to revert to and is loaded as
            // unmodified.
            m_localStates.push_back(hasOriginal ? rsModified : rsUnmodified);
            m_localOriginals.push_back(hasOriginal ? std::move(pendingOriginal) : Row());
            hasOriginal = false;
        } else {
            m_localRows.push_back(std::move(row.values));
            m_localStates.push_back((row.rowState & rsInserted) ? rsInserted : rsUnmodified);
            m_localOriginals.emplace_back();
        }
    }
    m_hasLocal = true;
    Open();
}

void TClientDataSet::SaveToFile(const QString &fileName) const
{
    const QByteArray xml = SaveToXml();
    QSaveFile file(fileName);
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit())
        throw EOutOfResources(QStringLiteral("Cannot write the file \"%1\": %2").arg(fileName, file.errorString()));
}

void TClientDataSet::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EOutOfResources(QStringLiteral("Cannot open the file \"%1\": %2").arg(fileName, file.errorString()));
    LoadFromXml(file.readAll());
}
