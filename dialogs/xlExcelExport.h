#pragma once
// TxlExcelExport: writes the chosen fields of every record of a dataset into a
// new workbook: one sheet named after the dataset, a title row, then the
// records in blocks of 20 rows, each column with the number or date format of
// its field's type and the local settings. The user chooses where the file
// goes (by default under the data root, named after the dataset and the time);
// the finished workbook is opened with the desktop's default application, and
// when none takes it the user is told where it was kept. A wait window shows
// meanwhile.

#include "dialogs/ExcelExportRules.h"

#include <QObject>
#include <QStringList>

#include <optional>

class TDataSet;
class QWidget;

class TxlExcelExport : public QObject {
    Q_OBJECT
public:
    explicit TxlExcelExport(QObject *owner = nullptr);

    TDataSet *Dataset = nullptr;
    // Names of the fields to export, in column order.
    QStringList Campos;
    // No spreadsheet runs while the file is written, so there is nothing to
    // show meanwhile; the finished workbook is always opened.
    bool ExcelVisible = false;

    // Limits that replace the installed version's (a small one shows the row limit).
    std::optional<ExcelRules::TLimitesExcel> LimitesFijos;

    // Runs the export. Refusals and failures raise Exception with the user's text.
    void ExportDataSet();

    // The workbook the last export wrote; empty when none was written.
    const QString &Archivo() const { return m_archivo; }

    // The file offered when the user is asked where to save the workbook.
    static QString ArchivoPropuesto(const QString &nombreDataset, const QDateTime &cuando);

private:
    void Comprobar() const;
    QWidget *Dueno() const;
    QString m_archivo;
};
