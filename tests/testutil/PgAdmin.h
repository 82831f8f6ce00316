#pragma once
// Statements on the test cluster's maintenance database (the PG* variables the
// test script exports), for tests that make and drop a database of their own.

#include <QString>

// Runs one statement as the cluster's administrator; a failure fails the test.
void RunPgAdmin(const QString &sql);
