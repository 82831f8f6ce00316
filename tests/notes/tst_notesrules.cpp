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
#include "platform/IniFiles.h"
#include "platform/SysUtils.h"

#include <QtTest>

Q_DECLARE_METATYPE(Variant)

namespace {
QString v(const Variant &x) { return x.isNull() ? QStringLiteral("<null>") : x.toString(); }
Variant s(const char *t) { return Variant(QString::fromUtf8(t)); }
} // namespace

class TestNotesRules : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        TFormatSettings fs = FormatSettings();
        fs.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
        fs.DateSeparator = QLatin1Char('/');
        fs.DecimalSeparator = QLatin1Char(',');
        SetFormatSettings(fs);
    }

    void recordValueAsText_data()
    {
        QTest::addColumn<Variant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        QTest::newRow("integer") << Variant(42) << int(TFieldType::ftInteger) << "42";
        QTest::newRow("small integer") << Variant(qint16(-7)) << int(TFieldType::ftSmallint) << "-7";
        QTest::newRow("float in the locale's format") << Variant(1234.5) << int(TFieldType::ftFloat) << "1234,5";
        QTest::newRow("whole float") << Variant(80123456.0) << int(TFieldType::ftFloat) << "80123456";
        QTest::newRow("date at midnight") << Variant(QDateTime(QDate(2025, 6, 30), QTime(0, 0)))
                                          << int(TFieldType::ftDateTime) << "30/06/2025";
        QTest::newRow("string unchanged") << s(" 10%_o'x ") << int(TFieldType::ftString) << " 10%_o'x ";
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
        QTest::newRow("screen notes") << int(O::GenerarNotas) << "" << "Sindicatos";
        QTest::newRow("record notes") << int(O::GenerarNotas) << "RMT_SIND" << "Sindicatos-Código-7";
        QTest::newRow("one note, screen") << int(O::NotaUnica) << "" << "FrmBpSindi";
        QTest::newRow("one note, record") << int(O::NotaUnica) << "RMT_SIND" << "FrmBpSindi-Código-7";
        QTest::newRow("note by key") << int(O::VerNota) << "RMT_SIND" << "Nota";
    }
    void caption()
    {
        QFETCH(int, operacion);
        QFETCH(QString, campo);
        QFETCH(QString, caption);
        QCOMPARE(NotesText::Titulo(NotesText::TOperacion(operacion), QStringLiteral("Sindicatos"),
                                   QStringLiteral("FrmBpSindi"), campo, QStringLiteral("Código"), QStringLiteral("7")),
                 caption);
    }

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
        QTest::newRow("cleared") << "N" << QStringList{"S", "2025-06-30", "0", "S", "S"}
                                 << QStringList{"N", "<null>", "<null>", "N", "N"};
        QTest::newRow("ticked keeps the date") << "S" << QStringList{"S", "2025-06-30", "0", "S", "N"}
                                               << QStringList{"N", "2025-06-30", "1", "N", "S"};
        QTest::newRow("any other value starts an alert") << "X" << QStringList{"<null>", "<null>", "<null>", "<null>", "<null>"}
                                                         << QStringList{"N", "<null>", "1", "N", "S"};
    }
    void alertRule()
    {
        QFETCH(QString, ale);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        auto in = [](const QString &t) { return t == QLatin1String("<null>") ? Variant() : Variant(t); };
        const AlertRule::TAlertColumns r = AlertRule::AlCambiarAlerta(
            ale, {in(before[0]), in(before[1]), in(before[2]), in(before[3]), in(before[4])});
        QCOMPARE((QStringList{v(r.cumAler), v(r.fecAler), v(r.priAler), v(r.corAler), v(r.mosNota)}), after);
    }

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
        QTest::newRow("alert without anything: the date first") << s("S") << Variant() << Variant() << Variant() << sinFecha;
        QTest::newRow("alert with a date: the priority") << s("S") << hoy << Variant() << Variant() << sinPrioridad;
        QTest::newRow("alert complete, no subject") << s("S") << hoy << s("1") << s("  ") << sinTema;
        QTest::newRow("plain note ignores the alert columns") << s("N") << Variant() << Variant() << s("Tema") << "";
        QTest::newRow("plain note without subject") << s("N") << Variant() << Variant() << Variant() << sinTema;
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
        QTest::newRow("record") << true << QStringList{"P_FOR_NOTA", "P_USU_NOTA", "P_CAM_NOTA", "P_CON_CAMP"};
        QTest::newRow("screen") << false << QStringList{"P_FOR_NOTA", "P_USU_NOTA"};
    }
    void statementsBindTheScope()
    {
        QFETCH(bool, porRegistro);
        QFETCH(QStringList, names);
        const NotesSql::TNotesScope scope{QStringLiteral("Frm'X"), QStringLiteral("AD%"),
                                          porRegistro ? QStringLiteral("RMT_SIND") : QString(),
                                          QStringLiteral("1' OR '1'='1%")};
        for (const QString &sql : {NotesSql::ListaNotas(porRegistro), NotesSql::ContarNotas(porRegistro)}) {
            QCOMPARE(TParams::ParseNames(sql), names);
            TParams params;
            params.ParseCommandText(sql);
            NotesSql::AsignarAlcance(params, scope);
            QCOMPARE(params.ParamByName(QStringLiteral("P_FOR_NOTA")).AsString(), scope.forma);
            QCOMPARE(params.ParamByName(QStringLiteral("P_USU_NOTA")).AsString(), scope.usuario);
            if (porRegistro)
                QCOMPARE(params.ParamByName(QStringLiteral("P_CON_CAMP")).AsString(), scope.valor);
            else
                QVERIFY(sql.contains(QStringLiteral("CAM_NOTA IS NULL")));
        }
    }

    void mailSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");   // host|port|ssl|exchange|tls|ca
        QTest::newRow("no file") << QByteArray() << "|0|N|N|N|";
        QTest::newRow("every key") << QByteArray("[correo]\nSERVIDOR = smtp.x.example \nPORT=465\nUSEASSL=S\n"
                                                 "USEAEXCHANGE=s\nUSETLS=N\nCAFILE=/etc/ca.pem\n")
                                   << "smtp.x.example|465|S|S|N|/etc/ca.pem";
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
        QCOMPARE(QStringList({m.servidor, QString::number(m.port), sn(m.ssl), sn(m.sinAutenticar), sn(m.tls), m.caFile})
                     .join(QLatin1Char('|')),
                 expected);
    }

    void mailBody_data()
    {
        QTest::addColumn<bool>("completa");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("everything") << true
                                    << QStringList{"", "Fecha: 30/06/2025", "Prioridad: Alta", "", "1: uno", "3: tres",
                                                   "Texto: ", "línea a", "línea b", "", "Archivo: acta.pdf",
                                                   "Acta de la asamblea", "Archivo: perdido.txt", "Sin copia",
                                                   "(No se adjuntó: el archivo \"/no/existe/perdido.txt\" no existe "
                                                   "o no se puede leer.)"};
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
        n.tema = QStringLiteral("Tema");
        if (completa) {
            n.fecAler = Variant(QDateTime(QDate(2025, 6, 30), QTime(0, 0)));
            n.prioridad = AlertMailText::TextoPrioridad(QStringLiteral("0"));
            n.lineas[0] = s("uno");
            n.lineas[2] = s("tres");
            n.texto = s("línea a\r\nlínea b");
        }
        const QList<AlertMailText::TArchivoCorreo> archivos{
            {QStringLiteral("/srv/docs/acta.pdf"), QStringLiteral("Acta de la asamblea"), true},
            {QStringLiteral("/no/existe/perdido.txt"), QStringLiteral("Sin copia"), false}};
        QCOMPARE(AlertMailText::Cuerpo(n, archivos), lines);
    }

    void priorityTexts()
    {
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("0")), QStringLiteral("Alta"));
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("1")), QStringLiteral("Media"));
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("2")), QStringLiteral("Baja"));
        QCOMPARE(AlertMailText::TextoPrioridad(QStringLiteral("3")), QString());
        QCOMPARE(AlertMailText::TextoPrioridad(QString()), QString());
    }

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
        QCOMPARE(AlertMailText::MensajeErrorEnvio(QStringLiteral("ESmtpError"), QStringLiteral("falló")),
                 QStringLiteral("Error enviando correo electrónico. \nESmtpError: falló"));
    }

    void headersOutsideAsciiAreEncoded()
    {
        QCOMPARE(AlertMailText::EncabezadoCodificado(QStringLiteral("Renovación")),
                 QByteArray("=?UTF-8?B?") + QStringLiteral("Renovación").toUtf8().toBase64() + "?=");
        QCOMPARE(AlertMailText::EncabezadoCodificado(QStringLiteral("Plain")), QByteArray("Plain"));
        // A line break cannot start a header of its own.
        QVERIFY(!AlertMailText::EncabezadoCodificado(QStringLiteral("a\r\nBcc: x@y")).contains('\n'));
    }
};

QTEST_GUILESS_MAIN(TestNotesRules)
#include "tst_notesrules.moc"
