// Help, about box, calculator and grid colours of the master form on the embedded demo database.
#include "MasterFormHelpColoursTests.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestMasterFormHelpColours tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_MasterFormHelpColoursTests.cpp"
