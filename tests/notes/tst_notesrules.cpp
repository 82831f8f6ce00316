// The rules of the notes that turn values into other values or texts: the
// record's value as text, captions, the alert columns, the checks before a
// note is saved, the note numbers, the statements' parameters, the mail's
// settings, body and messages.
#include "TempRoot.h"

#include "data/DB.h"
#include "notes/AlertMailText.h"
#include "notes/AlertRule.h"
#include "notes/NotesSql.h"
#include "notes/NotesText.h"
#include "platform/Exceptions.h"
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <QtTest>

#include <cmath>

// Exercises the value and text conversions behind the notes without opening a database connection.
// The table-driven tests come in pairs: a function ending in _data fills rows of input and
// expected output, and the function of the same name fetches each row and compares. The format
// settings are shared by the whole process: initTestCase fixes them before the first test, and a
// test that changes them must put them back. The statement tests chain the helpers as a caller
// would: parse the names, assign the values, then render the text. Declaring Variant as a metatype
// lets it serve as a table column.
Q_DECLARE_METATYPE(Variant)

namespace {
// Writes null as a visible mark, so that a null column and an empty text cannot pass for each
// other in a comparison.
QString v(const Variant &x) { return x.isNull() ? QStringLiteral("<null>") : x.toString(); }
// Decodes UTF-8 explicitly, which keeps the accented literals intact, and makes a Variant that
// holds text even when it looks like a number: s("3") is the text 3, not the integer.
Variant s(const char *t) { return Variant(QString::fromUtf8(t)); }
} // namespace

