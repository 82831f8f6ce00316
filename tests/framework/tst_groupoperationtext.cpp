// The group operations' texts from plain values: the delete statement over
// the screen's query, the refusal of a query over several tables, the table
// a statement changes for its log row, and the report of a record-by-record run.
#include "framework/GroupOperationText.h"
#include "platform/Exceptions.h"

#include <QtTest>

namespace Texto = GroupOperationText;

// Three data-driven tests over text functions that need neither a database nor a window. Each
// _data method fills the rows and the method of the same name runs once per row, comparing whole
// texts, so blanks, line ends and accents count.
class TestGroupOperationText : public QObject {
    Q_OBJECT
private slots:
    void borrado_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<QString>("segunda");   // the second line; "!" the one-table refusal
        QTest::newRow("aliased query") << "SELECT * FROM BP_SINDI A WHERE A.COD_EMPR = 1 AND A.NOM_SIND LIKE 'X%'"
                                       << "BP_SINDI WHERE COD_EMPR = 1 AND NOM_SIND LIKE 'X%'";
        // The line breaks become single blanks and the closing ORDER BY is dropped, while the
        // lower case of the query stays as typed.
        QTest::newRow("lines, lower case, final ORDER BY")
            << "select *\r\nfrom bp_sindi\r\n where cod_empr = 1\r\n order by rmt_sind"
            << "bp_sindi where cod_empr = 1";
        QTest::newRow("quoted texts keep their letters and the alias inside them")
            << "SELECT * FROM BP_SINDI a WHERE a.COD_EMPR = 1 AND a.CIU_SIND <> 'Casa a.b'"
            << "BP_SINDI WHERE COD_EMPR = 1 AND CIU_SIND <> 'Casa a.b'";
        // An ORDER BY inside parentheses belongs to the subquery. Cutting the text at the first
        // ORDER BY found would break this statement.
        QTest::newRow("a subquery keeps its own order")
            << "SELECT * FROM BP_SINDI WHERE RMT_SIND IN (SELECT RMT_SIND FROM BP_SINDA ORDER BY 1)"
            << "BP_SINDI WHERE RMT_SIND IN (SELECT RMT_SIND FROM BP_SINDA ORDER BY 1)";
        QTest::newRow("no WHERE") << "SELECT * FROM BP_SINDI" << "BP_SINDI";
        QTest::newRow("two tables") << "SELECT * FROM BP_SINDI A, BP_SINDA B WHERE A.RMT_SIND = B.RMT_SIND" << "!";
        QTest::newRow("a JOIN") << "SELECT * FROM BP_SINDI A JOIN BP_SINDA B ON A.RMT_SIND = B.RMT_SIND" << "!";
    }
    void borrado()
    {
        QFETCH(QString, consulta);
        QFETCH(QString, segunda);
        try {
            // The statement comes as two lines, the verb and then the table with its condition. A
            // row marked "!" must throw before the comparison; if it did not, "!" would not match
            // the second line.
            const QStringList l = Texto::SqlBorrado(consulta);
            QCOMPARE(l, (QStringList{QStringLiteral(" DELETE "), segunda}));
        } catch (const Exception &e) {
            QCOMPARE(segunda, QStringLiteral("!"));
            QCOMPARE(e.message(), QStringLiteral("La consulta principal debe ser de una única tabla."));
        }
        // With false the result is the verb's line alone. This runs for the refused rows too, so
        // in that mode a query over two tables must not throw.
        QCOMPARE(Texto::SqlBorrado(consulta, false), QStringList{QStringLiteral(" DELETE ")});
        // The expected value is simply whether the query has a comma. The JOIN row has none, so
        // VariasTablas answers false there although SqlBorrado refuses the query.
        QCOMPARE(Texto::VariasTablas(consulta), consulta.contains(QLatin1Char(',')));
    }

    void tablaDeSentencia_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<QString>("tabla");
        QTest::newRow("update") << "Update bp_sindi set  CIU_SIND = 'x' WHERE COD_EMPR = 1" << "BP_SINDI";
        // This is the shape SqlBorrado produces: the table follows the verb on the next line,
        // without FROM. The answer is in upper case whatever the statement used.
        QTest::newRow("group delete") << "DELETE \nBP_SINDI WHERE COD_EMPR = 1" << "BP_SINDI";
        QTest::newRow("delete from") << "delete from BP_SINDR where 1 = 1" << "BP_SINDR";
        QTest::newRow("no table") << "DELETE" << "";
        QTest::newRow("another verb") << "INSERT INTO BP_SINDI VALUES (1)" << "";
    }
    void tablaDeSentencia()
    {
        QFETCH(QString, sentencia);
        QFETCH(QString, tabla);
        QCOMPARE(Texto::TablaDeSentencia(sentencia), tabla);
    }

    void informe_data()
    {
        QTest::addColumn<bool>("borrado");
        QTest::addColumn<int>("hechos");
        QTest::addColumn<bool>("detenido");
        QTest::addColumn<int>("fallido");
        QTest::addColumn<QString>("texto");
        QTest::newRow("update done") << false << 5 << false << 0
                                     << "Actualización en grupo terminada: 5 de 5 registros actualizados.";
        QTest::newRow("delete refused by the user")
            << true << 2 << true << 0 << "Borrado en grupo detenido por el usuario: 2 de 5 registros eliminados.";
        // Two records done and the third failed, out of five. Records 4 and 5 were not reached, so
        // the report ends with the advice to correct record 3 and repeat.
        QTest::newRow("update failed at the third")
            << false << 2 << false << 3
            << "Actualización en grupo detenida: 2 de 5 registros actualizados.\r\rNo se pudo actualizar el registro 3 "
               "(Código = 903):\rel servidor dijo no\r\rLos registros siguientes no se procesaron: corrija el registro 3 "
               "y repita la operación sobre la selección.";
        // The failed record is also the last of the five, so the paragraph about the following
        // records is left out.
        QTest::newRow("delete failed at the last")
            << true << 4 << false << 5
            << "Borrado en grupo detenido: 4 de 5 registros eliminados.\r\rNo se pudo eliminar el registro 5 "
               "(Código = 903):\rel servidor dijo no";
    }
    void informe()
    {
        Texto::TResultado r;
        QFETCH(bool, borrado);
        QFETCH(int, hechos);
        QFETCH(bool, detenido);
        QFETCH(int, fallido);
        QFETCH(QString, texto);
        r.borrado = borrado;
        r.total = 5;
        r.hechos = hechos;
        r.detenido = detenido;
        r.fallido = fallido;
        // The description and the server's message are filled in for every row, but appear in the
        // report just when fallido is above 0.
        r.registro = Texto::DescripcionRegistro({{QStringLiteral("Código"), QStringLiteral("903")}});
        r.mensaje = QStringLiteral("el servidor dijo no");
        QCOMPARE(Texto::Informe(r), texto);
    }
};

// No application object is created, since the functions work on plain values.
QTEST_APPLESS_MAIN(TestGroupOperationText)
#include "tst_groupoperationtext.moc"
