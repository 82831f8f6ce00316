// The capture dialog with the local server component on PostgreSQL (the cluster named by the PG* variables).
#include "CapturaTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CapturaTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_CapturaTests.cpp"
