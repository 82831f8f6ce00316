// The notes form and the notes button on the embedded demo database (SQLite in a temporary data root).
#include "FrmNotasTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestFrmNotas t(false);
    return QTest::qExec(&t, argc, argv);
}

#include "moc_FrmNotasTests.cpp"
