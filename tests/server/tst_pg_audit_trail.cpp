// The server's history on PostgreSQL (the cluster named by the PG* variables).
#include "AuditTrailTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AuditTrailTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_AuditTrailTests.cpp"
