// The unions screen on the embedded demo database (SQLite in a temporary data root).
#include "FrmBpSindiTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FrmBpSindiTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_FrmBpSindiTests.cpp"
