#pragma once
// A screen's tables as its record's history shows them: the screen's own
// table and those whose rows a record owns, each with the dataset that shows
// (and, on a restore, inserts) its rows. The master form's part lives in
// RecordHistory.cpp, its window in FrmHistorial.

#include <QString>

class TDataSet;

struct THistoryTable {
    QString table;               // the database table, in upper case
    TDataSet *dataset = nullptr; // its rows on the screen
    QString caption;             // what the user calls them
    TDataSet *parent = nullptr;  // the dataset whose current row they hang from; null: the screen's record
};
