#pragma once
// TClientDataSet: records in memory, filled from a provider of the
// application server (or from a data packet or an XML file), with a change
// log that goes back to the provider as a delta.

#include "data/DB.h"
#include "platform/Exceptions.h"

#include <memory>

class TClientDataSet;

// What a client dataset names as its remote server: something that yields
// the application server, connecting on first use.
class TCustomRemoteServer {
public:
    virtual ~TCustomRemoteServer() = default;
    // Raises when the server cannot be reached.
    virtual IAppServer &GetServer() = 0;
};

// A remote server over an application-server object that is already there.
class TDirectServer : public TCustomRemoteServer {
public:
    explicit TDirectServer(IAppServer *server = nullptr) : m_server(server) {}
    void SetServer(IAppServer *server) { m_server = server; }
    IAppServer &GetServer() override;

private:
    IAppServer *m_server;
};

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };
QString ReconcileActionName(TReconcileAction action);

// A row the server rejected, as the reconcile-error event sees it. NewValues
// may be changed by the handler: with raCorrect they replace the row.
class EReconcileError : public EDatabaseError {
public:
    EReconcileError(QString message, TUpdateKind kind, std::vector<FieldDef> fields, Row original, Row current,
                    int recordIndex)
        : EDatabaseError(std::move(message)), m_kind(kind), m_fields(std::move(fields)),
          m_original(std::move(original)), m_current(std::move(current)), m_record(recordIndex)
    {
    }
    const char *className() const override { return "EReconcileError"; }

    TUpdateKind UpdateKind() const { return m_kind; }
    const std::vector<FieldDef> &Fields() const { return m_fields; }
    // Empty for an inserted row.
    const Row &OldValues() const { return m_original; }
    // Empty for a deleted row.
    Row &NewValues() { return m_current; }
    const Row &NewValues() const { return m_current; }
    // Index of the row in the dataset, or -1 when the row is deleted.
    int RecordIndex() const { return m_record; }

private:
    TUpdateKind m_kind;
    std::vector<FieldDef> m_fields;
    Row m_original;
    Row m_current;
    int m_record;
};

using TReconcileErrorEvent =
    std::function<void(TClientDataSet &dataSet, EReconcileError &error, TUpdateKind updateKind, TReconcileAction &action)>;

class TClientDataSet : public TDataSet {
public:
    TClientDataSet();
    ~TClientDataSet() override;

    TCustomRemoteServer *RemoteServer() const { return m_remote; }
    void SetRemoteServer(TCustomRemoteServer *server) { m_remote = server; }
    const QString &ProviderName() const { return m_provider; }
    void SetProviderName(const QString &name) { m_provider = name; }

    const QString &CommandText() const { return m_commandText; }
    // A changed text rebuilds Params from the names after a colon (keeping
    // the values of names that stay); an empty one clears them.
    virtual void SetCommandText(const QString &text);
    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }

    // --- change log -------------------------------------------------------
    int ChangeCount() const { return int(m_log.size()); }
    Delta GetDelta() const;
    // Sends the change log to the provider; returns the number of rejected
    // rows, each of which went through OnReconcileError. maxErrors -1: no limit.
    int ApplyUpdates(int maxErrors);
    void CancelUpdates();
    void MergeChangeLog();
    // The update kind of the current record's pending change, if any.
    bool CurrentUpdate(TUpdateKind &kind) const;

    // --- data -------------------------------------------------------------
    // The current rows (the change log merged) as a data packet.
    DataPacket Data() const;
    // Opens the dataset on these rows, with an empty change log.
    void SetData(DataPacket packet);
    // An empty dataset with the persistent data fields as its columns.
    void CreateDataSet();
    void EmptyDataSet();

    QByteArray SaveToXml() const;
    void LoadFromXml(const QByteArray &xml);
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);

    TReconcileErrorEvent OnReconcileError;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalPost(TRecord &record, bool inserted, Row &&previous) override;
    void InternalDelete() override;
    void InternalRefresh() override;
    IAppServer &Server() const;

private:
    struct ChangeEntry {
        TUpdateKind kind;
        Row original;               // modify, delete
        TRecord *record = nullptr;  // insert, modify
        int deletedAt = -1;         // delete: where the row was
    };
    void DropEntries(const std::vector<char> &drop);
    int IndexOfRecord(const TRecord *record) const;
    void RevertEntry(ChangeEntry &entry);

    TCustomRemoteServer *m_remote = nullptr;
    QString m_provider;
    QString m_commandText;
    TParams m_params;
    std::vector<ChangeEntry> m_log;

    // Rows waiting to be opened (SetData, LoadFromXml, CreateDataSet).
    bool m_hasLocal = false;
    std::vector<FieldDef> m_localDefs;
    std::vector<Row> m_localRows;
    std::vector<int> m_localStates;                  // rsUnmodified, rsInserted or rsModified
    std::vector<Row> m_localOriginals;               // the fetched row of a modified one
    std::vector<std::pair<int, Row>> m_localDeleted; // position and row of deleted ones
};
