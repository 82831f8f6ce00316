// The local component with its settings pointing at PostgreSQL.
#include "LocalComponentTests.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    LocalComponentTests tests(true);
    return QTest::qExec(&tests, argc, argv);
}

#include "moc_LocalComponentTests.cpp"