// Qt Test runs the private slots in declaration order and calls a _data slot only to feed its
// partner, so both names of a pair must stay in step.
class TestNotesRules : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this once before the other slots. Without it, expected texts such as "1234,5"
    // and "30/06/2025" would depend on the settings of the machine that runs the tests.
    void initTestCase()
    {
        // This is a copy: the changes below take effect only when SetFormatSettings hands it back.
        TFormatSettings fs = FormatSettings();
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.DateSeparator = QLatin1Char('/');
        fs.DecimalSeparator = QLatin1Char(',');
        SetFormatSettings(fs);
    }

    void recordValueAsText_data()
    {
        QTest::addColumn<Variant>("value");
        // The field type travels as an int and is cast back at the call, which spares a metatype
        // declaration for the enum.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << Variant(42) << int(TFieldType::ftInteger) << "42";
        QTest::newRow("small integer") << Variant(qint16(-7)) << int(TFieldType::ftSmallint) << "-7";
        // Only the decimal separator comes from the settings; no thousands separator is added, so
        // 1234.5 gives "1234,5" and not "1.234,5".
        QTest::newRow("float in the locale's format") << Variant(1234.5) << int(TFieldType::ftFloat) << "1234,5";
        // Eight significant digits must survive: a six-digit general format would turn this value
        // into 8.01235e+07.
        QTest::newRow("whole float") << Variant(80123456.0) << int(TFieldType::ftFloat) << "80123456";
        // A time of exactly midnight is left out of the text, so a pure date reads as a date.
        QTest::newRow("date at midnight") << Variant(QDateTime(QDate(2025, 6, 30), QTime(0, 0)))
                                          << int(TFieldType::ftDateTime) << "30/06/2025";
        // Surrounding blanks, wildcards and the quote come through untouched; quoting for SQL
        // belongs to NotesSql::Literal, not to this conversion.
        QTest::newRow("string unchanged") << s(" 10%_o'x ") << int(TFieldType::ftString) << " 10%_o'x ";
        // The field type decides here, not the value: the memo holds "texto" and still yields an
        // empty text.
        QTest::newRow("memo gives nothing") << s("texto") << int(TFieldType::ftMemo) << "";
        QTest::newRow("blob gives nothing") << Variant(QByteArray("x")) << int(TFieldType::ftBlob) << "";
        QTest::newRow("null") << Variant() << int(TFieldType::ftInteger) << "";
    }
    void recordValueAsText()
    {
        QFETCH(Variant, value);
        QFETCH(int, type);
        QFETCH(QString, text);
        QCOMPARE(NotesText::ValorComoTexto(value, TFieldType(type)), text);
    }

    void caption_data()
    {
        QTest::addColumn<int>("operacion");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("caption");
        using O = NotesText::TOperacion;
        // An empty field name selects the screen caption. With a field, its label and the record's
        // value are appended with hyphens: "Sindicatos" becomes "Sindicatos-Código-7".
        QTest::newRow("screen notes") << int(O::GenerarNotas) << "" << "Sindicatos";
        QTest::newRow("record notes") << int(O::GenerarNotas) << "RMT_SIND" << "Sindicatos-Código-7";
        // A single note is titled with the form's name instead of the screen's title; the suffix
        // for a record follows the same pattern.
        QTest::newRow("one note, screen") << int(O::NotaUnica) << "" << "FrmBpSindi";
        QTest::newRow("one note, record") << int(O::NotaUnica) << "RMT_SIND" << "FrmBpSindi-Código-7";
        // A note opened by key has a fixed caption, even though this row passes a field name.
        QTest::newRow("note by key") << int(O::VerNota) << "RMT_SIND" << "Nota";
    }
    void caption()
    {
        QFETCH(int, operacion);
        QFETCH(QString, campo);
        QFETCH(QString, caption);
        // Label and value are passed for every row, so the rows with an empty field also show that
        // both are ignored in that case.
        QCOMPARE(NotesText::Titulo(NotesText::TOperacion(operacion), QStringLiteral("Sindicatos"),
                                   QStringLiteral("FrmBpSindi"), campo, QStringLiteral("Código"), QStringLiteral("7")),
                 caption);
    }

    // The limit cuts but does not pad: 300 characters come back as 50, while "12" comes back as it
    // is.
    void subjectOfARecordNoteTakesFiftyCharacters()
    {
        const QString largo(300, QLatin1Char('x'));
        QCOMPARE(NotesText::TemaInicial(largo).size(), 50);
        QCOMPARE(NotesText::TemaInicial(QStringLiteral("12")), QStringLiteral("12"));
    }

    // The alert columns after ALE_NOTA changes: cum, fec, pri, cor, mos.
    void alertRule_data()
    {
        QTest::addColumn<QString>("ale");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        // Clearing the alert sets date and priority to null, not to an empty text, and turns the
        // three flags to "N".
        QTest::newRow("cleared") << "N" << QStringList{"S", "2025-06-30", "0", "S", "S"}
                                 << QStringList{"N", "<null>", "<null>", "N", "N"};
        // Ticking starts the alert afresh but for its date: the earlier priority "0" is
        // overwritten with "1", the cum and cor flags fall back to "N", and mos becomes "S".
        QTest::newRow("ticked keeps the date") << "S" << QStringList{"S", "2025-06-30", "0", "S", "N"}
                                               << QStringList{"N", "2025-06-30", "1", "N", "S"};
        // "X" takes the same path as "S". The date stays null because the rule invents none;
        // MotivoParaNoGuardar then holds back an alert until it has one.
        QTest::newRow("any other value starts an alert") << "X" << QStringList{"<null>", "<null>", "<null>", "<null>", "<null>"}
                                                         << QStringList{"N", "<null>", "1", "N", "S"};
    }
    void alertRule()
    {
        QFETCH(QString, ale);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        // The inverse of v(): the mark "<null>" in the table becomes a null Variant again, and
        // other texts go in as they are.
        auto in = [](const QString &t) { return t == QLatin1String("<null>") ? Variant() : Variant(t); };
        const AlertRule::TAlertColumns r = AlertRule::AlCambiarAlerta(
            ale, {in(before[0]), in(before[1]), in(before[2]), in(before[3]), in(before[4])});
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the commas of the list would otherwise split the macro's arguments.
        QCOMPARE((QStringList{v(r.cumAler), v(r.fecAler), v(r.priAler), v(r.corAler), v(r.mosNota)}), after);
    }

    // Only one message comes back, the first that applies in the order date, priority, subject. An
    // empty message means that the note may be saved.
    void checksBeforePost_data()
    {
        QTest::addColumn<Variant>("ale");
        QTest::addColumn<Variant>("fecha");
        QTest::addColumn<Variant>("prioridad");
        QTest::addColumn<Variant>("tema");
        QTest::addColumn<QString>("message");
        const Variant hoy(QDateTime(QDate(2025, 1, 2), QTime(0, 0)));
        const QString sinFecha = QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!");
        const QString sinPrioridad = QStringLiteral("No Existe Prioridad de Alerta!!");
        const QString sinTema = QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!");
        // All three values are missing here, yet only the date is reported; the next two rows fill
        // in one more requirement at a time to reach the later messages.
        QTest::newRow("alert without anything: the date first") << s("S") << Variant() << Variant() << Variant() << sinFecha;
        QTest::newRow("alert with a date: the priority") << s("S") << hoy << Variant() << Variant() << sinPrioridad;
        // A subject made of blanks counts as missing, just like a null one.
        QTest::newRow("alert complete, no subject") << s("S") << hoy << s("1") << s("  ") << sinTema;
        // With "N" the date and the priority are not looked at, so their nulls do no harm; the
        // subject is still required, as the next row shows.
        QTest::newRow("plain note ignores the alert columns") << s("N") << Variant() << Variant() << s("Tema") << "";
        QTest::newRow("plain note without subject") << s("N") << Variant() << Variant() << Variant() << sinTema;
        // Priority "0" is a real value (the mail calls it "Alta") and must not be taken for a
        // missing one.
        QTest::newRow("alert complete") << s("S") << hoy << s("0") << s("Tema") << "";
    }
    void checksBeforePost()
    {
        QFETCH(Variant, ale);
        QFETCH(Variant, fecha);
        QFETCH(Variant, prioridad);
        QFETCH(Variant, tema);
        QFETCH(QString, message);
        QCOMPARE(AlertRule::MotivoParaNoGuardar({ale, fecha, prioridad, tema}), message);
    }

    // A null last number starts the count at 1; otherwise the result is one more than the number
    // given, so 7 leads to 8.
    void nextNumber()
    {
        QCOMPARE(NotesSql::SiguienteNumeroDespuesDe(Variant()), 1);
        QCOMPARE(NotesSql::SiguienteNumeroDespuesDe(Variant(7)), 8);
    }

    // The statements carry every value as a parameter: a value with "%" and a
    // quote changes the parameters only, never the text.
    void statementsBindTheScope_data()
    {
        QTest::addColumn<bool>("porRegistro");
        QTest::addColumn<QStringList>("names");
        // Names are listed once each, in order of first appearance. The record list filters on
        // each of them twice, as listStatementsWithValues shows, and still reports four.
        QTest::newRow("record") << true << QStringList{"P_FOR_NOTA", "P_USU_NOTA", "P_CAM_NOTA", "P_CON_CAMP"};
        QTest::newRow("screen") << false << QStringList{"P_FOR_NOTA", "P_USU_NOTA"};
    }
    void statementsBindTheScope()
    {
        QFETCH(bool, porRegistro);
        QFETCH(QStringList, names);
        // The value is filled in for both rows, so the screen row also shows that AsignarAlcance
        // copes with a scope value for which the statement has no parameter.
        const NotesSql::TNotesScope scope{QStringLiteral("Frm'X"), QStringLiteral("AD%"),
                                          porRegistro ? QStringLiteral("RMT_SIND") : QString(),
                                          QStringLiteral("1' OR '1'='1%")};
        for (const QString &sql : {NotesSql::ListaNotas(porRegistro), NotesSql::ContarNotas(porRegistro)}) {
            // This exact comparison guards both directions: a name added to a statement or dropped
            // from it fails here before a value is assigned.
            QCOMPARE(TParams::ParseNames(sql), names);
            TParams params;
            params.ParseCommandText(sql);
            NotesSql::AsignarAlcance(params, scope);
            QCOMPARE(params.ParamByName(QStringLiteral("P_FOR_NOTA")).AsString(), scope.forma);
            QCOMPARE(params.ParamByName(QStringLiteral("P_USU_NOTA")).AsString(), scope.usuario);
            // In a screen's statement the record filter is the fixed condition CAM_NOTA IS NULL,
            // so there is no P_CON_CAMP to look up.
            if (porRegistro)
                QCOMPARE(params.ParamByName(QStringLiteral("P_CON_CAMP")).AsString(), scope.valor);
            else
                QVERIFY(sql.contains(QStringLiteral("CAM_NOTA IS NULL")));
        }
    }

    // Printing hands the library the statement with its values written in.
    void literals_data()
    {
        QTest::addColumn<Variant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("literal");
        const int texto = int(TFieldType::ftString), entero = int(TFieldType::ftInteger),
                  real = int(TFieldType::ftFloat), fecha = int(TFieldType::ftDateTime);
        QTest::newRow("integer inline") << Variant(7) << entero << "7";
        // The parentheses keep the sign away from a minus in front of it: 1- followed by -7 would
        // read as 1--7, and "--" starts an SQL comment.
        QTest::newRow("negative integer in parentheses") << Variant(-7) << entero << "(-7)";
        // This is 2^53 + 1, the first positive integer that a double cannot hold; a detour through
        // floating point would end in 992 instead of 993.
        QTest::newRow("large integer") << Variant(qint64(9007199254740993LL)) << int(TFieldType::ftLargeint)
                                       << "9007199254740993";
        // Unlike ValorComoTexto, which writes "1234,5" for the screen, a literal ignores the
        // workstation's decimal comma: in SQL the comma would separate two values.
        QTest::newRow("float with a full stop, not the decimal comma") << Variant(1234.5) << real << "1234.5";
        // Sixteen digits are enough here for the text to read back as the same double; fewer would
        // change the value.
        QTest::newRow("float: the digits that give it back") << Variant(1.0 / 3) << real << "0.3333333333333333";
        QTest::newRow("negative float") << Variant(-2.25) << real << "(-2.25)";
        // A text parameter quotes even a number. Together with the integer parameter that receives
        // the text 3 further down, this shows that quotes appear as soon as either the type or the
        // value is text.
        QTest::newRow("number of a text parameter is text") << Variant(12) << texto << "'12'";
        QTest::newRow("text quoted") << s("FrmBpSindi") << texto << "'FrmBpSindi'";
        QTest::newRow("quotes doubled") << s("O'Brien") << texto << "'O''Brien'";
        // Each inner quote is doubled, so the literal ends only at the last quote and the OR
        // remains part of the text.
        QTest::newRow("an injection stays inside the literal") << s("x' OR '1'='1") << texto << "'x'' OR ''1''=''1'";
        // Wildcards are not escaped: a value compared with LIKE keeps its pattern meaning after
        // rendering, just as it does when bound.
        QTest::newRow("wildcards and colons as they are") << s("10%_:P_X") << texto << "'10%_:P_X'";
        QTest::newRow("empty text") << s("") << texto << "''";
        QTest::newRow("text in an integer parameter stays text") << s("3") << entero << "'3'";
        QTest::newRow("date at midnight") << Variant(QDateTime(QDate(2025, 6, 30), QTime(0, 0))) << fecha
                                          << "'2025-06-30'";
        // The time is written to whole seconds; the 120 milliseconds are dropped.
        QTest::newRow("date with its time of day") << Variant(QDateTime(QDate(2025, 6, 30), QTime(8, 5, 9, 120)))
                                                   << fecha << "'2025-06-30 08:05:09'";
        QTest::newRow("boolean") << Variant(true) << int(TFieldType::ftBoolean) << "TRUE";
        QTest::newRow("null") << Variant() << texto << "NULL";
        // An invalid QDateTime is not a null Variant by itself, but it has no date to write, so it
        // renders as NULL too.
        QTest::newRow("invalid date-time") << Variant(QDateTime()) << fecha << "NULL";
    }
    void literals()
    {
        QFETCH(Variant, value);
        QFETCH(int, type);
        QFETCH(QString, literal);
        QCOMPARE(NotesSql::Literal(value, TFieldType(type), QStringLiteral("yyyy-mm-dd")), literal);
    }

    void literalsTakeTheServersDateFormat()
    {
        // The workstation's separators (here "/" and ",") do not leak into
        // the server's format.
        TFormatSettings fs = FormatSettings();
        // Were these full stops used, the first literal below would come out as '2025.01.02
        // 13.04.00'.
        fs.DateSeparator = QLatin1Char('.');
        fs.TimeSeparator = QLatin1Char('.');
        SetFormatSettings(fs);
        // The time has no seconds, but the literal still writes them: 13:04 becomes 13:04:00.
        const Variant t(QDateTime(QDate(2025, 1, 2), QTime(13, 4)));
        QCOMPARE(NotesSql::Literal(t, TFieldType::ftDateTime, QStringLiteral("yyyy/mm/dd")),
                 QStringLiteral("'2025/01/02 13:04:00'"));
        QCOMPARE(NotesSql::Literal(t, TFieldType::ftDateTime, QStringLiteral("dd-mm-yyyy")),
                 QStringLiteral("'02-01-2025 13:04:00'"));
        // Put the separators back, because the settings outlive this test: mailBody, which runs
        // later, expects 30/06/2025 with slashes.
        fs.DateSeparator = QLatin1Char('/');
        fs.TimeSeparator = QLatin1Char(':');
        SetFormatSettings(fs);
    }

    // Binary data and NaN raise EConvertError, so the caller gets an error in place of a statement
    // that carries a wrong value.
    void valuesWithoutALiteralAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(EConvertError, NotesSql::Literal(Variant(QByteArray("ab")), TFieldType::ftBlob,
                                                                  QStringLiteral("yyyy-mm-dd")));
        QVERIFY_THROWS_EXCEPTION(EConvertError, NotesSql::Literal(Variant(std::nan("")), TFieldType::ftFloat,
                                                                  QStringLiteral("yyyy-mm-dd")));
    }

    void statementWithValues_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rendered");
        // The quote in Frm'X is doubled, while the % in AD% stays a wildcard for LIKE.
        QTest::newRow("one note of the user")
            << NotesSql::NotaUnica()
            << " SELECT * FROM GN_NOTAS  WHERE  FOR_NOTA like 'Frm''X' AND  USU_NOTA like 'AD%' AND  RMT_NOTA = 12 ";
        // This statement names its parameters without the P_ prefix, which is why the test looks
        // up both spellings when it assigns values.
        QTest::newRow("one note by key")
            << NotesSql::NotaPorClave() << " SELECT * FROM GN_NOTAS  WHERE FOR_NOTA = 'Frm''X'  AND RMT_NOTA = 12";
        QTest::newRow("a name used twice, case ignored")
            << "x = :p_rmt_nota OR y = :P_RMT_NOTA" << "x = 12 OR y = 12";
        // The test assigns nothing to P_OTRO; the unset parameter is rendered as NULL and its name
        // does not stay in the text.
        QTest::newRow("a name without a value is null") << "x = :P_OTRO" << "x = NULL";
        // Four places hide a name from replacement: a quoted text, a quoted identifier, a line
        // comment up to its line break and a block comment. Only the last :RMT_NOTA is a parameter
        // and becomes 12.
        QTest::newRow("quoted text, quoted names and comments unchanged")
            << "x = ':P_RMT_NOTA' AND \":P_RMT_NOTA\" = 1 -- :P_RMT_NOTA\nAND /* :FOR_NOTA */ z = :RMT_NOTA"
            << "x = ':P_RMT_NOTA' AND \":P_RMT_NOTA\" = 1 -- :P_RMT_NOTA\nAND /* :FOR_NOTA */ z = 12";
        QTest::newRow("a doubled quote stays inside its text")
            << "x = 'it''s :P_RMT_NOTA' AND y = :P_RMT_NOTA" << "x = 'it''s :P_RMT_NOTA' AND y = 12";
        // The double colon of a PostgreSQL cast is not the start of a name, and neither is the
        // lone colon inside quotes.
        QTest::newRow("casts stay casts") << "x::text = :P_USU_NOTA || ':'" << "x::text = 'AD%' || ':'";
        // Without the parentheses the result would be 1--3, where everything after the 1 is a
        // comment.
        QTest::newRow("a negative value cannot start a comment") << "x = 1-:P_NEG" << "x = 1-(-3)";
        // A space is inserted only where the literal would touch a word: LIMIT:P_RMT_NOTA becomes
        // LIMIT 12 and not LIMIT12, while the parentheses around the first one need none.
        QTest::newRow("a literal does not run into a word") << "x IN(:P_RMT_NOTA)ORDER BY 1 LIMIT:P_RMT_NOTA"
                                                            << "x IN(12)ORDER BY 1 LIMIT 12";
        QTest::newRow("no parameters") << NotesSql::Usuarios() << NotesSql::Usuarios();
    }
    void statementWithValues()
    {
        QFETCH(QString, sql);
        QFETCH(QString, rendered);
        TParams params;
        // Parsing creates the parameters that the statement names. FindParam returns null for the
        // others, so one block of assignments serves every row.
        params.ParseCommandText(sql);
        for (const char *n : {"P_FOR_NOTA", "FOR_NOTA"})
            if (TParam *p = params.FindParam(QLatin1String(n)))
                p->SetAsString(QStringLiteral("Frm'X"));
        if (TParam *p = params.FindParam(QStringLiteral("P_USU_NOTA")))
            p->SetAsString(QStringLiteral("AD%"));
        for (const char *n : {"P_RMT_NOTA", "RMT_NOTA"})
            if (TParam *p = params.FindParam(QLatin1String(n)))
                p->SetAsInteger(12);
        if (TParam *p = params.FindParam(QStringLiteral("P_NEG")))
            p->SetAsInteger(-3);
        const QString out = NotesSql::ConValores(sql, params.ToList(), QStringLiteral("yyyy-mm-dd"));
        QCOMPARE(out, rendered);
        // What the library sees names no parameter left to bind.
        if (!sql.contains(QLatin1String("--")))
            QCOMPARE(TParams::ParseNames(out), QStringList());
    }

    // Every list statement, with a value of each kind the scope holds.
    void listStatementsWithValues()
    {
        const NotesSql::TNotesScope scope{QStringLiteral("FrmBpSindi"), QStringLiteral("ADMIN"),
                                          QStringLiteral("NOM_SIND"), QStringLiteral("O'Brien")};
        TParams params;
        const QString sql = NotesSql::ListaNotas(true);
        params.ParseCommandText(sql);
        NotesSql::AsignarAlcance(params, scope);
        const QString out = NotesSql::ConValores(sql, params.ToList(), QStringLiteral("yyyy-mm-dd"));
        // Both occurrences must be rendered: a replacement that stopped at the first would leave
        // the second condition with an unbound name.
        QCOMPARE(out.count(QStringLiteral("CON_CAMP LIKE 'O''Brien'")), 2);
        QCOMPARE(out.count(QStringLiteral("FOR_NOTA LIKE 'FrmBpSindi'")), 2);
        QCOMPARE(out.count(QStringLiteral("CAM_NOTA LIKE 'NOM_SIND'")), 2);
        QVERIFY(out.contains(QStringLiteral("USU_NOTA LIKE 'ADMIN'")));
        // This condition is fixed text of the statement, as P_CON_CAMP and the three other names
        // are its only parameters; rendering must leave it alone.
        QVERIFY(out.contains(QStringLiteral("TIP_ALER LIKE 'G'")));
    }

    void mailSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");   // host|port|ssl|exchange|tls|ca
        // An empty byte array means that no file is written at all; reading then yields port 0,
        // empty texts and every switch off.
        QTest::newRow("no file") << QByteArray() << "|0|N|N|N|";
        // Covers the tolerated spellings: a section name in lower case, blanks around the equals
        // sign and after the host, and a small "s" as yes.
        QTest::newRow("every key") << QByteArray("[correo]\nSERVIDOR = smtp.x.example \nPORT=465\nUSEASSL=S\n"
                                                 "USEAEXCHANGE=s\nUSETLS=N\nCAFILE=/etc/ca.pem\n")
                                   << "smtp.x.example|465|S|S|N|/etc/ca.pem";
        // Only the single letter counts as yes, so "Si" is no. A port that is not a number becomes
        // 0 and raises no error.
        QTest::newRow("other values are no") << QByteArray("[CORREO]\nSERVIDOR=h\nPORT=x\nUSEASSL=Si\nUSETLS=S\n")
                                             << "h|0|N|N|S|";
    }
    void mailSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        TempRoot root;
        if (!ini.isEmpty())
            root.write(QStringLiteral("Version/Textos.ini"), ini);
        const AlertMailText::TMailSettings m =
            AlertMailText::LeerSettings(TIniFile(root.file(QStringLiteral("Version/Textos.ini"))));
        auto sn = [](bool b) { return b ? QStringLiteral("S") : QStringLiteral("N"); };
        // Flattens the settings into one text in the order of the column's comment, so a failing
        // row shows all six values at once.
        QCOMPARE(QStringList({m.servidor, QString::number(m.port), sn(m.ssl), sn(m.sinAutenticar), sn(m.tls), m.caFile})
                     .join(QLatin1Char('|')),
                 expected);
    }

    void mailBody_data()
    {
        QTest::addColumn<bool>("completa");
        QTest::addColumn<QStringList>("lines");
        // The second numbered line is unset and leaves no gap text, but the third keeps its own
        // number: "1: uno" is followed by "3: tres".
        QTest::newRow("everything") << true
                                    << QStringList{"", "Fecha: 30/06/2025", "Prioridad: Alta", "", "1: uno", "3: tres",
                                                   "Texto: ", "línea a", "línea b", "", "Archivo: acta.pdf",
                                                   "Acta de la asamblea", "Archivo: perdido.txt", "Sin copia",
                                                   "(No se adjuntó: el archivo \"/no/existe/perdido.txt\" no existe "
                                                   "o no se puede leer.)"};
        // The three blank separators remain even when the date, the priority, the numbered lines
        // and the text between them are absent.
        QTest::newRow("nothing but the files") << false
                                               << QStringList{"", "", "", "Archivo: acta.pdf", "Acta de la asamblea",
                                                              "Archivo: perdido.txt", "Sin copia",
                                                              "(No se adjuntó: el archivo \"/no/existe/perdido.txt\" no "
                                                              "existe o no se puede leer.)"};
    }
    void mailBody()
    {
        QFETCH(bool, completa);
        QFETCH(QStringList, lines);
        AlertMailText::TNotaCorreo n;
        // The subject is set but appears in neither expected list: it is not part of the body.
        n.tema = QStringLiteral("Tema");
        if (completa) {
            n.fecAler = Variant(QDateTime(QDate(2025, 6, 30), QTime(0, 0)));
            n.prioridad = AlertMailText::TextoPrioridad(QStringLiteral("0"));
            n.lineas[0] = s("uno");
            n.lineas[2] = s("tres");
            // The text is split at its CRLF, so the body receives two lines without a stray
            // carriage return.
            n.texto = s("línea a\r\nlínea b");
        }
        // The flag marks whether the file could be attached. With false, a closing line explains
        // the absence and quotes the full path, whereas the "Archivo:" line shows the bare file
        // name in both cases.
        const QList<AlertMailText::TArchivoCorreo> archivos{
            {QStringLiteral("/srv/docs/acta.pdf"), QStringLiteral("Acta de la asamblea"), true},
            {QStringLiteral("/no/existe/perdido.txt"), QStringLiteral("Sin copia"), false}};
        QCOMPARE(AlertMailText::Cuerpo(n, archivos), lines);
    }

    // A code outside 0 to 2, like a missing one, gives an empty text and not an error.
    void priorityTexts()
    {
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("0")), QStringLiteral("Alta"));
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("1")), QStringLiteral("Media"));
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("2")), QStringLiteral("Baja"));
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("3")), QString());
        QCOMPARE(AlertMailText::TextoPrioridad(QString()), QString());
    }

    // Comma and semicolon both separate, blanks are trimmed, and the semicolon at the end adds no
    // empty address.
    void addressLists()
    {
        QCOMPARE(AlertMailText::Direcciones(QStringLiteral(" a@x.example, b@y.example;c@z.example ;")),
                 QStringList({"a@x.example", "b@y.example", "c@z.example"}));
        QVERIFY(AlertMailText::Direcciones(QStringLiteral("  ")).isEmpty());
    }

    void failureMessages()
    {
        QCOMPARE(AlertMailText::MensajeSinConexion(QStringLiteral("smtp.x"), QStringLiteral("rechazado")),
                 QStringLiteral("Imposible conectar con el servidor \"smtp.x\"\nrechazado"));
        // The error's class name goes in front of its text on the second line; the blank before
        // the line break belongs to the expected message.
        QCOMPARE(AlertMailText::MensajeErrorEnvio(QStringLiteral("ESmtpError"), QStringLiteral("falló")),
                 QStringLiteral("Error enviando correo electrónico. \nESmtpError: falló"));
    }

    // Plain ASCII passes unchanged; any other text becomes one encoded word, the Base64 of its
    // UTF-8 bytes between "=?UTF-8?B?" and "?=".
    void headersOutsideAsciiAreEncoded()
    {
        QCOMPARE(AlertMailText::EncabezadoCodificado(QStringLiteral("Renovación")),
                 QByteArray("=?UTF-8?B?") + QStringLiteral("Renovación").toUtf8().toBase64() + "?=");
        QCOMPARE(AlertMailText::EncabezadoCodificado(QStringLiteral("Plain")), QByteArray("Plain"));
        // A line break cannot start a header of its own.
        QVERIFY(!AlertMailText::EncabezadoCodificado(QStringLiteral("a\r\nBcc: x@y")).contains('\n'));
    }
};

// The conversions need no windows, so the tests run under a core application and do not require a
// display.
QTEST_GUILESS_MAIN(TestNotesRules)
#include "tst_notesrules.moc"
