// The case documents' rules on the service's side: which names a client may
// ask for, where a company's documents are and what a name finds there (links
// out of the folder included), and the token of an Authorization header.
#include "server/WfToken.h"
#include "server/workflow/WfDocuments.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace WfDocuments;

// Checks the path of a document request in separate steps: cutting the name out of the URL,
// judging its spelling, finding it in the company's folder, and reading the token that comes with
// it. The tests are tables of inputs with their expected results. Only the lookup touches the
// disk, in a temporary tree that is built once and then only read. The declaration here lets the
// lookup's result be a column of such a table.
Q_DECLARE_METATYPE(WfDocuments::TLookup)

class TestWfDocuments : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void names_data();
    void names();
    void nameInPath_data();
    void nameInPath();
    void locate_data();
    void locate();
    void bearer_data();
    void bearer();

private:
    // Paths are relative to the temporary folder, and the parent folder must exist already, since
    // opening a file for writing does not create it.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir m_dir;   // root/ holds the documents; secreto.pdf lies beside it
    QString m_root;
};

// Builds the tree that locate() reads. Folders come first, then files, then the links that point
// at them.
void TestWfDocuments::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    // Carpeta.pdf is a folder on purpose: its name is well spelled, so only a look at the kind of
    // entry can turn it down.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/1/Carpeta.pdf")));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/2")));
    write(QStringLiteral("root/1/Caso_1.pdf"), "%PDF caso 1");
    write(QStringLiteral("root/2/Caso_9.pdf"), "%PDF caso 9");
    write(QStringLiteral("secreto.pdf"), "secreto");
    // Links: one out of the folder, one to another company's folder, one that
    // stays in the folder.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("secreto.pdf")), m_root + QStringLiteral("/1/Fuera.pdf")));
    QVERIFY(QFile::link(m_root + QStringLiteral("/2/Caso_9.pdf"), m_root + QStringLiteral("/1/Ajeno.pdf")));
    QVERIFY(QFile::link(m_root + QStringLiteral("/1/Caso_1.pdf"), m_root + QStringLiteral("/1/Copia.pdf")));
}

void TestWfDocuments::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("case document") << "Caso_1.pdf" << true;
    // A single dot within the name is accepted; it is two in a row that are refused, as a later
    // row shows.
    QTest::newRow("act with decimals") << "Acto_N_1500.50.pdf" << true;
    QTest::newRow("upper-case extension") << "ACTO-2.PDF" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("only the extension") << ".pdf" << false;
    QTest::newRow("hidden file") << ".Caso_1.pdf" << false;
    QTest::newRow("parent folder") << "../Caso_1.pdf" << false;
    QTest::newRow("two dots inside") << "Caso..pdf" << false;
    QTest::newRow("sub folder") << "1/Caso_1.pdf" << false;
    QTest::newRow("absolute path") << "/etc/passwd.pdf" << false;
    QTest::newRow("backslash") << "..\\Caso_1.pdf" << false;
    QTest::newRow("drive letter") << "C:Caso_1.pdf" << false;
    // The percent sign is itself refused, so a name that reaches the check still encoded does not
    // pass.
    QTest::newRow("percent left encoded") << "..%2FCaso_1.pdf" << false;
    QTest::newRow("space") << "Caso 1.pdf" << false;
    QTest::newRow("accent") << "Resolución.pdf" << false;
    // Joined from pieces because a plain C string literal would end at the nul, and the row would
    // then test the valid name Caso_1.pdf.
    QTest::newRow("nul") << QStringLiteral("Caso_1.pdf") + QChar(0) + QStringLiteral(".pdf") << false;
    QTest::newRow("not a pdf") << "Caso_1.txt" << false;
    QTest::newRow("pdf then another extension") << "Caso_1.pdf.sh" << false;
    // The limit counts the extension: 196 letters and the 4 characters of ".pdf" make 200, the
    // longest name accepted. One letter more makes 201.
    QTest::newRow("200 characters") << QString(196, QLatin1Char('a')) + ".pdf" << true;
    QTest::newRow("201 characters") << QString(197, QLatin1Char('a')) + ".pdf" << false;
}

void TestWfDocuments::names()
{
    QFETCH(QString, name);
    QFETCH(bool, valid);
    QCOMPARE(IsDocumentName(name), valid);
}

