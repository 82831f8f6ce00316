// Settings files with Windows profile rules, on real files in a temporary root.
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"

#include "TempRoot.h"

#include <QDir>
#include <QtTest>

#include <thread>
#include <vector>

namespace {

// A hand-edited file: CRLF, comments, odd spacing, malformed lines, a
// duplicate key and a section that comes back.
const QByteArray kTexts = "; settings of the grid and mail\r\n"
                          "[CORREO]\r\n"
                          "Servidor = smtp.example.org \r\n"
                          "Puerto=587\r\n"
                          "  usuario=nomina\r\n"
                          "Firma=\"  Bienestar de Personal  \"\r\n"
                          "Vacio=\r\n"
                          "this line has no equals sign\r\n"
                          "=no key\r\n"
                          "[broken\r\n"
                          "Puerto=9999\r\n"
                          "Tras=9\r\n"
                          "\r\n"
                          "[Grilla]\r\n"
                          "Color=clYellow\r\n"
                          "Ancho=abc\r\n"
                          "\r\n"
                          "[correo]\r\n"
                          "Extra=1\r\n";

} // namespace

// Checks TIniFile on real files: how lines are read, which bytes a write may touch, and which
// calls must raise an exception. Many slots start from the untidy kTexts. The writing ones edit a
// copy of it to get the expected file and compare all bytes, so an unwanted change anywhere fails.
// Writes are allowed only below the current root, so a TempRoot must exist first. The last slots
// show that the file itself is the shared state: readers see what others wrote, and parallel
// writers do not overwrite each other's keys.
class TstIniFiles : public QObject {
    Q_OBJECT
private slots:
    void readsByProfileRules_data();
    void readsByProfileRules();
    void readsIntegers();
    void listsSectionsAndValues();
    void missingFileReadsEmpty();
    void writeReplacesInPlace();
    void writeAppendsToSection();
    void writeAddsSection();
    void deleteKeyAndEraseSection();
    void latin1FileIsRead();
    void binaryGarbageIsSkipped();
    void bomIsKept();
    void refusesWritesThatBreakTheFile_data();
    void refusesWritesThatBreakTheFile();
    void refusesWritesOutsideTheRoot();
    void unreadableFileRaises();
    void seesChangesOfOtherWriters();
    void concurrentWritersLoseNothing();
};

void TstIniFiles::readsByProfileRules_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    QTest::newRow("trimmed value") << "CORREO" << "Servidor" << "smtp.example.org";
    QTest::newRow("section any case") << "Correo" << "Puerto" << "587";
    QTest::newRow("key any case, indented") << "CORREO" << "USUARIO" << "nomina";
    // Blanks are trimmed outside the quotes only, so the two spaces at each end of the text
    // survive.
    QTest::newRow("quotes dropped, inside kept") << "CORREO" << "Firma" << "  Bienestar de Personal  ";
    // A key with nothing after the equals sign exists and reads as empty, not as the default.
    QTest::newRow("empty value") << "CORREO" << "Vacio" << "";
    // The header [broken has no closing bracket and opens no section, so Puerto=9999 below it is a
    // second Puerto of CORREO. The first one, 587, counts.
    QTest::newRow("first of a repeated key") << "CORREO" << "Puerto" << "587";
    // Tras stands below the malformed header and is found in CORREO, so that header does not end
    // the section either.
    QTest::newRow("key after malformed header stays in section") << "CORREO" << "Tras" << "9";
    QTest::newRow("other section") << "GRILLA" << "color" << "clYellow";
    QTest::newRow("missing key") << "GRILLA" << "Nada" << "<def>";
    QTest::newRow("missing section") << "AYUDAS" << "Color" << "<def>";
    QTest::newRow("no cross-section lookup") << "GRILLA" << "Puerto" << "<def>";
    // The later [correo] is the same name in another case. Reading stops at the end of the first
    // block, so Extra is not found.
    QTest::newRow("repeated section is not read") << "CORREO" << "Extra" << "<def>";
    QTest::newRow("comment is no key") << "CORREO" << "; settings of the grid and mail" << "<def>";
}

