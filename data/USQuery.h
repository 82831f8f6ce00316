#pragma once
// SQuery: a direct query over a database connection, with the main table it
// reads and the descriptive properties the suite's descriptions carry. The
// rows of a SELECT are read into memory and browsed like any dataset; they
// are not editable (statements go through ExecSQL).

#include "data/DB.h"

#include <QSqlDatabase>

class SQuery : public TDataSet {
public:
    SQuery();

    void SetDatabase(const QSqlDatabase &db) { m_db = db; }
    QSqlDatabase Database() const { return m_db; }

    // The statement; changing it closes the query and rebuilds Params.
    TStrings &SQL() { return m_sql; }
    const TStrings &SQL() const { return m_sql; }
    TParams &Params() { return m_params; }
    TParam &ParamByName(const QString &name) { return m_params.ParamByName(name); }
    // Runs a statement that returns no rows; returns the rows affected.
    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }

    const QString &SMainTable() const { return m_mainTable; }
    void SetSMainTable(const QString &v) { m_mainTable = v; }

    // Stored only: nothing in the module reads them back.
    int Company = 0;
    QString Criteria, SortCriteria, SProgramName, SUser, OriginalSQL, SIPcliente, SMaquinaCliente;
    bool DebugMode = false, SLogSQL = false, SFiltrarUsuarioLog = false, SFiltrarProgramaLog = false;
    int STiempoLog = 0;
    QString SHostNameLog, SDataBaseLog, SUserDataBaseLog, SPasswordDataBaseLog;

protected:
    void InternalOpen() override;
    bool InternalCanModify() const override { return false; }

private:
    class QSqlQuery Prepare();

    QSqlDatabase m_db;
    TStrings m_sql;
    TParams m_params;
    QString m_mainTable;
    int m_rowsAffected = 0;
};
