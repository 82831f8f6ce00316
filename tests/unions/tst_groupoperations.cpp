// The master form's group delete and group update on the unions screen, on the
// embedded demo database (SQLite in a temporary data root).
#include "GroupOperationTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    GroupOperationTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_GroupOperationTests.cpp"