void TstIniFiles::readsByProfileRules()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    const TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    // The default is a text that occurs nowhere in the file, which tells a missing key from an
    // empty value.
    QCOMPARE(ini.ReadString(section, key, QStringLiteral("<def>")), expected);
    // ValueExists must agree with the read: true for Vacio, whose value is empty, and false for
    // each row that got the default.
    QCOMPARE(ini.ValueExists(section, key), expected != QLatin1String("<def>"));
}

void TstIniFiles::readsIntegers()
{
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    const TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    QCOMPARE(ini.ReadInteger(QStringLiteral("correo"), QStringLiteral("puerto"), -1), 587);
    // Ancho holds abc, which is no number, so the default of 120 comes back.
    QCOMPARE(ini.ReadInteger(QStringLiteral("GRILLA"), QStringLiteral("Ancho"), 120), 120);
    QCOMPARE(ini.ReadInteger(QStringLiteral("GRILLA"), QStringLiteral("Falta"), 7), 7);
    // An empty value gives the default for an integer, while ReadString returns the empty text for
    // the same key.
    QCOMPARE(ini.ReadInteger(QStringLiteral("CORREO"), QStringLiteral("Vacio"), 3), 3);
}

void TstIniFiles::listsSectionsAndValues()
{
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    const TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    // Names keep the spelling of the file. The second [correo] is not listed again and [broken is
    // not listed at all.
    QCOMPARE(ini.ReadSections(), QStringList({QStringLiteral("CORREO"), QStringLiteral("Grilla")}));
    // The lines come back normalised: blanks around the equals sign and outer quotes are gone. The
    // second Puerto, the line without an equals sign and the one without a key are left out.
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("correo")),
             QStringList({QStringLiteral("Servidor=smtp.example.org"), QStringLiteral("Puerto=587"),
                          QStringLiteral("usuario=nomina"), QStringLiteral("Firma=  Bienestar de Personal  "),
                          QStringLiteral("Vacio="), QStringLiteral("Tras=9")}));
    QCOMPARE(ini.ReadSection(QStringLiteral("GRILLA")),
             QStringList({QStringLiteral("Color"), QStringLiteral("Ancho")}));
    QVERIFY(ini.SectionExists(QStringLiteral("grilla")));
    QVERIFY(!ini.SectionExists(QStringLiteral("broken")));
    QCOMPARE(ini.ReadSectionValues(QStringLiteral("AYUDAS")), QStringList());
}

