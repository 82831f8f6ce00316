/*
 * Runs a Python script in a child process that prints the workbook as one JSON object, then parses
 * that output and keeps it. The getters look their answers up in the kept object and do not touch
 * the file again. If the run or the parse fails, that object stays empty and they answer with an
 * empty list, zeros and "none" cells.
 */
#include "WorkbookReader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {
// The order of the type tests matters: Python's bool is a subclass of int, so True tested as an
// int first would come out as "int".
const char *kScript = R"PY(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
cells = {}
for row in ws.iter_rows():
    for c in row:
        v = c.value
        if v is None:
            t, s = "none", ""
        elif isinstance(v, bool):
            t, s = "bool", str(v)
        elif isinstance(v, datetime.datetime):
            t, s = "date", "date:" + v.isoformat()
        elif isinstance(v, int):
            t, s = "int", str(v)
        elif isinstance(v, float):
            t, s = "float", repr(v)
        else:
            t, s = "str", str(v)
        cells[c.coordinate] = {"v": s, "t": t, "f": c.number_format}
widths = {k: d.width for k, d in ws.column_dimensions.items() if d.width}
print(json.dumps({"sheets": wb.sheetnames, "rows": ws.max_row, "cols": ws.max_column,
                  "cells": cells, "widths": widths}))
)PY";
} // namespace

WorkbookReader::WorkbookReader(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kScript), file});
    // Blocks for up to 120000 ms, two minutes; a process that could not start ends up here too.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        m_error = QString::fromLocal8Bit(p.readAllStandardError());
        return;
    }
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(p.readAllStandardOutput(), &e);
    m_ok = e.error == QJsonParseError::NoError && doc.isObject();
    m_data = doc.object();
    if (!m_ok)
        m_error = e.errorString();
}

QStringList WorkbookReader::sheetNames() const
{
    QStringList names;
    for (const QJsonValue &v : m_data.value(QStringLiteral("sheets")).toArray())
        names << v.toString();
    return names;
}

int WorkbookReader::rowCount() const { return m_data.value(QStringLiteral("rows")).toInt(); }
int WorkbookReader::columnCount() const { return m_data.value(QStringLiteral("cols")).toInt(); }

TWorkbookCell WorkbookReader::cell(const QString &ref) const
{
    // A reference outside the dumped range gives an empty object and so no format, while an empty
    // cell inside it keeps its number format.
    const QJsonObject c = m_data.value(QStringLiteral("cells")).toObject().value(ref).toObject();
    if (c.isEmpty())
        return {QString(), QStringLiteral("none"), QString()};
    return {c.value(QStringLiteral("v")).toString(), c.value(QStringLiteral("t")).toString(),
            c.value(QStringLiteral("f")).toString()};
}

double WorkbookReader::width(const QString &letters) const
{
    return m_data.value(QStringLiteral("widths")).toObject().value(letters).toDouble();
}
