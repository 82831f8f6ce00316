// The administrator's commands on PostgreSQL (the cluster named by the PG* variables).
#include "AdminTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AdminTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_AdminTests.cpp"
