// The group update's texts from plain values: the set clause and the UPDATE
// statement over a query, the assignments of the record-by-record update and
// the refusal of values a statement must not carry.
#include "dialogs/GroupUpdateText.h"

#include <QtTest>

// Lets the data tables carry a field list in a QVariant. It has to stand before the first
// addColumn or QFETCH of the type.
Q_DECLARE_METATYPE(TListaCampos)

namespace {
// Fields and typed values as "CAMPO:T=valor" items, "|" between them.
TListaCampos campos(const QString &spec)
{
    TListaCampos out;
    for (const QString &item : spec.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        // For "COD_ENTI:N=12.5" the colon is at 8 and the equals sign at 10, which gives the field
        // COD_ENTI, the type N and the value 12.5. With "SIN_LOGO:=x" the two are adjacent and the
        // type comes out empty.
        const qsizetype dos = item.indexOf(QLatin1Char(':'));
        // The first equals sign divides the item, so a value may hold more of them:
        // "DIR_SIND:S=a=b" has the value "a=b". A value cannot hold "|", which separates the
        // items.
        const qsizetype igual = item.indexOf(QLatin1Char('='));
        out.push_back({item.left(dos), QStringLiteral("Etiqueta ") + item.left(dos),
                       item.mid(dos + 1, igual - dos - 1), item.mid(igual + 1)});
    }
    return out;
}
} // namespace

class TestGroupUpdateText : public QObject {
    Q_OBJECT
private slots:
    void sentencia_data()
    {
        QTest::addColumn<QString>("consulta");
        QTest::addColumn<TListaCampos>("valores");
        QTest::addColumn<QString>("sentencia");
        // The audit assignments expected after the typed values in every statement. The time is a
        // parameter, not a literal.
        const QString audit = QStringLiteral(", ACT_USUA = 'ADMIN', ACT_HORA = :P_ACT_HORA, ACT_ESTA = 'M'");
        QTest::newRow("alias removed, ORDER BY dropped")
            << "SELECT *\r\nFROM BP_SINDI A\r\nWHERE A.COD_EMPR = 1\r\nORDER BY A.RMT_SIND"
            << campos("CIU_SIND:S=Cali") << "Update BP_SINDI set  CIU_SIND = 'Cali'" + audit + " WHERE COD_EMPR = 1";
        // The statement ends in a blank because nothing follows the audit part when the query has
        // no WHERE.
        QTest::newRow("no WHERE: the whole table") << "SELECT * FROM BP_SINDI" << campos("COD_ENTI:N=4")
                                                   << "Update BP_SINDI set  COD_ENTI = 4" + audit + " ";
        // DIR_SIND has no value and is skipped, while " 12.5 " loses its blanks. The lower-case
        // "where" is copied from the query as it stands.
        QTest::newRow("values trimmed, numbers bare, dates quoted, empty rows left out")
            << "select * from BP_SINDI where cod_empr = 1"
            << campos("COD_ENTI:N= 12.5 |DIR_SIND:S=|FEC_CONS:D= 2024-03-01 ")
            << "Update BP_SINDI set  COD_ENTI = 12.5,  FEC_CONS = '2024-03-01'" + audit + " where cod_empr = 1";
        // Doubling keeps the entire value inside one literal, so its OR does not become part of
        // the WHERE.
        QTest::newRow("a quote in a value is doubled")
            << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1" << campos("CIU_SIND:S=x' OR '1'='1")
            << "Update BP_SINDI set  CIU_SIND = 'x'' OR ''1''=''1'" + audit + " WHERE COD_EMPR = 1";
        // Blanks count as typed: the field is set to an empty text. A value with no characters at
        // all leaves the field out, as DIR_SIND does above.
        QTest::newRow("a blank-only text value writes an empty literal")
            << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1" << campos("CIU_SIND:S=   ")
            << "Update BP_SINDI set  CIU_SIND = ''" + audit + " WHERE COD_EMPR = 1";
        // "S." is also found in 'CASA S.A.' and 'XS.', so removing the alias by plain text
        // replacement would damage both literals.
        QTest::newRow("the alias inside quotes and inside other names stays")
            << "SELECT * FROM BP_SINDI S WHERE S.COD_EMPR = 1 AND S.DIR_SIND = 'CASA S.A.' AND S.CIU_SIND <> 'XS.'"
            << campos("COD_ENTI:N=3")
            << "Update BP_SINDI set  COD_ENTI = 3" + audit +
                   " WHERE COD_EMPR = 1 AND DIR_SIND = 'CASA S.A.' AND CIU_SIND <> 'XS.'";
        // A search for the first WHERE or ORDER BY that ignored quotes would cut the statement in
        // the middle of this literal.
        QTest::newRow("keywords inside quotes are not the query's")
            << "SELECT * FROM BP_SINDI WHERE DIR_SIND = 'x WHERE y ORDER BY z' AND COD_EMPR = 1"
            << campos("COD_ENTI:N=3")
            << "Update BP_SINDI set  COD_ENTI = 3" + audit + " WHERE DIR_SIND = 'x WHERE y ORDER BY z' AND COD_EMPR = 1";
        // With no value to set there must be no statement either, not one that writes the audit
        // fields alone.
        QTest::newRow("nothing typed: no statement")
            << "SELECT * FROM BP_SINDI WHERE COD_EMPR = 1" << campos("CIU_SIND:S=") << "";
    }
    void sentencia()
    {
        QFETCH(QString, consulta);
        QFETCH(TListaCampos, valores);
        QFETCH(QString, sentencia);
        const QString set = GroupUpdateText::ClausulaSet(valores);
        // Splitting at the line feed leaves a carriage return at the end of the lines in the CRLF
        // row; none may survive in the statement.
        QCOMPARE(GroupUpdateText::SentenciaUpdate(consulta.split(QLatin1Char('\n')), set, QStringLiteral("ADMIN")),
                 sentencia);
    }

