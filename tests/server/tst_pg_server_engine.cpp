// The database tests on PostgreSQL (the cluster named by the PG* variables).
#include "EngineTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    EngineTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_EngineTests.cpp"
