// The application server on PostgreSQL (the cluster named by the PG* variables).
#include "AppServerTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppServerTests tests(Engine::Postgres);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_AppServerTests.cpp"