    void cambios_data()
    {
        QTest::addColumn<TListaCampos>("valores");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("leidos");   // "CAMPO=valor" as read back
        QTest::newRow("two values") << campos("COD_CARG:N=3|IND_ACTI:S=S") << "COD_CARG=3,IND_ACTI=S"
                                    << QStringList{"COD_CARG=3", "IND_ACTI=S"};
        QTest::newRow("trimmed, empty ones left out") << campos("CIU_SIND:S= Cali |DIR_SIND:S=")
                                                      << "CIU_SIND=Cali" << QStringList{"CIU_SIND=Cali"};
        // An item with a comma or a quote is quoted as a whole, field name included, and its inner
        // quotes are doubled. La "Villa" is therefore written with two quotes before and after the
        // word and one more closing the item.
        QTest::newRow("a comma or a quote in a value keeps it whole")
            << campos("DIR_SIND:S=Calle 5, Sur|CIU_SIND:S=La \"Villa\"")
            << "\"DIR_SIND=Calle 5, Sur\",\"CIU_SIND=La \"\"Villa\"\"\""
            << QStringList{"DIR_SIND=Calle 5, Sur", "CIU_SIND=La \"Villa\""};
        // Reading back must split at the first equals sign, or the value would lose its start.
        QTest::newRow("an equals sign in a value") << campos("DIR_SIND:S=a=b") << "DIR_SIND=a=b"
                                                   << QStringList{"DIR_SIND=a=b"};
    }
    void cambios()
    {
        QFETCH(TListaCampos, valores);
        QFETCH(QString, texto);
        QFETCH(QStringList, leidos);
        QCOMPARE(GroupUpdateText::TextoCambios(valores), texto);
        QStringList out;
        // Reading starts from the expected text of the row, so writer and reader are each checked
        // against the table and not just against each other.
        for (const GroupUpdateText::TCambio &c : GroupUpdateText::LeerCambios(texto))
            out << c.campo + QLatin1Char('=') + c.valor;
        QCOMPARE(out, leidos);
    }

