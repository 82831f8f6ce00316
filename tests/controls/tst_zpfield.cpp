// The lookup button: its configuration check (messages and their order), the
// registry of watched buttons and its limit, and validation mode on a client
// dataset whose lookup queries go to a small server that answers by the
// statement it receives (accepting, refusing with and without AbortOnError,
// clearing, values written by a pick, LookUpField), with the condition and
// where it goes in the statement.

#include "ScriptedPrompt.h"
#include "controls/CaptureService.h"
#include "controls/ResourceIcons.h"
#include "controls/ZPField.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"

#include <QtTest>

#include <memory>

namespace {

// Answers a lookup statement with one row when it holds `acepta`, with none otherwise.
class LookupServer : public IAppServer {
public:
    // Keeps the text of each statement received, in order, so that a test can check both the
    // wording and how many queries an edit caused.
    QStringList commands;
    // Text the statement has to contain for the lookup to find a row. It starts empty, which makes
    // the server find nothing.
    QString acepta;
    // Sent with or without a row, so a lookup that finds nothing still gives the client a dataset
    // with its columns. A LookUpField outside these two names counts as missing.
    std::vector<FieldDef> columnas = {{QStringLiteral("COD_ENTI"), TFieldType::ftInteger},
                                      {QStringLiteral("NOM_ENTI"), TFieldType::ftString, 40}};

    DataPacket GetRecords(const QString &provider, const QString &commandText, const ParamList &) override
    {
        // An unexpected provider name fails loudly here; an answer without rows would look like an
        // ordinary refusal of the value.
        if (provider != QLatin1String("DtsPTemporal"))
            throw Exception(QStringLiteral("unexpected provider ") + provider);
        commands << commandText;
        DataPacket p;
        p.fields = columnas;
        // The isEmpty test is needed because QString::contains() is true for an empty argument,
        // which would turn "accept nothing" into "accept everything". The row is the same whatever
        // code was asked for, so a lookup of 6 also brings back 5 and "Entidad Cinco".
        if (!acepta.isEmpty() && commandText.contains(acepta))
            p.rows = {{Variant(5), Variant(QStringLiteral("Entidad Cinco"))}};
        return p;
    }
    ReconcileErrors ApplyUpdates(const QString &, const QString &, const Delta &, int) override
    {
        // Lookups only read, so a test that ends up here has posted changes by mistake.
        throw Exception(QStringLiteral("no updates here"));
    }
    Variant Call(const QString &method, VariantArray &) override
    {
        throw Exception(QStringLiteral("no method ") + method);
    }
};

// The edited dataset in its starting state: one row with COD_ENTI = 1, the value the refusal test
// expects to find again. The remaining fields give the condition tests a text, a date and a real
// to format.
DataPacket unionPacket()
{
    DataPacket p;
    p.fields = {{QStringLiteral("RMT_SIND"), TFieldType::ftInteger, 0, true, false, true},
                {QStringLiteral("COD_ENTI"), TFieldType::ftInteger},
                {QStringLiteral("TIP_ENTI"), TFieldType::ftString, 20},
                {QStringLiteral("FEC_CONS"), TFieldType::ftDate},
                {QStringLiteral("VAL_CUOT"), TFieldType::ftFloat}};
    p.rows = {{Variant(1), Variant(1), Variant(QStringLiteral("SIN")), Variant(), Variant()}};
    return p;
}

// The WHERE opens the second line, so the lookup condition is expected right after that word and
// before COD_EMPR = 1.
const QStringList kLineas = {QStringLiteral("SELECT COD_ENTI, NOM_ENTI FROM NM_ENTID"),
                             QStringLiteral("WHERE COD_EMPR = 1")};

// A form with one watched button on COD_ENTI of a client dataset, whose own
// validation and change handlers log their calls.
struct Watched {
    // Declaration order matters: remote keeps the address of server, so server has to be built
    // first and destroyed last.
    LookupServer server;
    TDirectServer remote{&server};
    TClientDataSet ds;
    // Declared after ds so that it is destroyed earlier: the form deletes its child button while
    // the dataset the button points to still exists.
    QWidget form;
    // Owned by form through the Qt parent; do not delete it here.
    TZPField *lupa;
    // Calls of the field's own handlers, as the event name and the field's text, in the order they
    // ran.
    QStringList llamadas;

