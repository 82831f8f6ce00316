// A union's history, its deleted records and their restore through the
// loaded library, with the server on PostgreSQL (a database of its own on the test cluster).
#include "ModuleHistoryTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ModuleHistoryTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_ModuleHistoryTests.cpp"
