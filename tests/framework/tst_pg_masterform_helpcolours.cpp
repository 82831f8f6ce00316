// Help, about box, calculator and grid colours of the master form with the server on PostgreSQL.
#include "MasterFormHelpColoursTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMasterFormHelpColours tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_MasterFormHelpColoursTests.cpp"