    Watched()
    {
        ds.SetName(QStringLiteral("QryBpSindi"));
        ds.SetData(unionPacket());
        TField &f = ds.FieldByName(QStringLiteral("COD_ENTI"));
        f.SetDisplayLabel(QStringLiteral("Entidad"));
        // Both handlers have to be in place before Conectar_Eventos below, which takes over the
        // field's events and keeps these to run them later.
        f.OnValidate = [this](TField &fld) { llamadas << QStringLiteral("validate ") + fld.AsString(); };
        f.OnChange = [this](TField &fld) { llamadas << QStringLiteral("change ") + fld.AsString(); };
        lupa = new TZPField(&form);
        lupa->setObjectName(QStringLiteral("ZPFNmTmarc"));
        lupa->SetDataBaseName(QStringLiteral("DBZelta"));
        lupa->SetDataSet(&ds);
        lupa->SetServidor(&remote);
        lupa->SetVariables({QStringLiteral("COD_ENTI")});
        lupa->SetDestino({QStringLiteral("COD_ENTI")});
        lupa->SetSQL(kLineas);
        lupa->SetValidate(true);
        // Puts the statement back to its two plain lines. Without this, the condition added for
        // one value would still be there when the next value is looked up.
        lupa->AssignSQL = [this](QObject *sender) {
            QCOMPARE(sender, static_cast<QObject *>(lupa));
            lupa->SetSQL(kLineas);
        };
        // From here on, a change to COD_ENTI goes through the button's validation.
        TZPField::Conectar_Eventos({&form});
        // Leaves the dataset in edit state, so tests can assign to the field straight away.
        ds.Edit();
    }
    TField &campo() { return ds.FieldByName(QStringLiteral("COD_ENTI")); }
};

// A button configured well on `ds`; each row of the configuration table spoils it.
void configurar(TZPField &b, TDataSet *ds)
{
    b.setObjectName(QStringLiteral("ZPField9"));
    b.SetDataBaseName(QStringLiteral("DBZelta"));
    b.SetDataSet(ds);
    b.SetVariables({QStringLiteral("COD_ENTI"), QStringLiteral("TIP_ENTI")});
    // The blanks around the second name are deliberate: the valid row has to pass with them, which
    // shows that names are trimmed before the field is searched for.
    b.SetDestino({QStringLiteral("COD_ENTI"), QStringLiteral(" TIP_ENTI ")});
    b.SetValidate(true);
}

} // namespace

