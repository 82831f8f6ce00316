// The hostile client against the daemon on the embedded engine.
#include "HostileDaemonTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    HostileDaemonTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_HostileDaemonTests.cpp"
