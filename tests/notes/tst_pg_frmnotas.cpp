// The notes form and the notes button with the server on PostgreSQL (a database of its own on the test cluster).
#include "FrmNotasTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestFrmNotas t(true);
    return QTest::qExec(&t, argc, argv);
}

#include "moc_FrmNotasTests.cpp"
