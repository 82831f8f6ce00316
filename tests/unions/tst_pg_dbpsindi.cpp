// The union data module on PostgreSQL (the cluster named by the PG* variables).
#include "UnionTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UnionTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_UnionTests.cpp"
