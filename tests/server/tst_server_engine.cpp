// The database tests on the embedded engine (SQLite in a temporary folder).
#include "EngineTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EngineTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_EngineTests.cpp"
