#pragma once
// TZAccessExport: writes the chosen fields of every record of a dataset into
// one table of a new desktop database file (an SQLite database), the table
// named after the dataset. The dataset's controls and its calculation and
// scroll handlers are off while the rows are copied, and come back in every
// case, with the dataset on its first record.

#include "data/DB.h"

#include <QObject>
#include <QStringList>

class TZAccessExport : public QObject {
    Q_OBJECT
public:
    explicit TZAccessExport(QObject *owner = nullptr);

    TDataSet *Dataset = nullptr;
    const QStringList &Campos() const { return m_campos; }
    void SetCampos(const QStringList &campos) { m_campos = campos; }

    struct TSaveDialog {
        QString Title;
        QString Filter;
        QString DefaultExt;
    } FSaveDialog;

    // The handlers held aside while an export runs.
    TDataSetNotifyEvent FDataSetCalcFields;
    TDataSetNotifyEvent FDataSetAfterScroll;
    TDataSetNotifyEvent FDataSetBeforeScroll;

    // Asks for the file and writes it; nothing happens when the user cancels.
    // Failures raise Exception with the database's text.
    void ExportarDataSet();

    // The file the last export wrote; empty when none was.
    const QString &Archivo() const { return m_archivo; }

private:
    QStringList m_campos;
    QString m_archivo;
};
