#pragma once
// Reads a workbook back with openpyxl (Debian's python3-openpyxl under
// /usr/bin/python3): the sheet names, and for the first sheet every cell's
// value and number format and every column's width.
#include <QJsonObject>
#include <QString>

struct TWorkbookCell {
    QString value;     // "" for an empty cell, "date:<ISO>" for a date, numbers as Python prints them
    QString type;      // "none", "str", "int", "float", "bool", "date"
    QString format;
};

class WorkbookReader {
public:
    // Reads the file at once; ok() tells whether it could, error() why not.
    explicit WorkbookReader(const QString &file);
    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }
    QStringList sheetNames() const;
    int rowCount() const;
    int columnCount() const;
    // Cells by their reference ("A1").
    TWorkbookCell cell(const QString &ref) const;
    // Width of a column by its letters; 0 when the column has none.
    double width(const QString &letters) const;

private:
    QJsonObject m_data;
    bool m_ok = false;
    QString m_error;
};
