// The union data module on the embedded engine (SQLite in a temporary folder).
#include "UnionTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UnionTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_UnionTests.cpp"
