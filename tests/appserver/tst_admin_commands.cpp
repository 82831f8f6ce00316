// The administrator's commands on the embedded database.
#include "AdminTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    AdminTests tests(Engine::Sqlite);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_AdminTests.cpp"
