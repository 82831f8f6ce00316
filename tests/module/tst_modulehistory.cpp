// A union's history, its deleted records and their restore through the
// loaded library, with the embedded SQLite file.
#include "ModuleHistoryTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ModuleHistoryTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_ModuleHistoryTests.cpp"
