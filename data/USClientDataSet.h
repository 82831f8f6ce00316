#pragma once
// SClientDataSet: the dataset of every table of the module. A client dataset
// that applies each post and delete to the server at once, keeps its SQL
// lines equal to the command text, and carries descriptive properties for
// the other layers.

#include "data/DBClient.h"

class SClientDataSet : public TClientDataSet {
public:
    SClientDataSet();

    bool AutoApply() const { return m_autoApply; }
    void SetAutoApply(bool v) { m_autoApply = v; }
    // Accepted in descriptions; company filtering lives in the SQL.
    int Company() const { return 0; }
    void SetCompany(int) {}
    QString Criteria() const { return QString(); }
    void SetCriteria(const QString &) {}
    QString SortCriteria() const { return QString(); }
    void SetSortCriteria(const QString &) {}
    const QString &SMainTable() const { return m_mainTable; }
    void SetSMainTable(const QString &v) { m_mainTable = v; }
    bool SAuditFields() const { return m_auditFields; }
    void SetSAuditFields(bool v) { m_auditFields = v; }
    bool DebugMode() const { return m_debugMode; }
    void SetDebugMode(bool v) { m_debugMode = v; }
    QString CriteriaCR;

    // The SQL lines, mirror of the command text. Changing the list through
    // SQL() sets the command text to its text.
    TStrings &SQL() { return m_sql; }
    const TStrings &SQL() const { return m_sql; }
    void SetSQL(const QStringList &lines);
    void SetCommandText(const QString &text) override;
    // After the dataset's description was read.
    void Loaded();

    void Post() override;

    // Reconcile handlers: the dialog (default), or a database error.
    void OrvelReconcileError(TClientDataSet &dataSet, EReconcileError &error, TUpdateKind updateKind,
                             TReconcileAction &action);
    void ZeltaReconcileError(TClientDataSet &dataSet, EReconcileError &error, TUpdateKind updateKind,
                             TReconcileAction &action);

protected:
    void InternalDelete() override;

private:
    void AutoApplyChanges();

    bool m_autoApply = true;
    QString m_mainTable;
    bool m_auditFields = false;
    bool m_debugMode = false;
    TStrings m_sql;
};
