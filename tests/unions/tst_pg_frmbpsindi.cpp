// The unions screen with the server on PostgreSQL (a database of its own on the test cluster).
#include "FrmBpSindiTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FrmBpSindiTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_FrmBpSindiTests.cpp"
