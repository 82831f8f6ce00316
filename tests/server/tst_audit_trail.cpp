// The server's history on the embedded engine.
#include "AuditTrailTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AuditTrailTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_AuditTrailTests.cpp"
