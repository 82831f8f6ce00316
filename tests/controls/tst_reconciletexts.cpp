// The texts of the dialog for a refused row: the kind of change, the
// choices with their access keys, what the user can do, and the server's
// column names replaced by the fields' labels.

#include "controls/ReconcileTexts.h"

#include <QtTest>

// Checks the Spanish texts that ReconcileTexts builds for a refused row. A test with a _data
// partner runs once for each row of that table, reads its columns by name with QFETCH and compares
// whole strings, so a change of wording has to be made here as well. The first tests turn an enum
// value into a text. The later ones work on a server message or a column name, with names and
// labels held in parallel lists. No state passes from one test to another, so they can run alone
// or in any order.
class TstReconcileTexts : public QObject {
    Q_OBJECT
private slots:
    // Insert and modify share one instruction, because both leave a record on screen to correct; a
    // refused delete needs its own. The kind travels as an int and is cast back before the call,
    // so the enum need not be registered as a metatype.
    void kindsOfChange_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("instruction");
        QTest::newRow("insert") << int(TUpdateKind::ukInsert) << "Tipo de cambio: Nuevo registro"
                                << "La base de datos no guardó el registro. Corríjalo según el motivo y guárdelo de "
                                   "nuevo, o escoja Cancelar para deshacer el cambio.";
        QTest::newRow("modify") << int(TUpdateKind::ukModify) << "Tipo de cambio: Modificación"
                                << "La base de datos no guardó el registro. Corríjalo según el motivo y guárdelo de "
                                   "nuevo, o escoja Cancelar para deshacer el cambio.";
        QTest::newRow("delete") << int(TUpdateKind::ukDelete) << "Tipo de cambio: Eliminación"
                                << "La base de datos no eliminó el registro. Escoja Cancelar para volver a verlo; "
                                   "podrá eliminarlo cuando se resuelva lo que dice el motivo.";
    }
    void kindsOfChange()
    {
        QFETCH(int, kind);
        QFETCH(QString, line);
        QFETCH(QString, instruction);
        QCOMPARE(ReconcileTexts::UpdateTypeLine(TUpdateKind(kind)), line);
        QCOMPARE(ReconcileTexts::Instruction(TUpdateKind(kind)), instruction);
    }

    void choices_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("hint");
        QTest::newRow("skip") << int(raSkip) << "&Omitir"
                              << "Deja el cambio pendiente y el registro en edición para corregirlo.";
        QTest::newRow("cancel") << int(raCancel) << "&Cancelar" << "Deshace el cambio: el registro queda como estaba.";
        QTest::newRow("correct") << int(raCorrect) << "Co&rregir"
                                 << "Conserva los valores nuevos y deja el registro en edición para corregirlo.";
        QTest::newRow("refresh") << int(raRefresh) << "Ac&tualizar"
                                 << "Deshace el cambio y vuelve a leer los datos de la base de datos.";
        QTest::newRow("merge") << int(raMerge) << "Co&mbinar"
                               << "Deja en pantalla los valores nuevos sin guardarlos en la base de datos.";
    }
    void choices()
    {
        QFETCH(int, action);
        QFETCH(QString, text);
        QFETCH(QString, hint);
        QCOMPARE(ReconcileTexts::ActionText(TReconcileAction(action)), text);
        QCOMPARE(ReconcileTexts::ActionHint(TReconcileAction(action)), hint);
    }

    // Every choice of the dialog has an access key of its own.
    void choicesHaveDistinctAccessKeys()
    {
        QSet<QChar> keys;
        // The list is written out by hand: an action added to the dialog is checked here only once
        // it is named in it too.
        for (const TReconcileAction a : {raSkip, raCancel, raCorrect, raRefresh, raMerge}) {
            const QString text = ReconcileTexts::ActionText(a);
            const qsizetype at = text.indexOf(QLatin1Char('&'));
            // An ampersand at the very end would mark no letter, so the second condition also
            // keeps at + 1 inside the text.
            QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
            // Access keys ignore case, so the letters are compared in lower case. The present
            // texts give o, c, r, t and m; marking the first letter of "Corregir" would repeat the
            // c of "Cancelar" and fail here.
            const QChar key = text.at(at + 1).toLower();
            QVERIFY2(!keys.contains(key), qPrintable(text));
            keys.insert(key);
        }
    }

    void columnNamesBecomeLabels_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("shown");
        // FEC_NOMB stands before FEC_NOMB_ANT on purpose: a plain replacement in list order would
        // spoil the longer name before its own turn came.
        const QStringList names{"COD_EMPL", "RMT_CARG", "FEC_NOMB", "FEC_NOMB_ANT"};
        const QStringList labels{"Código Empleado", "Código Cargo", "Fecha Nombramiento", "Fecha Anterior"};
        QTest::newRow("a required column")
            << "Falta el valor de FEC_NOMB: escríbalo y guarde de nuevo." << names << labels
            << "Falta el valor de Fecha Nombramiento: escríbalo y guarde de nuevo.";
        QTest::newRow("a key of two columns")
            << "Ya existe un registro con la misma clave (COD_EMPL 1010000097, RMT_CARG 2): cambie esos valores y "
               "guarde de nuevo."
            << names << labels
            << "Ya existe un registro con la misma clave (Código Empleado 1010000097, Código Cargo 2): cambie esos "
               "valores y guarde de nuevo.";
        // FEC_NOMB is also the start of FEC_NOMB_ANT and the end of XFEC_NOMB. Replacing it inside
        // them would give "Fecha Nombramiento_ANT" and "XFecha Nombramiento"; an unlisted name
        // such as XFEC_NOMB has to come through untouched.
        QTest::newRow("whole names only")
            << "FEC_NOMB_ANT, XFEC_NOMB y FEC_NOMB" << names << labels << "Fecha Anterior, XFEC_NOMB y Fecha Nombramiento";
        QTest::newRow("a field without a label of its own keeps its name")
            << "Falta el valor de RES_NOMB." << QStringList{"RES_NOMB"} << QStringList{"RES_NOMB"}
            << "Falta el valor de RES_NOMB.";
        // Four names meet an empty list of labels here, so the lists cannot be assumed to have the
        // same length. A name without a partner stays as the server wrote it.
        QTest::newRow("no labels") << "Falta el valor de FEC_NOMB." << names << QStringList{}
                                   << "Falta el valor de FEC_NOMB.";
        // In a regular expression replacement \1 would stand for a captured group. The label has
        // to be inserted literally, with its dollar sign, backslash and dot intact.
        QTest::newRow("a label with a regular expression's characters")
            << "Falta el valor de NRO_CONT." << QStringList{"NRO_CONT"} << QStringList{"Nro. Contrato $1 \\1"}
            << "Falta el valor de Nro. Contrato $1 \\1.";
    }
    void columnNamesBecomeLabels()
    {
        QFETCH(QString, message);
        QFETCH(QStringList, names);
        QFETCH(QStringList, labels);
        QFETCH(QString, shown);
        QCOMPARE(ReconcileTexts::WithLabels(message, names, labels), shown);
    }

    void fieldsAreNamedByTheirLabels_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a label of its own") << "FEC_NOMB" << "Fecha Nombramiento" << "Fecha Nombramiento";
        // A real label wins over the built-in word: ACT_HORA shows "Fecha Registro" here and falls
        // back to "Fecha" only when its label is empty.
        QTest::newRow("an audit column labelled by its dataset") << "ACT_HORA" << "Fecha Registro" << "Fecha Registro";
        // A label equal to the column name counts as no label, just like an empty one. The
        // built-in word is used then, and a column without such a word, like RMT_VIGE, keeps its
        // name.
        QTest::newRow("audit user") << "ACT_USUA" << "ACT_USUA" << "Usuario";
        QTest::newRow("audit time") << "ACT_HORA" << "" << "Fecha";
        QTest::newRow("audit state") << "ACT_ESTA" << "ACT_ESTA" << "Estado";
        QTest::newRow("company") << "COD_EMPR" << "COD_EMPR" << "Empresa";
        QTest::newRow("no label at all") << "RMT_VIGE" << "RMT_VIGE" << "RMT_VIGE";
    }
    void fieldsAreNamedByTheirLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(ReconcileTexts::FieldLabel(name, label), shown);
    }

    void fieldTheReasonIsAbout_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("field");
        QTest::newRow("one column") << "Falta el valor de FEC_NOMB: escríbalo y guarde de nuevo." << 2;
        // First means first in the message, not in the list: COD_EMPL has index 0 and is mentioned
        // too, but RMT_CARG comes earlier in the text, so the result is 1.
        QTest::newRow("the first of two")
            << "Ya existe un registro con la misma clave (RMT_CARG 2, COD_EMPL 1010000097): cambie esos valores." << 1;
        QTest::newRow("inside a longer name only") << "Falta el valor de FEC_NOMB_ANT." << -1;
        // The label "Código Empleado" does not count as a mention of COD_EMPL; only the column
        // name itself does. The search therefore has to see the server's message before WithLabels
        // replaces the names.
        QTest::newRow("none") << "Código Empleado: no existe el empleado 999 en la empresa." << -1;
    }
    void fieldTheReasonIsAbout()
    {
        QFETCH(QString, message);
        QFETCH(int, field);
        QCOMPARE(ReconcileTexts::FirstMentioned(message, {"COD_EMPL", "RMT_CARG", "FEC_NOMB"}), field);
    }
};

// Creates a QCoreApplication only, so the texts must be obtainable without widgets or a display.
QTEST_GUILESS_MAIN(TstReconcileTexts)
#include "tst_reconciletexts.moc"
