// Deletes that take their owned rows, on PostgreSQL (the cluster named by the PG* variables).
#include "UnionDeleteTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    UnionDeleteTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_UnionDeleteTests.cpp"