void TstIniFiles::missingFileReadsEmpty()
{
    TempRoot root;
    const TIniFile ini(root.path() + QStringLiteral("/Version/help.ini"));
    QCOMPARE(ini.ReadString(QStringLiteral("AYUDAS"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    QCOMPARE(ini.ReadInteger(QStringLiteral("AYUDAS"), QStringLiteral("x"), 5), 5);
    QCOMPARE(ini.ReadSections(), QStringList());
    QVERIFY(!ini.SectionExists(QStringLiteral("AYUDAS")));
    // Erasing from a missing file creates nothing.
    TIniFile writable(ini.FileName());
    // Erasing must not go through the steps that create a folder or a file when there is nothing
    // to erase. The two checks below cover both.
    writable.DeleteKey(QStringLiteral("AYUDAS"), QStringLiteral("x"));
    writable.EraseSection(QStringLiteral("AYUDAS"));
    QVERIFY(!QFile::exists(ini.FileName()));
    QVERIFY(!QDir(root.path() + QStringLiteral("/Version")).exists());
}

void TstIniFiles::writeReplacesInPlace()
{
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    // Section and key match in any case, and the file keeps its own spelling: the line still
    // begins with "Servidor = ", not SERVIDOR.
    ini.WriteString(QStringLiteral("correo"), QStringLiteral("SERVIDOR"), QStringLiteral("mail.local"));
    // The indent before usuario stays too, since only the text after the equals sign is replaced.
    ini.WriteInteger(QStringLiteral("CORREO"), QStringLiteral("usuario"), 42);
    QByteArray expected = kTexts;
    expected.replace("Servidor = smtp.example.org \r\n", "Servidor = mail.local\r\n");
    expected.replace("  usuario=nomina\r\n", "  usuario=42\r\n");
    // The comment, the malformed lines and the CRLF endings must come through untouched.
    QCOMPARE(root.read(QStringLiteral("Version/Textos.ini")), expected);
    QCOMPARE(ini.ReadString(QStringLiteral("CORREO"), QStringLiteral("Servidor")), QStringLiteral("mail.local"));
    // No temporary or lock file is left beside it.
    QCOMPARE(QDir(root.path() + QStringLiteral("/Version")).entryList(QDir::Files | QDir::Hidden),
             QStringList(QStringLiteral("Textos.ini")));
}

void TstIniFiles::writeAppendsToSection()
{
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    ini.WriteString(QStringLiteral("GRILLA"), QStringLiteral("Fuente"), QStringLiteral("Arial"));
    QByteArray expected = kTexts;
    // The new key follows the last entry of the section, ahead of the blank line that separates it
    // from [correo], and takes the CRLF ending of the file.
    expected.replace("Ancho=abc\r\n", "Ancho=abc\r\nFuente=Arial\r\n");
    QCOMPARE(root.read(QStringLiteral("Version/Textos.ini")), expected);

    // The last section, with no line break at the end of the file.
    root.write(QStringLiteral("b.ini"), "[A]\nx=1");
    TIniFile b(root.file(QStringLiteral("b.ini")));
    b.WriteString(QStringLiteral("a"), QStringLiteral("y"), QStringLiteral("2"));
    // x=1 had no line break, so one is added before y=2. Without it the two would join into
    // x=1y=2. The break is a bare LF, as in the rest of this file.
    QCOMPARE(root.read(QStringLiteral("b.ini")), QByteArray("[A]\nx=1\ny=2\n"));
}

void TstIniFiles::writeAddsSection()
{
    TempRoot root;
    root.write(QStringLiteral("a.ini"), "; only a comment");
    TIniFile ini(root.file(QStringLiteral("a.ini")));
    ini.WriteString(QStringLiteral("AYUDAS"), QStringLiteral("TFrmBpSindi"), QStringLiteral("sindicatos.chm"));
    // The unfinished comment line is closed first, or the new header would become part of the
    // comment.
    QCOMPARE(root.read(QStringLiteral("a.ini")), QByteArray("; only a comment\n[AYUDAS]\nTFrmBpSindi=sindicatos.chm\n"));

    // A new file, in a folder that does not exist yet.
    TIniFile fresh(root.path() + QStringLiteral("/Consultas/F/q.zqb"));
    fresh.WriteString(QStringLiteral("SQL"), QStringLiteral("COD_SIND"), QStringLiteral("> 5"));
    // The write creates both the folder and the file, and the value > 5 is stored without quotes.
    QCOMPARE(root.read(QStringLiteral("Consultas/F/q.zqb")), QByteArray("[SQL]\nCOD_SIND=> 5\n"));
    QCOMPARE(fresh.ReadString(QStringLiteral("sql"), QStringLiteral("cod_sind")), QStringLiteral("> 5"));
}

void TstIniFiles::deleteKeyAndEraseSection()
{
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    ini.DeleteKey(QStringLiteral("correo"), QStringLiteral("PUERTO"));
    // Deleting a key that is not there leaves the file as it was.
    ini.DeleteKey(QStringLiteral("correo"), QStringLiteral("missing"));
    QByteArray expected = kTexts;
    expected.replace("Puerto=587\r\n", "");
    // One call removes one line. Puerto=587 goes, and the second entry, Puerto=9999, is still in
    // the file.
    QCOMPARE(root.read(QStringLiteral("Version/Textos.ini")), expected);

    ini.EraseSection(QStringLiteral("grilla"));
    // The section ends where the next header begins, so the blank line after Ancho goes with it.
    expected.replace("[Grilla]\r\nColor=clYellow\r\nAncho=abc\r\n\r\n", "");
    QCOMPARE(root.read(QStringLiteral("Version/Textos.ini")), expected);
    // The section that came back is now the first of its name.
    QCOMPARE(ini.ReadString(QStringLiteral("CORREO"), QStringLiteral("Servidor")), QStringLiteral("smtp.example.org"));
    // This removes only the first block of the name, up to the later [correo], which then becomes
    // the one that is read.
    ini.EraseSection(QStringLiteral("CORREO"));
    // Extra was out of reach while the first block stood before it.
    QCOMPARE(ini.ReadString(QStringLiteral("CORREO"), QStringLiteral("Extra")), QStringLiteral("1"));
}

void TstIniFiles::latin1FileIsRead()
{
    TempRoot root;
    // The byte F3 followed by n is not valid UTF-8, which marks the file as Latin-1.
    root.write(QStringLiteral("Version/help.ini"), "[AYUDAS]\nDescripci\xf3n=Uni\xf3n sindical\n");
    TIniFile ini(root.file(QStringLiteral("Version/help.ini")));
    // Matching in any case holds beyond ASCII: Ó in the key asked for finds ó in the file.
    QCOMPARE(ini.ReadString(QStringLiteral("ayudas"), QStringLiteral("DESCRIPCIÓN")), QStringLiteral("Unión sindical"));
    // Written back as UTF-8, same text.
    ini.WriteString(QStringLiteral("AYUDAS"), QStringLiteral("Año"), QStringLiteral("2020"));
    // The whole file is converted, not just the new line, so the old F3 becomes C3 B3. A mix of
    // both encodings could not be read back correctly.
    QCOMPARE(root.read(QStringLiteral("Version/help.ini")),
             QByteArray("[AYUDAS]\nDescripci\xc3\xb3n=Uni\xc3\xb3n sindical\nA\xc3\xb1o=2020\n"));
    QCOMPARE(ini.ReadString(QStringLiteral("AYUDAS"), QStringLiteral("Descripción")), QStringLiteral("Unión sindical"));
}

void TstIniFiles::binaryGarbageIsSkipped()
{
    TempRoot root;
    // A sound section comes first, so there is a known value to find whatever follows it.
    QByteArray bytes("[A]\nx=1\n");
    // The bytes are the same in each run. The factor 7919 is odd, so any 256 steps in a row give
    // all 256 byte values, and 2048 steps give each one 8 times. The sequence starts 13, 252.
    for (int i = 0; i < 2048; ++i)
        bytes += char((i * 7919 + 13) % 256); // NULs, lone CRs, brackets, invalid UTF-8
    // The tail adds short lines that look almost like headers or keys: a lone bracket, an empty
    // name and a header after invalid bytes.
    bytes += "\r\r\n[\n]\n=\n[]\n[ ]=\n\xff\xfe[B]\n";
    root.write(QStringLiteral("g.ini"), bytes);
    TIniFile ini(root.file(QStringLiteral("g.ini")));
    QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
    // The results of these two calls are not compared. They only have to finish without an
    // exception.
    ini.ReadSections();
    ini.ReadSectionValues(QStringLiteral("A"));
    ini.WriteString(QStringLiteral("Nueva"), QStringLiteral("k"), QStringLiteral("v"));
    QCOMPARE(ini.ReadString(QStringLiteral("nueva"), QStringLiteral("K")), QStringLiteral("v"));
    // The write passed the whole file through the parser, and the first section still reads as
    // before.
    QCOMPARE(ini.ReadString(QStringLiteral("A"), QStringLiteral("x")), QStringLiteral("1"));
}

void TstIniFiles::bomIsKept()
{
    TempRoot root;
    root.write(QStringLiteral("a.ini"), "\xEF\xBB\xBF[GRILLA]\nColor=1\n");
    TIniFile ini(root.file(QStringLiteral("a.ini")));
    // The three marker bytes stand before the first bracket. Taken as text, they would hide the
    // header and with it the section.
    QCOMPARE(ini.ReadString(QStringLiteral("GRILLA"), QStringLiteral("Color")), QStringLiteral("1"));
    ini.WriteInteger(QStringLiteral("GRILLA"), QStringLiteral("Color"), 2);
    QCOMPARE(root.read(QStringLiteral("a.ini")), QByteArray("\xEF\xBB\xBF[GRILLA]\nColor=2\n"));
}

void TstIniFiles::refusesWritesThatBreakTheFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // Written as it stands, this value would add a [GRILLA] header and a Color key of its own, and
    // move the lines after it into that section.
    QTest::newRow("line break in value") << "CORREO" << "Servidor" << "x\n[GRILLA]\nColor=0";
    QTest::newRow("carriage return in value") << "CORREO" << "Servidor" << "x\rY=1";
    // The line a=b=1 could not be told from key a with the value b=1.
    QTest::newRow("equals in key") << "CORREO" << "a=b" << "1";
    QTest::newRow("line break in key") << "CORREO" << "a\nb" << "1";
    QTest::newRow("bracket in section") << "COR]REO" << "a" << "1";
    // A blank name counts as empty, since names are trimmed.
    QTest::newRow("empty section") << " " << "a" << "1";
    QTest::newRow("empty key") << "CORREO" << "" << "1";
    // The line [X]=1 starts with a bracket and could be taken for a header when read again.
    QTest::newRow("key that reads as a header") << "CORREO" << "[X]" << "1";
    // The line ;x=1 would be a comment, so the value could not be read back.
    QTest::newRow("key that reads as a comment") << "CORREO" << ";x" << "1";
}

void TstIniFiles::refusesWritesThatBreakTheFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    TempRoot root;
    root.write(QStringLiteral("Version/Textos.ini"), kTexts);
    TIniFile ini(root.file(QStringLiteral("Version/Textos.ini")));
    QVERIFY_THROWS_EXCEPTION(Exception, ini.WriteString(section, key, value));
    // The check comes before any writing, so a refused call leaves each byte in place.
    QCOMPARE(root.read(QStringLiteral("Version/Textos.ini")), kTexts);
}

void TstIniFiles::refusesWritesOutsideTheRoot()
{
    TempRoot outside;
    // The order matters: the TempRoot made last sets the root in force. If the two were swapped,
    // the write below would be inside the root and allowed.
    TempRoot root; // the current root
    TIniFile ini(outside.path() + QStringLiteral("/x.ini"));
    QVERIFY_THROWS_EXCEPTION(Exception, ini.WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")));
    // This path begins with the text of the root but leads to its parent, so comparing the start
    // of the raw path would not be enough.
    TIniFile sneaky(root.path() + QStringLiteral("/../x.ini"));
    QVERIFY_THROWS_EXCEPTION(Exception, sneaky.WriteString(QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")));
    QVERIFY(!QFile::exists(outside.path() + QStringLiteral("/x.ini")));
}

void TstIniFiles::unreadableFileRaises()
{
    TempRoot root;
    // A folder with the file's name exists but cannot be read as a file. That raises, unlike a
    // missing file, which gives the defaults.
    QDir().mkpath(root.path() + QStringLiteral("/dir.ini"));
    const TIniFile ini(root.path() + QStringLiteral("/dir.ini"));
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, ini.ReadString(QStringLiteral("A"), QStringLiteral("b")));
}

void TstIniFiles::seesChangesOfOtherWriters()
{
    TempRoot root;
    root.write(QStringLiteral("a.ini"), "[A]\nb=1\n");
    const TIniFile ini(root.file(QStringLiteral("a.ini")));
    QCOMPARE(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("b"), 0), 1);
    // The new content has the same length, 8 bytes, and may follow within the same clock tick. A
    // copy kept by size and time could miss the change.
    root.write(QStringLiteral("a.ini"), "[A]\nb=2\n");
    QCOMPARE(ini.ReadInteger(QStringLiteral("A"), QStringLiteral("b"), 0), 2);
}

void TstIniFiles::concurrentWritersLoseNothing()
{
    TempRoot root;
    // The file does not exist at the start, so the threads also compete to create it.
    const QString file = root.path() + QStringLiteral("/registry.ini");
    constexpr int kWriters = 4;
    // As a constexpr it can be used inside the lambda without being captured.
    constexpr int kKeys = 15;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // Each thread has its own TIniFile and its own copy of the path and number, so they share
        // only the file.
        writers.emplace_back([file, w] {
            TIniFile ini(file);
            for (int k = 0; k < kKeys; ++k)
                ini.WriteInteger(QStringLiteral("W%1").arg(w), QStringLiteral("K%1").arg(k), k);
        });
    }
    // All threads must be joined before the count, and a std::thread destroyed while still
    // joinable ends the program.
    for (std::thread &t : writers)
        t.join();
    const TIniFile ini(file);
    // Each write reads, changes and replaces the whole file. Without a lock around the three
    // steps, two writers could start from the same content and one would lose its key. All 4
    // sections with 15 keys each, 60 writes in total, must be there.
    QCOMPARE(ini.ReadSections().size(), kWriters);
    for (int w = 0; w < kWriters; ++w)
        QCOMPARE(ini.ReadSection(QStringLiteral("W%1").arg(w)).size(), kKeys);
}

QTEST_APPLESS_MAIN(TstIniFiles)
#include "tst_inifiles.moc"
