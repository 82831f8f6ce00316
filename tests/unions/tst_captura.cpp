// The capture dialog on the embedded demo database (SQLite in a temporary data root).
#include "CapturaTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CapturaTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_CapturaTests.cpp"
