#pragma once
// TZDatasetLog: the audit trail of one dataset in the table GN_LOGBO. Every
// deleted record leaves a row with all its values, every edited record a row
// with the values before and after the edit. The component hooks itself into
// the dataset's before-delete, before-edit and before-post events, keeps
// calling the handlers that were there, and writes through a dataset of its
// own of the watched dataset's kind.
//
// The component must be destroyed (or given another dataset) before the
// watched dataset goes: on both it puts the dataset's own handlers back.

#include "data/DB.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <memory>

class TZDatasetLog {
public:
    TZDatasetLog();
    ~TZDatasetLog();
    TZDatasetLog(const TZDatasetLog &) = delete;
    TZDatasetLog &operator=(const TZDatasetLog &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    // Watches `dataSet` (null: none) with a new log dataset of its kind.
    void SetDataSet(TDataSet *dataSet);

    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v) { m_enabled = v; }
    // Names of fields always reported on edit, in any separator.
    const QString &FieldsToReportOnEdit() const { return m_fieldsToReport; }
    void SetFieldsToReportOnEdit(const QString &v) { m_fieldsToReport = v; }
    // User code written into each row.
    const QString &Usuario() const { return m_usuario; }
    void SetUsuario(const QString &v) { m_usuario = v; }
    // Stored setting of the form descriptions; it changes nothing logged.
    int CloseTime() const { return m_closeTime; }
    void SetCloseTime(int v) { m_closeTime = v; }

    // The dataset rows are written through (null before SetDataSet).
    TDataSet *LogDataSet() const { return m_log.get(); }

    static const QString &LogCommandText();

private:
    void HandleBeforeEdit(TDataSet &ds);
    void HandleBeforePost(TDataSet &ds);
    void HandleBeforeDelete(TDataSet &ds);

    void Prepare();
    void FindKeyFields();
    void TakeEmployee();
    QDateTime ChangeTime();
    void WriteRow(const QString &operation, const QString &description);
    void Detach();

    TDataSet *m_dataSet = nullptr;
    std::unique_ptr<TDataSet> m_log;
    bool m_enabled = true;
    QString m_fieldsToReport;
    QString m_usuario;
    int m_closeTime = 0;

    QString m_tableName;        // found once per watched dataset
    double m_empleado = 0;
    QString m_ips;
    QString m_computer;
    TDataSetNotifyEvent m_savedBeforeDelete, m_savedBeforeEdit, m_savedBeforePost;
    QStringList m_before;       // values before the current edit, one per field
    QString m_keyFields;        // upper case, ';' between names
    bool m_keysSearched = false;
};
