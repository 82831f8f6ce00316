// The local component on the default embedded database.
#include "LocalComponentTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LocalComponentTests tests(false);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_LocalComponentTests.cpp"
