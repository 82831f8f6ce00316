// The hostile client against the daemon on PostgreSQL (the cluster named by the PG* variables).
#include "HostileDaemonTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    HostileDaemonTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_HostileDaemonTests.cpp"
