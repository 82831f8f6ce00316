#pragma once
// The demonstration data set, and a large one for benchmarks and load tests.
// Both are deterministic (a fixed seed): the same call always writes the same
// rows. Each loads into an empty schema in one transaction.
//
// The demo users (ADMIN, AUDITOR, OPERADOR) all get the password of
// `demoPassword()`: the environment variable ZELTA_DEMO_PASSWORD, or
// "zelta-demo" when it is not set. That default exists for the demo data
// only; a real installation creates its own users.

#include "server/SqlDialect.h"

#include <QString>

class QSqlDatabase;

namespace DemoData {

// Fixed facts of the demo set that screens, examples and tests rely on.
inline constexpr int kCompany = 1;         // Industrias Andinas S.A.
inline constexpr int kSecondCompany = 2;   // Servicios del Caribe Ltda.
inline constexpr int kUnion = 1;           // RMT_SIND of the demo union (company 1)
inline constexpr int kUnionEntity = 1;     // its NM_ENTID code, type "SIN"
inline constexpr int kTree = 1;            // COD_ARBO of both companies' trees
inline constexpr const char *kTreeId = "OR"; // IDE_ARBO
inline constexpr int kDemoEmployees = 300;
inline constexpr const char *kModule = "ZAzOredo";

struct Options {
    int employees = kDemoEmployees; // spread 80 % / 20 % over the two companies
    int unions = 1;                 // unions of company 1; the first one carries every detail
};

QString demoPassword();

// The demo set: two companies, trees, ~300 employees with contracts and entity
// registrations, users with rights, one union with branches, sections,
// positions, associates, periods and directors, notes, workflow and stored items.
void generate(QSqlDatabase &db);
// The demo set's base with `employees` employees and `unions` unions (the
// first union as in the demo, the rest header rows of BP_SINDI).
void generateLarge(QSqlDatabase &db, int employees, int unions);
void generate(QSqlDatabase &db, const Options &options);

} // namespace DemoData
