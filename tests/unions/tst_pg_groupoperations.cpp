// The master form's group delete and group update on the unions screen, with
// the server on PostgreSQL (a database of its own on the test cluster).
#include "GroupOperationTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    GroupOperationTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_GroupOperationTests.cpp"
