// The Spanish texts of rows the database refused: for a reference between
// tables (who names a row that was to be deleted, which named row does not
// exist), for a required column left empty and for a key another row has,
// and when the database's own text is left as it is.
#include "server/ReferenceMessages.h"

#include <QtTest>

using Users = std::vector<ReferenceMessages::Users>;
Q_DECLARE_METATYPE(Users)

class TstReferenceMessages : public QObject {
    Q_OBJECT

    static const Schema::Reference &reference(const char *table, const char *parent, const char *column)
    {
        for (const Schema::Reference *r : Schema::referencesFrom(QString::fromLatin1(table)))
            if (r->parent == QLatin1String(parent) && r->columns.contains(QLatin1String(column)))
                return *r;
        qFatal("no reference %s -> %s", table, parent);
    }

private slots:
    void refusedDelete_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Users>("users");
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<QString>("text");
        QTest::newRow("one director of one period")
            << "BP_SINDC" << "3" << "Tesorero" << Users{{"BP_SINDN", 1, {2}}} << true
            << "No se puede eliminar el cargo 3 \"Tesorero\": lo usa 1 directivo nacional de la vigencia 2. Asigne otro "
               "cargo a ese directivo o elimínelo, y vuelva a eliminar el cargo.";
        QTest::newRow("associates and directors of a branch")
            << "BP_SINDR" << "2" << "Seccional Antioquia" << Users{{"BP_SINDA", 3, {}}, {"BP_SINDE", 2, {1, 2, 3}}}
            << true
            << "No se puede eliminar la regional 2 \"Seccional Antioquia\": la usan 3 asociados y 2 directivos "
               "regionales de las vigencias 1, 2 y 3. Asigne otra regional a esos asociados y directivos o elimínelos, "
               "y vuelva a eliminar la regional.";
        QTest::newRow("directors of two kinds")
            << "BP_SINDC" << "1" << "Presidente" << Users{{"BP_SINDN", 2, {1, 2}}, {"BP_SINDE", 4, {2}}} << true
            << "No se puede eliminar el cargo 1 \"Presidente\": lo usan 2 directivos nacionales de las vigencias 1 y 2, "
               "y 4 directivos regionales de la vigencia 2. Asigne otro cargo a esos directivos o elimínelos, y vuelva a "
               "eliminar el cargo.";
        QTest::newRow("a key change")
            << "BP_SINDC" << "3" << "" << Users{{"BP_SINDN", 2, {1}}} << false
            << "No se puede cambiar el número del cargo 3: lo usan 2 directivos nacionales de la vigencia 1. Asigne otro "
               "cargo a esos directivos o elimínelos, y vuelva a intentarlo.";
        QTest::newRow("a tree node of sections")
            << "GN_ANIVE" << "7" << "" << Users{{"BP_SINDS", 2, {}}} << true
            << "No se puede eliminar la seccional 7: la usan 2 seccionales de regionales. Asigne otra seccional a esas "
               "seccionales o elimínelas, y vuelva a eliminar la seccional.";
    }
    void refusedDelete()
    {
        QFETCH(QString, parent);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(Users, users);
        QFETCH(bool, deleting);
        QFETCH(QString, text);
        QCOMPARE(ReferenceMessages::refused(parent, number, name, users, deleting), text);
    }

    void missingRow_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("text");
        QTest::newRow("section of a node that does not exist")
            << "BP_SINDS" << "GN_ANIVE" << "RMT_NIVE" << QVariantList{1, 1, "OR", 99}
            << "Seccional: no existe la seccional 99 del árbol 1 OR. Escoja una de la lista.";
        QTest::newRow("union's validating employee")
            << "BP_SINDI" << "BI_EMPLE" << "COD_EMPL" << QVariantList{1, 1010000097.0}
            << "Identif. Empleado que Valida: no existe el empleado 1010000097 en la empresa. Escoja uno de la lista.";
        QTest::newRow("section of a branch deleted meanwhile")
            << "BP_SINDS" << "BP_SINDR" << "RMT_REGI" << QVariantList{1, 1, 4}
            << "No existe la regional 4 en el sindicato: otro usuario pudo eliminarla. Actualice los datos y vuelva a "
               "intentarlo.";
    }
    void missingRow()
    {
        QFETCH(QString, table);
        QFETCH(QString, parent);
        QFETCH(QString, column);
        QFETCH(QVariantList, values);
        QFETCH(QString, text);
        QCOMPARE(ReferenceMessages::missing(reference(qPrintable(table), qPrintable(parent), qPrintable(column)), values),
                 text);
    }

    void referenceErrors_data()
    {
        QTest::addColumn<QString>("databaseText");
        QTest::addColumn<bool>("reference");
        QTest::newRow("SQLite") << "FOREIGN KEY constraint failed Unable to fetch row" << true;
        QTest::newRow("PostgreSQL") << "ERROR:  update or delete on table \"bp_sindc\" violates foreign key constraint "
                                       "\"bp_sindn_fk2\" on table \"bp_sindn\"\nDETAIL:  Key is still referenced. (23503)"
                                    << true;
        QTest::newRow("PostgreSQL in Spanish")
            << "ERROR:  inserción o actualización en la tabla «bp_sinda» viola la llave foránea «bp_sinda_fk2» (23503)"
            << true;
        QTest::newRow("required column") << "ERROR:  null value in column \"fec_nomb\" violates not-null constraint "
                                            "(23502)"
                                         << false;
        QTest::newRow("duplicate key") << "UNIQUE constraint failed: BP_SINDN.COD_EMPR" << false;
        QTest::newRow("changed by another user")
            << "Otro usuario cambió o eliminó el registro después de que usted lo leyó: actualice los datos y vuelva a intentarlo"
            << false;
    }
    void referenceErrors()
    {
        QFETCH(QString, databaseText);
        QFETCH(bool, reference);
        QCOMPARE(ReferenceMessages::isReferenceError(databaseText), reference);
    }

    // Another error is passed on without a lookup; a reference error whose
    // rows at fault are not found (or whose lookup fails) keeps the
    // database's text.
    void otherwiseTheDatabasesText()
    {
        const Schema::Table &positions = *Schema::table(QStringLiteral("BP_SINDC"));
        Delta delta;
        delta.fields = {{"COD_EMPR", TFieldType::ftSmallint}, {"RMT_SIND", TFieldType::ftInteger},
                        {"RMT_CARG", TFieldType::ftSmallint}, {"NOM_CARG", TFieldType::ftString, 150}};
        const DeltaRow row{TUpdateKind::ukDelete, {Variant(qint16(1)), Variant(1), Variant(qint16(3)), Variant("Tesorero")},
                           {}};
        int lookups = 0;
        bool succeed = true;
        const ReferenceMessages::Query query = [&](const QString &, const QVariantList &values,
                                                   std::vector<QVariantList> &rows) {
            ++lookups;
            if (values != QVariantList{1, 1, 3})
                qWarning("unexpected key");
            rows.push_back({0, 0});
            return succeed;
        };
        const QString changed = QStringLiteral("Otro usuario cambió o eliminó el registro después de que usted lo leyó");
        QCOMPARE(ReferenceMessages::explain(positions, delta, row, changed, query), changed);
        QCOMPARE(lookups, 0);
        const QString fk = QStringLiteral("FOREIGN KEY constraint failed");
        QCOMPARE(ReferenceMessages::explain(positions, delta, row, fk, query), fk);
        QCOMPARE(lookups, 2);   // national and regional directors: none
        succeed = false;
        QCOMPARE(ReferenceMessages::explain(positions, delta, row, fk, query), fk);
    }

    // A required column left empty and a key another row has, in the words
    // of both engines (PostgreSQL in English and in Spanish): the column as
    // the schema names it, and of a key only the columns the user chooses,
    // with the row's values. Nothing is looked up.
    void commonRefusals_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("databaseText");
        QTest::addColumn<QString>("text");
        const QString required = QStringLiteral("Falta el valor de FEC_NOMB: escríbalo y guarde de nuevo.");
        QTest::newRow("SQLite, required") << "BP_SINDN" << "NOT NULL constraint failed: BP_SINDN.FEC_NOMB" << required;
        QTest::newRow("PostgreSQL, required")
            << "BP_SINDN"
            << "ERROR:  null value in column \"fec_nomb\" of relation \"bp_sindn\" violates not-null constraint\n"
               "DETAIL:  Failing row contains (ADMIN, 2024-01-15 08:30:00, A, 1, 1, 1, 1010000097, 2, S, null).\n(23502)"
            << required;
        QTest::newRow("PostgreSQL in Spanish, required")
            << "BP_SINDN"
            << "ERROR:  el valor nulo en la columna «fec_nomb» de la relación «bp_sindn» viola la restricción de no "
               "nulo (23502)"
            << required;
        QTest::newRow("required, no column named")
            << "BP_SINDN" << "ERROR:  violación de restricción (23502)" << "ERROR:  violación de restricción (23502)";
        const QString director = QStringLiteral("Ya existe un registro con la misma clave (COD_EMPL 1010000097, "
                                                "RMT_CARG 2): cambie esos valores y guarde de nuevo.");
        QTest::newRow("SQLite, duplicate")
            << "BP_SINDN"
            << "UNIQUE constraint failed: BP_SINDN.COD_EMPR, BP_SINDN.RMT_SIND, BP_SINDN.RMT_VIGE, BP_SINDN.COD_EMPL, "
               "BP_SINDN.RMT_CARG"
            << director;
        QTest::newRow("PostgreSQL, duplicate")
            << "BP_SINDN"
            << "ERROR:  duplicate key value violates unique constraint \"bp_sindn_pkey\"\nDETAIL:  Key (cod_empr, "
               "rmt_sind, rmt_vige, cod_empl, rmt_carg)=(1, 1, 1, 1010000097, 2) already exists.\n(23505)"
            << director;
        QTest::newRow("PostgreSQL in Spanish, duplicate, no detail")
            << "BP_SINDN" << "ERROR:  llave duplicada viola restricción de unicidad «bp_sindn_pkey» (23505)" << director;
        QTest::newRow("a union number taken meanwhile")
            << "BP_SINDI" << "UNIQUE constraint failed: BP_SINDI.COD_EMPR, BP_SINDI.RMT_SIND"
            << "Ya existe un registro con la misma clave (RMT_SIND 5): cambie ese valor y guarde de nuevo.";
    }
    void commonRefusals()
    {
        QFETCH(QString, table);
        QFETCH(QString, databaseText);
        QFETCH(QString, text);
        Delta delta;
        DeltaRow row{TUpdateKind::ukInsert, {}, {}};
        if (table == QLatin1String("BP_SINDN")) {
            delta.fields = {{"COD_EMPR", TFieldType::ftSmallint}, {"RMT_SIND", TFieldType::ftInteger},
                            {"RMT_VIGE", TFieldType::ftInteger},  {"COD_EMPL", TFieldType::ftFloat},
                            {"RMT_CARG", TFieldType::ftSmallint}, {"FEC_NOMB", TFieldType::ftDateTime}};
            row.current = {Variant(qint16(1)), Variant(1), Variant(1), Variant(1010000097.0), Variant(qint16(2)), Variant()};
        } else {
            delta.fields = {{"COD_EMPR", TFieldType::ftSmallint}, {"RMT_SIND", TFieldType::ftInteger}};
            row.current = {Variant(qint16(1)), Variant(5)};
        }
        int lookups = 0;
        const ReferenceMessages::Query query = [&](const QString &, const QVariantList &, std::vector<QVariantList> &) {
            ++lookups;
            return true;
        };
        QCOMPARE(ReferenceMessages::explain(*Schema::table(table), delta, row, databaseText, query), text);
        QCOMPARE(lookups, 0);
    }
};

QTEST_GUILESS_MAIN(TstReferenceMessages)
#include "tst_referencemessages.moc"
