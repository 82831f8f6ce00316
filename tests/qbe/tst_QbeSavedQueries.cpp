// The saved queries of a screen: files, names, loading and the list rules.

#include "TempRoot.h"

#include <sys/stat.h>
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "qbe/QbeSavedQueries.h"

#include <QtTest>

using namespace qbe;

namespace {

const QString kScreen = QStringLiteral("TFrmBpSindi");
// Serves both as the current date format and as the prompt text that an untouched date row holds.
const QString kFormat = QStringLiteral("dd/mm/yyyy");

// Each call returns fresh rows with empty conditions, in the order condition, type, field. There
// is one text, one date and one number row, and the last has a qualified name, so a key with a
// full stop in it is covered too.
QList<QbeCriteriaRow> grid()
{
    return {
        {QString(), QStringLiteral("S"), QStringLiteral("NOM_SIND")},
        {QString(), QStringLiteral("D"), QStringLiteral("FEC_CONS")},
        {QString(), QStringLiteral("I"), QStringLiteral("S.NUM_AFIL")},
    };
}

QStringList conditions(const QList<QbeCriteriaRow> &rows)
{
    QStringList out;
    for (const QbeCriteriaRow &r : rows)
        out << r.condition;
    return out;
}

} // namespace

// Each test that touches the disk creates its TempRoot before asking FolderFor for the folder,
// because the path returned lies under that root. Tests then either write .zqb files by hand and
// call SetupConsultas, or create them with NuevaConsulta, which keeps the list and the count up to
// date itself.
class TestQbeSavedQueries : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void folderOfAScreen();
    void listFromTheFolder();
    void saveAndLoad();
    void newQueryNeverMergesIntoAnExistingFile();
    void savedQueriesAreOwnerOnly();
    void loadingRewritesPromptsOfAnotherFormat();
    void handWrittenFileLoads();
    void previousAndNext_data();
    void previousAndNext();
    void renameAndDelete();
    void renameRefused_data();
    void renameRefused();
};

void TestQbeSavedQueries::names_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("name");
    // The number is padded with zeros to three digits, which is a minimum width: 1 gives SQL001,
    // while 1000 keeps its four digits.
    QTest::newRow("first") << 1 << "SQL001";
    QTest::newRow("two digits") << 42 << "SQL042";
    QTest::newRow("four digits") << 1000 << "SQL1000";
}

void TestQbeSavedQueries::names()
{
    QFETCH(int, number);
    QFETCH(QString, name);
    QCOMPARE(QbeSavedQueries::QueryName(number), name);
}

void TestQbeSavedQueries::folderOfAScreen()
{
    TempRoot root;
    QCOMPARE(QbeSavedQueries::FolderFor(kScreen), root.path() + QStringLiteral("/Consultas/TFrmBpSindi"));
}

void TestQbeSavedQueries::listFromTheFolder()
{
    TempRoot root;
    // The folder does not exist yet. Listing it gives an empty list and a count of 0 instead of an
    // error.
    QbeSavedQueries missing(QbeSavedQueries::FolderFor(kScreen));
    missing.SetupConsultas();
    QVERIFY(missing.names().isEmpty());
    QCOMPARE(missing.FConsultas(), 0);

    root.write(QStringLiteral("Consultas/TFrmBpSindi/SQL002.zqb"), "[SQL]\n");
    root.write(QStringLiteral("Consultas/TFrmBpSindi/activos.zqb"), "");
    root.write(QStringLiteral("Consultas/TFrmBpSindi/SQL001.zqb"), "");
    root.write(QStringLiteral("Consultas/TFrmBpSindi/notas.txt"), "");
    root.write(QStringLiteral("Consultas/TFrmOtra/SQL009.zqb"), "");
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    q.SetupConsultas();
    // The .txt file and the query of the other screen are left out, and the .zqb suffix is cut
    // off. Empty files are listed too. The order ignores case: by character code "SQL001" would
    // come before "activos".
    QCOMPARE(q.names(), (QStringList{"activos", "SQL001", "SQL002"}));
    QCOMPARE(q.FConsultas(), 3);
}

