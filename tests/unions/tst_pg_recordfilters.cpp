// The master form's record operations and filters on the unions screen, with
// the server on PostgreSQL (a database of its own on the test cluster).
#include "RecordFilterTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RecordFilterTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_RecordFilterTests.cpp"
