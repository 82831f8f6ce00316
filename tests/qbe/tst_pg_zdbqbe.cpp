// The query-by-example launcher with the server on PostgreSQL.
#include "LauncherTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LauncherTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_LauncherTests.cpp"