void TestQbeSavedQueries::saveAndLoad()
{
    TempRoot root;
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    q.SetupConsultas();
    QList<QbeCriteriaRow> rows = grid();
    rows[0].condition = QStringLiteral("A%");
    rows[1].condition = kFormat; // the untouched prompt is saved too
    const QStringList ordering{QStringLiteral("NOM_SIND - ASC"), QStringLiteral("S.NUM_AFIL - DESC")};

    // The number comes from the count plus one, so an empty list gives SQL001 and the next call
    // SQL002.
    QCOMPARE(q.NuevaConsulta(rows, ordering), QStringLiteral("SQL001"));
    QCOMPARE(q.NuevaConsulta(grid(), {}), QStringLiteral("SQL002"));
    QCOMPARE(q.names(), (QStringList{"SQL001", "SQL002"}));
    QCOMPARE(q.FConsultas(), 2);
    // A query with nothing to write still has its file, so it is listed again.
    QbeSavedQueries reread(QbeSavedQueries::FolderFor(kScreen));
    reread.SetupConsultas();
    QCOMPARE(reread.names(), q.names());

    TIniFile ini(root.file(QStringLiteral("Consultas/TFrmBpSindi/SQL001.zqb")));
    // Rows with an empty condition get no key, which is why S.NUM_AFIL is missing from the
    // section.
    QCOMPARE(ini.ReadSection(QStringLiteral("SQL")), (QStringList{"NOM_SIND", "FEC_CONS"}));
    // Ordering entries are stored under their index starting at 0, so key 1 holds the second one.
    QCOMPARE(ini.ReadString(QStringLiteral("ORDER"), QStringLiteral("1")), QStringLiteral("S.NUM_AFIL - DESC"));

    QList<QbeCriteriaRow> loaded = grid();
    // Filled beforehand to show that loading replaces what the grid held; without that, conditions
    // of an earlier query would stay and be mixed with the loaded ones.
    loaded[2].condition = QStringLiteral("stale");
    QCOMPARE(q.VisualizaConsulta(QStringLiteral("SQL001"), loaded, kFormat, QLatin1Char('/')), ordering);
    // The row the file has no key for is emptied.
    QCOMPARE(conditions(loaded), (QStringList{"A%", kFormat, ""}));

    // A query without keys empties every row, date rows included (no prompt).
    loaded = grid();
    loaded[1].condition = kFormat;
    QVERIFY(q.VisualizaConsulta(QStringLiteral("SQL002"), loaded, kFormat, QLatin1Char('/')).isEmpty());
    QCOMPARE(conditions(loaded), (QStringList{"", "", ""}));
}

// Under the usual umask: the query folders and files, empty or written, are
// the user's alone.
void TestQbeSavedQueries::savedQueriesAreOwnerOnly()
{
    TempRoot root;
    // The umask belongs to the whole process, so it is put back right after the last file is made
    // and before any check can leave the test. With 022, default creation modes would give 0755
    // folders and 0644 files, so the expected 0700 and 0600 show that the code narrows them
    // itself.
    const mode_t umaskBefore = ::umask(022);
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    q.SetupConsultas();
    QList<QbeCriteriaRow> rows = grid();
    rows[0].condition = QStringLiteral("A%");
    const QString written = q.NuevaConsulta(rows, {QStringLiteral("NOM_SIND - ASC")});
    const QString empty = q.NuevaConsulta(grid(), {});
    ::umask(umaskBefore);
    // Returns the permission bits without the file type. A failed stat gives -1, which equals no
    // real mode, so a missing file fails the comparison too.
    const auto mode = [&root](const QString &relative) {
        struct stat st {};
        return ::stat(QFile::encodeName(root.path() + QLatin1Char('/') + relative).constData(), &st) == 0
                   ? int(st.st_mode & 07777)
                   : -1;
    };
    // The parent folder is created on the way to the screen's folder and has to be closed to
    // others as well, not just the last level.
    QCOMPARE(mode(QStringLiteral("Consultas")), 0700);
    QCOMPARE(mode(QStringLiteral("Consultas/TFrmBpSindi")), 0700);
    QCOMPARE(mode(QStringLiteral("Consultas/TFrmBpSindi/") + written + QStringLiteral(".zqb")), 0600);
    QCOMPARE(mode(QStringLiteral("Consultas/TFrmBpSindi/") + empty + QStringLiteral(".zqb")), 0600);
}

void TestQbeSavedQueries::newQueryNeverMergesIntoAnExistingFile()
{
    TempRoot root;
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    QList<QbeCriteriaRow> rows = grid();
    rows[2].condition = QStringLiteral("7");
    // Creates SQL001 to SQL003 with the same content, a 7 in the number row, so that a later query
    // written over one of them would show.
    for (int i = 0; i < 3; ++i)
        q.NuevaConsulta(rows, {});
    QVERIFY(q.BorraConsulta(QStringLiteral("SQL002")));
    QCOMPARE(q.names(), (QStringList{"SQL001", "SQL003"}));
    QCOMPARE(q.FConsultas(), 2);

    // The count gives SQL003, which is taken: the next free number is used.
    QList<QbeCriteriaRow> other = grid();
    other[0].condition = QStringLiteral("B%");
    QCOMPARE(q.NuevaConsulta(other, {}), QStringLiteral("SQL004"));
    QCOMPARE(q.FConsultas(), 3);

    QList<QbeCriteriaRow> loaded = grid();
    // SQL003 still holds just its own 7. Loading SQL004 into the same rows afterwards must clear
    // that 7 and leave B% alone, which shows that neither file took keys from the other.
    q.VisualizaConsulta(QStringLiteral("SQL003"), loaded, kFormat, QLatin1Char('/'));
    QCOMPARE(conditions(loaded), (QStringList{"", "", "7"}));
    q.VisualizaConsulta(QStringLiteral("SQL004"), loaded, kFormat, QLatin1Char('/'));
    QCOMPARE(conditions(loaded), (QStringList{"B%", "", ""}));

    QVERIFY(!q.BorraConsulta(QStringLiteral("SQL002"))); // already gone: nothing changes
    QCOMPARE(q.FConsultas(), 3);
}

