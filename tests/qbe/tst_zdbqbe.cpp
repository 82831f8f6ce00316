// The query-by-example launcher on the embedded demo database.
#include "LauncherTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    LauncherTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_LauncherTests.cpp"