void TestWfDocuments::nameInPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("a document") << "/WSWF/Documentos/Caso_1.pdf" << "Caso_1.pdf";
    // The rest of the path comes back unjudged, parent folders included. Refusing it is the work
    // of IsDocumentName, so a caller needs both steps.
    QTest::newRow("what follows, whole") << "/WSWF/Documentos/../../etc/passwd" << "../../etc/passwd";
    // No name and a foreign path both give an empty string, which the table of names above lists
    // as invalid.
    QTest::newRow("the folder itself") << "/WSWF/Documentos/" << "";
    QTest::newRow("another path") << "/WSWF/Service.asmx" << "";
    QTest::newRow("prefix in another case") << "/wswf/documentos/Caso_1.pdf" << "";
}

void TestWfDocuments::nameInPath()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(NameInPath(path), name);
}

// BadName stands for a request that leads out of the company's folder, by its spelling or through
// a link; Missing stands for a proper name with no file behind it.
void TestWfDocuments::locate_data()
{
    QTest::addColumn<int>("company");
    QTest::addColumn<QString>("name");
    QTest::addColumn<TLookup>("result");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("own document") << 1 << "Caso_1.pdf" << TLookup::Found << QByteArray("%PDF caso 1");
    QTest::newRow("link within the folder") << 1 << "Copia.pdf" << TLookup::Found << QByteArray("%PDF caso 1");
    // The same name that company 1 finds is Missing for company 2, because the search does not go
    // beyond the folder of the number given.
    QTest::newRow("another company's document") << 2 << "Caso_1.pdf" << TLookup::Missing << QByteArray();
    // The spelling is good and the target exists, so this result depends on following the link and
    // comparing where it ends with the company's folder.
    QTest::newRow("link out of the folder") << 1 << "Fuera.pdf" << TLookup::BadName << QByteArray();
    QTest::newRow("link to another company") << 1 << "Ajeno.pdf" << TLookup::BadName << QByteArray();
    QTest::newRow("a folder, not a file") << 1 << "Carpeta.pdf" << TLookup::Missing << QByteArray();
    QTest::newRow("no such document") << 1 << "Caso_2.pdf" << TLookup::Missing << QByteArray();
    QTest::newRow("company without a folder") << 3 << "Caso_1.pdf" << TLookup::Missing << QByteArray();
    QTest::newRow("up from the folder") << 1 << "../secreto.pdf" << TLookup::BadName << QByteArray();
    QTest::newRow("up to another company") << 1 << "../2/Caso_9.pdf" << TLookup::BadName << QByteArray();
}

void TestWfDocuments::locate()
{
    QFETCH(int, company);
    QFETCH(QString, name);
    QFETCH(TLookup, result);
    QFETCH(QByteArray, content);
    const TLocated found = Locate(m_root, company, name);
    QCOMPARE(found.Result, result);
    // A path is handed out only with Found; otherwise it must be empty, so that a caller who
    // overlooks the result has nothing to open.
    if (result != TLookup::Found) {
        QVERIFY(found.File.isEmpty());
        return;
    }
    QFile f(found.File);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes are compared, not the path, so it does not matter whether a link within the folder
    // is returned as itself or as its target.
    QCOMPARE(f.readAll(), content);
}

void TestWfDocuments::bearer_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("token");
    QTest::newRow("bearer") << QByteArray("Bearer abc.def") << "abc.def";
    // The scheme's name is matched without regard to case and the blanks around the token are
    // dropped.
    QTest::newRow("scheme in lower case, blanks around") << QByteArray("  bearer   abc.def  ") << "abc.def";
    QTest::newRow("no header") << QByteArray() << "";
    QTest::newRow("scheme alone") << QByteArray("Bearer") << "";
    QTest::newRow("scheme and blanks") << QByteArray("Bearer   ") << "";
    QTest::newRow("basic credentials") << QByteArray("Basic QURNSU46eA==") << "";
    QTest::newRow("token without scheme") << QByteArray("abc.def") << "";
    // A blank or a tab inside the token voids the whole header; the first word is not taken in its
    // place.
    QTest::newRow("two words") << QByteArray("Bearer abc def") << "";
    QTest::newRow("tab inside") << QByteArray("Bearer abc\tdef") << "";
}

void TestWfDocuments::bearer()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, token);
    QCOMPARE(WfToken::FromAuthorization(header), token);
}

QTEST_GUILESS_MAIN(TestWfDocuments)
#include "tst_wfdocuments.moc"