void TestQbeSavedQueries::loadingRewritesPromptsOfAnotherFormat()
{
    TempRoot root;
    const QString file = QStringLiteral("Consultas/TFrmBpSindi/fechas.zqb");
    // The keys cover a prompt of another format, a complete date, a prompt with the day filled in,
    // the current prompt, and prompt text in a field that the grid lists as text.
    root.write(file, "[SQL]\nFEC_CONS=mm/dd/yyyy\nFEC_AFIL=01/02/2003\nFEC_RESO=15/mm/yyyy\nFEC_SALI=dd/mm/yyyy\n"
                     "NOM_SIND=mm/dd/yyyy\n");
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    q.SetupConsultas();
    // The type given here decides what is rewritten: the same text mm/dd/yyyy changes in the D row
    // FEC_CONS and stays in the S row NOM_SIND. For 15/mm/yyyy the whole value becomes the prompt,
    // so the typed 15 is dropped.
    QList<QbeCriteriaRow> rows{
        {QString(), QStringLiteral("D"), QStringLiteral("FEC_CONS")},
        {QString(), QStringLiteral("D"), QStringLiteral("FEC_AFIL")},
        {QString(), QStringLiteral("D"), QStringLiteral("FEC_RESO")},
        {QString(), QStringLiteral("D"), QStringLiteral("FEC_SALI")},
        {QString(), QStringLiteral("S"), QStringLiteral("NOM_SIND")},
    };
    q.VisualizaConsulta(QStringLiteral("fechas"), rows, kFormat, QLatin1Char('/'));
    // Prompts follow the current format; real dates and text rows are not touched.
    QCOMPARE(conditions(rows), (QStringList{kFormat, "01/02/2003", kFormat, kFormat, "mm/dd/yyyy"}));
    // Reads the file again, because loading has to correct the stored prompts on disk as well as
    // the rows in memory. The date and the text value must come back as they were written.
    TIniFile ini(root.file(file));
    QCOMPARE(ini.ReadString(QStringLiteral("SQL"), QStringLiteral("FEC_CONS")), kFormat);
    QCOMPARE(ini.ReadString(QStringLiteral("SQL"), QStringLiteral("FEC_AFIL")), QStringLiteral("01/02/2003"));
    QCOMPARE(ini.ReadString(QStringLiteral("SQL"), QStringLiteral("NOM_SIND")), QStringLiteral("mm/dd/yyyy"));
}

void TestQbeSavedQueries::handWrittenFileLoads()
{
    TempRoot root;
    // Section and key names are matched without regard to case, and blanks around names and values
    // are trimmed, so "nom_sind =   A%   " fills NOM_SIND with A%. Comments, unknown fields, lines
    // without an equals sign and other sections do not disturb the load.
    root.write(QStringLiteral("Consultas/TFrmBpSindi/manual.zqb"),
               "; written by hand\r\n"
               "  [sql]  \r\n"
               "nom_sind =   A%   \r\n"
               "UNKNOWN_FIELD=1\r\n"
               "line without a sign\r\n"
               "[EXTRA]\r\n"
               "x=y\r\n"
               "[order]\r\n"
               "5 = NOM_SIND - DESC\r\n"
               "0=S.NUM_AFIL - ASC\r\n");
    root.write(QStringLiteral("Consultas/TFrmBpSindi/vacia.zqb"), "");
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    q.SetupConsultas();
    QList<QbeCriteriaRow> rows = grid();
    // The ordering follows the lines of the file and not the key numbers: key 5 is written before
    // key 0, so its entry comes first.
    QCOMPARE(q.VisualizaConsulta(QStringLiteral("manual"), rows, kFormat, QLatin1Char('/')),
             (QStringList{"NOM_SIND - DESC", "S.NUM_AFIL - ASC"}));
    QCOMPARE(conditions(rows), (QStringList{"A%", "", ""}));

    rows = grid();
    QVERIFY(q.VisualizaConsulta(QStringLiteral("vacia"), rows, kFormat, QLatin1Char('/')).isEmpty());
    QCOMPARE(conditions(rows), (QStringList{"", "", ""}));
}