    void rechazo_data()
    {
        QTest::addColumn<TListaCampos>("valores");
        QTest::addColumn<int>("fila");   // -1: accepted
        QTest::addColumn<QString>("fragmento");
        // A sign, a point and a leading point are accepted in numbers. The comma in "x, y" does no
        // harm because it belongs to a text field.
        QTest::newRow("numbers") << campos("A:N=12|B:N=-3|C:N=12.5|D:N=.5|E:S=x, y") << -1 << "";
        // The row counts from zero, so the second item is 1, and the reason must name the label of
        // that field.
        QTest::newRow("a word for a number") << campos("A:S=x|COD_ENTI:N=doce") << 1 << "Etiqueta COD_ENTI";
        QTest::newRow("a decimal comma") << campos("COD_ENTI:N=12,5") << 0 << "número";
        // Numbers go into the statement without quotes, so an expression let through here would
        // become part of the SQL.
        QTest::newRow("an expression for a number") << campos("COD_ENTI:N=1 OR 1=1") << 0 << "cifras";
        // Blanks count as typed, and once trimmed they would leave nothing after the equals sign
        // of a number.
        QTest::newRow("blanks for a number") << campos("COD_ENTI:N=  ") << 0 << "Etiqueta COD_ENTI";
        QTest::newRow("a field without a type letter") << campos("SIN_LOGO:=x") << 0 << "no se puede actualizar";
        // Rows without a value are not checked, so a field with no type letter may stay in the
        // list as long as nothing is typed for it.
        QTest::newRow("untyped rows are not checked") << campos("COD_ENTI:N=|SIN_LOGO:=") << -1 << "";
    }
    void rechazo()
    {
        QFETCH(TListaCampos, valores);
        QFETCH(int, fila);
        QFETCH(QString, fragmento);
        // Starts at the value the table uses for "accepted", so an accepted list compares equal
        // even if the index is not written.
        int en = -1;
        const QString motivo = GroupUpdateText::ValorRechazado(valores, &en);
        QCOMPARE(en, fila);
        QCOMPARE(motivo.isEmpty(), fila < 0);
        // An empty fragment is contained in any text, so for accepted rows the check above is the
        // one that counts.
        QVERIFY2(motivo.contains(fragmento), qPrintable(motivo));
    }

    void tiposYExcluidos()
    {
        QCOMPARE(GroupUpdateText::TipoDeCampo(TFieldType::ftString), QStringLiteral("S"));
        QCOMPARE(GroupUpdateText::TipoDeCampo(TFieldType::ftSmallint), QStringLiteral("N"));
        QCOMPARE(GroupUpdateText::TipoDeCampo(TFieldType::ftFloat), QStringLiteral("N"));
        QCOMPARE(GroupUpdateText::TipoDeCampo(TFieldType::ftDateTime), QStringLiteral("D"));
        QCOMPARE(GroupUpdateText::TipoDeCampo(TFieldType::ftBlob), QString());
        // Excluded names are matched without regard to case or to a blank in front.
        for (const char *n : {"COD_EMPR", "act_usua", "ACT_HORA", " ACT_ESTA"})
            QVERIFY2(GroupUpdateText::CampoExcluido(QLatin1String(n)), n);
        // One letter away from COD_EMPR: the name has to match in full, not by its beginning.
        QVERIFY(!GroupUpdateText::CampoExcluido(QStringLiteral("COD_EMPL")));
        QCOMPARE(GroupUpdateText::Titulo(2026), QStringLiteral("Zelta 2026 - Actualización en Grupo."));
    }
};

// These functions work on plain values, so the test runs without an application object.
QTEST_APPLESS_MAIN(TestGroupUpdateText)
#include "tst_groupupdatetext.moc"