// Each test builds its own datasets and buttons, but the button registry, the format settings, the
// icon search paths, the capture service and the termination flag are shared by the whole process.
// A test that changes one of these has to put it back or leave it to cleanup().
class TestZPField : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row. The registry test leaves the
    // application marked as terminated, and that must not carry over to the tests that follow.
    void cleanup() { Application().clearTermination(); }

    void constructorDefaults()
    {
        TZPField b;
        QCOMPARE(b.Titulo(), QStringLiteral(" Lista de Valores "));
        QCOMPARE(b.size(), QSize(24, 21));
        QVERIFY(!b.Validate());
        QVERIFY(!b.AbortOnError());
        QCOMPARE(b.Tag, 0);

        b.SetSQL({QStringLiteral("SELECT 1")});
        b.SetValores({QStringLiteral("x")});
        b.SetVariables({QStringLiteral("A")});
        b.SetDestino({QStringLiteral("B")});
        b.SetTitulos({QStringLiteral("T")});
        b.SetTitulo(QStringLiteral("Entidades"));
        // Inicializar empties the five lists but leaves the window title alone, as the last
        // comparison checks.
        b.Inicializar();
        QVERIFY(b.SQL().isEmpty() && b.Valores().isEmpty() && b.Variables().isEmpty() && b.Destino().isEmpty()
                && b.Titulos().isEmpty());
        QCOMPARE(b.Titulo(), QStringLiteral("Entidades"));
    }

    // The button shows a magnifier: from the icon theme's find pictures, or,
    // with no theme at all, the same drawn magnifier as the query by example.
    void pictureIsAMagnifier()
    {
        TZPField themed;
        // Either name will do, since which one is found depends on the icon theme of the machine
        // running the test.
        QVERIFY2(QStringList({QStringLiteral("edit-find"), QStringLiteral("edit-find-symbolic")})
                     .contains(themed.icon().name()),
                 qPrintable(themed.icon().name()));
        const QStringList paths = QIcon::themeSearchPaths();
        const QStringList fallbackPaths = QIcon::fallbackSearchPaths();
        // With both search paths empty no theme picture can be found. The second button has to be
        // created after this point to get the drawn picture.
        QIcon::setThemeSearchPaths({});
        QIcon::setFallbackSearchPaths({});
        TZPField drawn;
        const QImage picture = drawn.icon().pixmap(16, 16).toImage();
        const QImage magnifier = ZeltaIcon(QStringLiteral("QBE")).pixmap(16, 16).toImage();
        // Restored before the checks, because a failing QVERIFY or QCOMPARE returns at once and
        // would leave later tests without their icon paths.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackSearchPaths(fallbackPaths);
        QVERIFY(!picture.isNull());
        QCOMPARE(picture, magnifier);
    }

    void clickRunsTheOwnersHandlerAndCapturarNeedsAService()
    {
        TZPField b;
        int clicks = 0;
        b.OnClick = [&](QObject *sender) {
            QCOMPARE(sender, static_cast<QObject *>(&b));
            ++clicks;
        };
        b.click();
        QCOMPARE(clicks, 1);

        struct Service : ICaptureService {
            TZPField *served = nullptr;
            bool CapturarZPField(TZPField &button) override
            {
                served = &button;
                return true;
            }
        } service;
        // Without a registered service Capturar raises an exception and does not merely return
        // false.
        QVERIFY_THROWS_EXCEPTION(Exception, b.Capturar());
        CaptureService::Register(&service);
        QVERIFY(b.Capturar());
        QCOMPARE(service.served, &b);
        // The service is a local object, so its registration has to end before the function does.
        CaptureService::Unregister(&service);
        QCOMPARE(CaptureService::Current(), nullptr);
    }

    // --- configuration check ------------------------------------------------------

    void configurationMessages_data()
    {
        // Words naming what to spoil. Apart from "empty" and "alias" they are searched for inside
        // the text, so "db+dataset" spoils two things at once and shows which one is reported
        // first.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        // Shared start of the messages about parameters; the first two rows use a wording of their
        // own.
        const QString en = QStringLiteral(" Error en parametrizaci\u00f3n de componente [ZPField9] ");
        QTest::newRow("blank database name (reported before a missing dataset)")
            << "db+dataset" << QStringLiteral(" Error pendiente definir nombre de base de datos en [ZPField9]");
        QTest::newRow("no dataset") << "dataset" << QStringLiteral(" Error pendiente definir query destino en [ZPField9]");
        QTest::newRow("counts differ (reported before a missing field)")
            << "count+field" << en + QStringLiteral("n\u00famero de campos en variables y destino deben ser iguales ");
        QTest::newRow("both empty") << "empty" << en + QStringLiteral("campos en variables y destino no definidos ");
        QTest::newRow("second destination missing")
            << "field" << en + QStringLiteral("\r el campo [NOM_XXXX] no fue encontrado en query [QryBpSindi]");
        QTest::newRow("alias with a full stop")
            << "alias" << en + QStringLiteral("\r caracter [.] no valido en propiedad [AliasName] ");
        QTest::newRow("valid") << "" << QString();
    }
    void configurationMessages()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        TClientDataSet ds;
        ds.SetName(QStringLiteral("QryBpSindi"));
        ds.SetData(unionPacket());
        TZPField b;
        configurar(b, &ds);
        if (fault.contains(QLatin1String("db")))
            b.SetDataBaseName(QStringLiteral("   "));
        // In the "db+dataset" row the name is already blank by now, yet only the message about the
        // name is expected: the check stops at its first fault.
        if (fault.contains(QLatin1String("dataset")))
            b.SetDataSet(nullptr);
        // Destino() hands out the button's own list, so this edits the configuration in place and
        // leaves two variables against one destination.
        if (fault.contains(QLatin1String("count")))
            b.Destino().removeLast();
        if (fault == QLatin1String("empty")) {
            b.Variables().clear();
            b.Destino().clear();
        }
        // Has to come after the removal above. In "count+field" the list is down to one entry,
        // which becomes the unknown name, so both faults are present. The leading blank must not
        // show up in the message.
        if (fault.contains(QLatin1String("field")))
            b.Destino().last() = QStringLiteral(" NOM_XXXX");
        if (fault == QLatin1String("alias"))
            b.SetAliasField(QStringLiteral("A.B"));

        ScopedScriptedPrompt prompt;
        // The valid row also sets an alias without a full stop, to show that an alias as such is
        // accepted. No answer is scripted, as no dialog may appear.
        if (message.isEmpty()) {
            b.SetAliasField(QStringLiteral("A"));
            QVERIFY(b.ValidarParametros());
            QVERIFY(prompt->records().isEmpty());
            return;
        }
        prompt->expectMessage(mbOK);
        QVERIFY(!b.ValidarParametros());
        QCOMPARE(prompt->records().size(), 1);
        QCOMPARE(prompt->last().text, message);
        QCOMPARE(prompt->last().type, TMsgDlgType::Error);
        QCOMPARE(prompt->last().buttons, TMsgDlgButtons(mbOK));
    }

    // --- registry -------------------------------------------------------------------

    void registryTagsTheFirstDestinationAndStopsAtThirty()
    {
        // 31 watched buttons over two forms, each on its own field; one button
        // without Validate and one with a bad configuration in between.
        DataPacket p;
        Row row;
        // One row with fields C1 to C31, each holding its own number, so that every watched button
        // gets a separate field whose tag can be read.
        for (int i = 1; i <= 31; ++i) {
            p.fields.push_back({QStringLiteral("C%1").arg(i), TFieldType::ftInteger});
            row.push_back(Variant(i));
        }
        p.rows = {row};
        TClientDataSet ds;
        ds.SetName(QStringLiteral("QryMuchos"));
        ds.SetData(p);
        int cambios = 0;
        ds.FieldByName(QStringLiteral("C1")).OnChange = [&](TField &) { ++cambios; };

        QWidget form1, form2;
        auto *inner = new QWidget(&form2);   // buttons on a panel count too
        std::vector<TZPField *> lupas;
        // Replaces the two-field set-up of configurar with a single destination. Object names
        // follow the field number, so the three buttons on C1 are all called ZP1.
        auto add = [&](QWidget *parent, int field) {
            auto *b = new TZPField(parent);
            configurar(*b, &ds);
            b->setObjectName(QStringLiteral("ZP%1").arg(field));
            b->SetVariables({QStringLiteral("X")});
            b->SetDestino({QStringLiteral("C%1").arg(field)});
            lupas.push_back(b);
            return b;
        };
        for (int i = 1; i <= 15; ++i)
            add(&form1, i);
        // This button and the next point at C1 as well. Neither may take a slot: the first is
        // skipped silently, the second is reported.
        add(&form1, 1)->SetValidate(false);
        add(&form1, 1)->SetDataBaseName(QString());
        // Fifteen buttons are already on form1, so these take slots 16 to 30 and the last one, on
        // C31, finds no slot left.
        for (int i = 16; i <= 31; ++i)
            add(inner, i);

        ScopedScriptedPrompt prompt;
        // Answers are scripted in the order the forms are walked: the bad button sits on form1,
        // the one over the limit on form2.
        prompt->expectMessage(mbOK, QStringLiteral("base de datos en [ZP1]"));
        prompt->expectMessage(mbOK, QStringLiteral("lupa"));
        QSignalSpy quit(&Application(), &TZApplication::terminateRequested);
        TZPField::Conectar_Eventos({&form1, &form2});

        QCOMPARE(prompt->records().size(), 2);
        QCOMPARE(prompt->last().text,
                 QStringLiteral(" Error se ha superado el m\u00e1ximo n\u00famero \r de componentes lupa por "
                                "aplicaci\u00f3n [30]"));
        QVERIFY(Application().Terminated());
        // Two faults, two requests to terminate. The first does not stop the walk, since the
        // buttons of form2 are still registered after it.
        QCOMPARE(quit.count(), 2);
        // The count includes the button that was turned away: 15 on form1 plus 16 on form2 make
        // 31, although only slots 1 to 30 can be read back.
        QCOMPARE(TZPField::Registrados(), 31);
        for (int slot = 1; slot <= 30; ++slot) {
            TZPField *b = TZPField::Registrado(slot);
            QVERIFY(b);
            // The tag is the link from a field to its button: the first destination of the button
            // in slot 7, for example, carries tag 7.
            QCOMPARE(ds.FieldByName(b->Destino().first()).Tag(), slot);
        }
        QCOMPARE(TZPField::Registrado(30)->objectName(), QStringLiteral("ZP30"));
        QCOMPARE(TZPField::Registrado(31), nullptr);
        // The field over the limit is left untouched, with no tag and no validation handler.
        QCOMPARE(ds.FieldByName(QStringLiteral("C31")).Tag(), 0);
        QVERIFY(!ds.FieldByName(QStringLiteral("C31")).OnValidate);

        // The watched field's change handler now runs from its validation.
        TField &c1 = ds.FieldByName(QStringLiteral("C1"));
        QVERIFY(!c1.OnChange);
        QVERIFY(c1.OnValidate);
        ds.Edit();
        // The raised tag marks the value as written by a pick, so it is accepted without a lookup.
        // This dataset's buttons have no server to ask.
        c1.SetTag(c1.Tag() + TZPField::kTagCaptura);
        c1.SetValue(Variant(7));
        QCOMPARE(cambios, 1);
    }

    void secondSetUpKeepsTheSavedHandlers()
    {
        Watched w;
        // The constructor of Watched has already connected this form, so this is the second pass
        // over the same button. The field's events now hold the button's handler; saving that one
        // as the field's own would lose the original handlers, and the log below would not show
        // each of them once.
        TZPField::Conectar_Eventos({&w.form});
        w.campo().SetTag(w.campo().Tag() + TZPField::kTagCaptura);
        w.campo().SetValue(Variant(9));
        QCOMPARE(w.llamadas, (QStringList{QStringLiteral("validate 9"), QStringLiteral("change 9")}));
    }

    // --- validation mode ------------------------------------------------------------

    void typedValueFoundIsAcceptedAndRunsTheFieldsHandlers()
    {
        Watched w;
        // The blanks have to be trimmed, or NOM_ENTI would not be found in the lookup result.
        w.lupa->SetLookUpField(QStringLiteral(" NOM_ENTI "));
        // Matches only if the condition was put in front of the existing one and joined to it with
        // "and".
        w.server.acepta = QStringLiteral(" COD_ENTI = 5  and ");
        ScopedScriptedPrompt prompt;
        w.campo().SetValue(Variant(5));
        QCOMPARE(w.campo().AsInteger(), 5);
        QCOMPARE(w.lupa->LookUpValue(), QStringLiteral("Entidad Cinco"));
        // The field's own validation runs before its change handler, and both see the new value.
        QCOMPARE(w.llamadas, (QStringList{QStringLiteral("validate 5"), QStringLiteral("change 5")}));
        QCOMPARE(w.server.commands.size(), 1);
        // The double blanks are expected: the condition brings a blank at each end and the text
        // around it keeps its own. Every line, the last included, ends in a carriage return and
        // line feed.
        QCOMPARE(w.server.commands.first(),
                 QStringLiteral("SELECT COD_ENTI, NOM_ENTI FROM NM_ENTID\r\nWHERE COD_ENTI = 5  and  COD_EMPR = 1\r\n"));

        // AssignSQL resets the statement, so a second value gets one condition.
        w.server.acepta = QStringLiteral(" COD_ENTI = 6  and  COD_EMPR");
        w.campo().SetValue(Variant(6));
        QCOMPARE(w.server.commands.size(), 2);
        // The column list also holds COD_ENTI, but followed by a comma, so only conditions are
        // counted.
        QCOMPARE(w.server.commands.last().count(QStringLiteral("COD_ENTI =")), 1);
        QCOMPARE(w.campo().AsInteger(), 6);
    }

    void typedValueNotFoundIsRefused_data()
    {
        QTest::addColumn<bool>("abortOnError");
        QTest::addColumn<bool>("queda");   // the previous value stays (else the field is cleared)
        QTest::newRow("AbortOnError: only the change is cancelled") << true << true;
        QTest::newRow("without AbortOnError: the field is cleared") << false << false;
    }
    void typedValueNotFoundIsRefused()
    {
        QFETCH(bool, abortOnError);
        QFETCH(bool, queda);
        Watched w;
        w.lupa->SetAbortOnError(abortOnError);
        w.lupa->SetLookUpValue(QStringLiteral("antes"));
        // A text that the lookup statement does not contain, so every value typed in this test is
        // refused.
        w.server.acepta = QStringLiteral("never");
        ScopedScriptedPrompt prompt;
        prompt->expectMessage(mbOK);
        // The exception is raised in both rows; AbortOnError only decides what the field holds
        // afterwards.
        QVERIFY_THROWS_EXCEPTION(EAbort, w.campo().SetValue(Variant(8)));
        QCOMPARE(prompt->records().size(), 1);
        QCOMPARE(prompt->last().text, QStringLiteral(" Valor para campo [Entidad] no valido "));
        QCOMPARE(prompt->last().type, TMsgDlgType::Error);
        // With AbortOnError the field keeps the 1 it was loaded with; without it the field ends up
        // null.
        QCOMPARE(w.campo().IsNull(), !queda);
        if (queda)
            QCOMPARE(w.campo().AsInteger(), 1);
        // A refused value must not reach the field's own handlers, and neither must the clearing
        // that follows a refusal.
        QVERIFY2(w.llamadas.isEmpty(), qPrintable(w.llamadas.join(QLatin1Char(','))));
        // Still a single statement, so clearing the field after the refusal did not start a lookup
        // of its own.
        QCOMPARE(w.server.commands.size(), 1);
        // The application's guard drops the silent abort: the refusal is the only message.
        prompt->expectMessage(mbOK, QStringLiteral("no valido"));
        QVERIFY(!Application().guard([&] { w.campo().SetValue(Variant(8)); }));
        QCOMPARE(prompt->records().size(), 2);
    }

    void clearingIsAcceptedWithoutAQuery()
    {
        Watched w;
        w.lupa->SetLookUpValue(QStringLiteral("Entidad Uno"));
        w.campo().Clear();
        QVERIFY(w.campo().IsNull());
        // The server would have found nothing, so a query here would have ended in a refusal.
        QVERIFY(w.server.commands.isEmpty());
        QCOMPARE(w.lupa->LookUpValue(), QString());
        // The handlers do run for a cleared field, and its text is empty, hence the entries that
        // end in a blank.
        QCOMPARE(w.llamadas, (QStringList{QStringLiteral("validate "), QStringLiteral("change ")}));
    }

    void valueOfAPickIsNotQueriedAgain()
    {
        Watched w;
        TField &f = w.campo();
        const int tag = f.Tag();
        // The tag equals the slot number. The test expects 1 even though earlier tests registered
        // buttons too, so it relies on the numbering beginning afresh.
        QCOMPARE(tag, 1);
        // How a pick announces itself: the constant is added to the slot number while the value is
        // written, and the plain tag is put back afterwards so that typed values are looked up
        // again.
        f.SetTag(tag + TZPField::kTagCaptura);
        f.SetValue(Variant(42));
        f.SetTag(tag);
        QCOMPARE(f.AsInteger(), 42);
        QVERIFY(w.server.commands.isEmpty());
        QCOMPARE(w.llamadas, (QStringList{QStringLiteral("validate 42"), QStringLiteral("change 42")}));
    }

    void missingLookUpFieldIsReportedButTheValueStays()
    {
        Watched w;
        w.lupa->SetLookUpField(QStringLiteral("NOM_XXXX"));
        // The code itself is found, so the only thing wrong is the name of the column to show.
        w.server.acepta = QStringLiteral("COD_ENTI = 5");
        ScopedScriptedPrompt prompt;
        prompt->expectMessage(mbOK);
        w.campo().SetValue(Variant(5));
        QCOMPARE(prompt->last().text,
                 QStringLiteral(" Error de parametrizaci\u00f3n de componente [ZPFNmTmarc] campo LookUpField "
                                "[NOM_XXXX] no encontrado en query de consulta "));
        QCOMPARE(w.campo().AsInteger(), 5);
        // Both handlers ran, so the message about the column is a report and not a refusal.
        QCOMPARE(w.llamadas.size(), 2);
    }

    void emptyLookUpFieldEmptiesLookUpValue()
    {
        Watched w;
        // No LookUpField is set in this test. The old text has to go all the same, as it would
        // describe the previous code.
        w.lupa->SetLookUpValue(QStringLiteral("viejo"));
        w.server.acepta = QStringLiteral("COD_ENTI = 5");
        w.campo().SetValue(Variant(5));
        QCOMPARE(w.lupa->LookUpValue(), QString());
    }

    // --- the condition and where it goes ----------------------------------------

    void condition_data()
    {
        // The field supplies the value and its type, while the column name in the condition comes
        // from the button's variables. That is why each expected condition says COD_ENTI, whatever
        // field is used.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("condition");
        QTest::newRow("integer, unquoted") << "COD_ENTI" << "5" << "" << " COD_ENTI = 5 ";
        QTest::newRow("text, a literal with its quote doubled")
            << "TIP_ENTI" << "O'K" << "" << " COD_ENTI = 'O''K' ";
        // Each inner quote is doubled, so the whole input remains one literal and its OR is
        // compared as text.
        QTest::newRow("text that tries to end the literal")
            << "TIP_ENTI" << "x' OR '1'='1" << "" << " COD_ENTI = 'x'' OR ''1''=''1' ";
        // The blanks around the alias are dropped before the full stop is added: " A " gives
        // A.COD_ENTI.
        QTest::newRow("date, quoted in the date format")
            << "FEC_CONS" << "2024-03-09" << " A " << " A.COD_ENTI = '2024-03-09' ";
        // Typed with the decimal comma set in the test and written with a full stop: 1,5 becomes
        // 1.5, because a comma would break the statement.
        QTest::newRow("real, with a full stop whatever the settings")
            << "VAL_CUOT" << "1,5" << "B" << " B.COD_ENTI = 1.5 ";
    }
    void condition()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, alias);
        QFETCH(QString, condition);
        TFormatSettings fs = FormatSettings();
        // The settings are global to the process, so a copy is kept to put back later.
        const TFormatSettings saved = fs;
        fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        fs.DateSeparator = QLatin1Char('-');
        fs.DecimalSeparator = QLatin1Char(',');
        SetFormatSettings(fs);
        TClientDataSet ds;
        ds.SetData(unionPacket());
        // The field only takes a value in edit state. No button watches this dataset, so the
        // assignment starts no lookup.
        ds.Edit();
        ds.FieldByName(field).SetAsString(value);
        TZPField b;
        b.SetVariables({QStringLiteral(" COD_ENTI ")});
        b.SetAliasField(alias);
        const QString got = b.CondicionValidacion(ds.FieldByName(field));
        // Put back before the comparison, which returns from the function when it fails.
        SetFormatSettings(saved);
        QCOMPARE(got, condition);
    }

    void conditionGoesAfterTheFirstWhere_data()
    {
        QTest::addColumn<QStringList>("sql");
        QTest::addColumn<QStringList>("expected");
        const QString c = QStringLiteral(" X = 1 ");
        // The new line is WHERE, a blank and the condition with its own leading blank, which gives
        // the two blanks expected here.
        QTest::newRow("no WHERE: a new last line")
            << QStringList{"SELECT A", "FROM T"} << QStringList{"SELECT A", "FROM T", "WHERE  X = 1 "};
        // The keyword is found in any case and stays as written. Only the first one counts: the
        // WHERE that ends the third line is left as it is.
        QTest::newRow("lower-case where on the second line")
            << QStringList{"SELECT A FROM T", "where B = 2", "AND C = 3 WHERE"}
            << QStringList{"SELECT A FROM T", "where X = 1  and  B = 2", "AND C = 3 WHERE"};
        QTest::newRow("WHERE in the middle of a line")
            << QStringList{"SELECT A FROM T WHERE B = 2"} << QStringList{"SELECT A FROM T WHERE X = 1  and  B = 2"};
    }
    void conditionGoesAfterTheFirstWhere()
    {
        QFETCH(QStringList, sql);
        QFETCH(QStringList, expected);
        // Changes the list in place; sql is this function's own copy of the row's data.
        TZPField::InsertarCondicion(sql, QStringLiteral(" X = 1 "));
        QCOMPARE(sql, expected);
    }
};

// Supplies main(), which runs the private slots in the order they are declared. A slot ending in
// _data is not a test itself but fills the table for the slot of the same name.
QTEST_MAIN(TestZPField)
#include "tst_zpfield.moc"
