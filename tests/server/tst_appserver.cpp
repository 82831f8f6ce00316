// The application server on the embedded engine (SQLite in a temporary folder).
#include "AppServerTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AppServerTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_AppServerTests.cpp"
