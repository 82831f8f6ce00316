// The master form's record operations and filters on the unions screen, on the
// embedded demo database (SQLite in a temporary data root).
#include "RecordFilterTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    RecordFilterTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_RecordFilterTests.cpp"