void TestQbeSavedQueries::previousAndNext_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("focused");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("target");
    // The columns are list size, focused index, step and expected index. A target of -1 means
    // there is nowhere to go: with 3 queries, moving 1 on from index 2 gives 3, which is past the
    // end, and moving -1 from index 0 is before the start.
    QTest::newRow("next") << 3 << 0 << 1 << 1;
    QTest::newRow("previous") << 3 << 2 << -1 << 1;
    QTest::newRow("next on the last") << 3 << 2 << 1 << -1;
    QTest::newRow("previous on the first") << 3 << 0 << -1 << -1;
    // With nothing focused the step is ignored, so even "previous" lands on index 0, provided the
    // list has an entry.
    QTest::newRow("none focused goes to the first") << 3 << -1 << -1 << 0;
    QTest::newRow("none focused, empty list") << 0 << -1 << 1 << -1;
}

void TestQbeSavedQueries::previousAndNext()
{
    QFETCH(int, count);
    QFETCH(int, focused);
    QFETCH(int, step);
    QFETCH(int, target);
    TempRoot root;
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    // NuevaConsulta updates the list without a call to SetupConsultas, so Destino sees exactly
    // this many queries.
    for (int i = 0; i < count; ++i)
        q.NuevaConsulta(grid(), {});
    QCOMPARE(q.Destino(focused, step), target);
}

void TestQbeSavedQueries::renameAndDelete()
{
    TempRoot root;
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    QList<QbeCriteriaRow> rows = grid();
    rows[0].condition = QStringLiteral("A%");
    q.NuevaConsulta(rows, {});
    q.NuevaConsulta(grid(), {});

    // Blanks around the new name are trimmed while the one inside is kept, so the file becomes
    // "Sindicatos A.zqb".
    q.Renombrar(QStringLiteral("SQL001"), QStringLiteral("  Sindicatos A  "));
    QCOMPARE(q.names(), (QStringList{"Sindicatos A", "SQL002"}));
    QVERIFY(QFile::exists(root.path() + QStringLiteral("/Consultas/TFrmBpSindi/Sindicatos A.zqb")));
    QVERIFY(!QFile::exists(root.path() + QStringLiteral("/Consultas/TFrmBpSindi/SQL001.zqb")));
    // The renamed file must still carry its conditions: a rename that made an empty file under the
    // new name would pass the checks on names and files above.
    QList<QbeCriteriaRow> loaded = grid();
    q.VisualizaConsulta(QStringLiteral("Sindicatos A"), loaded, kFormat, QLatin1Char('/'));
    QCOMPARE(loaded[0].condition, QStringLiteral("A%"));

    // A name that is taken is refused and nothing changes.
    QVERIFY_THROWS_EXCEPTION(Exception, q.Renombrar(QStringLiteral("SQL002"), QStringLiteral("Sindicatos A")));
    QCOMPARE(q.names(), (QStringList{"Sindicatos A", "SQL002"}));

    QVERIFY(q.BorraConsulta(QStringLiteral("Sindicatos A")));
    QCOMPARE(q.names(), QStringList{"SQL002"});
    QCOMPARE(q.FConsultas(), 1);
}

void TestQbeSavedQueries::renameRefused_data()
{
    QTest::addColumn<QString>("name");
    // Trimming leaves nothing of this name, and a query needs one.
    QTest::newRow("empty") << "   ";
    QTest::newRow("parent folder") << "..";
    // From Consultas/TFrmBpSindi the two steps up reach the root, so this name would move the
    // query file out of its screen's folder into Version.
    QTest::newRow("path") << "../../Version/Textos";
    // A backslash is refused as well, although it does not separate folders on every platform.
    QTest::newRow("backslash path") << "..\\otra";
    QTest::newRow("absolute") << "/tmp/x";
}

void TestQbeSavedQueries::renameRefused()
{
    QFETCH(QString, name);
    TempRoot root;
    QbeSavedQueries q(QbeSavedQueries::FolderFor(kScreen));
    q.NuevaConsulta(grid(), {});
    QVERIFY_THROWS_EXCEPTION(Exception, q.Renombrar(QStringLiteral("SQL001"), name));
    // A refusal must leave both sides as they were: the file is still on disk and the list in
    // memory still names it.
    QVERIFY(QFile::exists(q.fileOf(QStringLiteral("SQL001"))));
    QCOMPARE(q.names(), QStringList{"SQL001"});
}

QTEST_GUILESS_MAIN(TestQbeSavedQueries)
#include "tst_QbeSavedQueries.moc"
