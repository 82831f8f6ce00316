// Deletes that take their owned rows, on the embedded engine (SQLite in a temporary folder).
#include "UnionDeleteTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UnionDeleteTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_UnionDeleteTests.cpp"
