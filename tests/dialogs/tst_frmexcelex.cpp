// The export field chooser: which fields it offers for each export and user
// type, how the four buttons and the double click move items, and the choice
// handed to the Excel writer and to the desktop-database export.
#include "dialogs/UGnExcex.h"

#include "controls/ZsLsCod.h"
#include "data/USClientDataSet.h"
#include "dialogs/UZAccessExport.h"
#include "dialogs/xlExcelExport.h"
#include "platform/gui/Shell.h"
#include "ScriptedPrompt.h"
#include "TempRoot.h"
#include "WorkbookReader.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

// Field types and kinds are columns of the test table, which stores its values in QVariant, so
// both must be registered.
Q_DECLARE_METATYPE(TFieldType)
Q_DECLARE_METATYPE(TFieldKind)

namespace {

// Fills a data set with one field for each case of the chooser: plain, memo, hidden, calculated
// and audit. The fields and the calculation handler are set before CreateDataSet, and the two
// records after it.
void Campos(TClientDataSet &ds)
{
    // This name is also the table name that the database export test looks up later.
    ds.SetName(QStringLiteral("QryBpSindi"));
    ds.AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint).SetDisplayLabel(QStringLiteral("Empresa"));
    ds.AddField(QStringLiteral("NOM_SIND"), TFieldType::ftString, 60).SetDisplayLabel(QStringLiteral("Nombre"));
    ds.AddField(QStringLiteral("OBJ_SIND"), TFieldType::ftMemo);
    ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger).SetVisible(false);
    ds.AddField(QStringLiteral("DtfEstado"), TFieldType::ftString, 10, fkCalculated)
        .SetDisplayLabel(QStringLiteral("Estado"));
    // The audit name is in lower case on purpose: it must be recognised all the same, and must
    // reach the exported table as written.
    ds.AddField(QStringLiteral("act_usua"), TFieldType::ftString, 10).SetDisplayLabel(QStringLiteral("Usuario"));
    ds.AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
    // DtfEstado is never set in the loop below; its value comes from this handler for each record.
    ds.OnCalcFields = [](TDataSet &d) { d.FieldByName(QStringLiteral("DtfEstado")).SetAsString(QStringLiteral("Activo")); };
    ds.CreateDataSet();
    for (int i = 1; i <= 2; ++i) {
        ds.Append();
        ds.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(1);
        ds.FieldByName(QStringLiteral("NOM_SIND")).SetAsString(QStringLiteral("Sindicato %1").arg(i));
        ds.FieldByName(QStringLiteral("RMT_SIND")).SetAsInteger(i);
        ds.FieldByName(QStringLiteral("act_usua")).SetAsString(QStringLiteral("ADMIN"));
        ds.Post();
    }
}

// Runs `pasos` on the dialog once it is shown modally.
void AlMostrar(TFrmExcelex &dlg, std::function<void()> pasos)
{
    // The modal call blocks, so the steps must be queued before it and run inside its event loop.
    // The function is moved into the lambda because AlMostrar returns before the timer fires. With
    // dlg as context, the steps are dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &dlg, [&dlg, pasos = std::move(pasos)] {
        QTRY_VERIFY(dlg.isVisible());
        pasos();
    });
}

// Rows are positions in the list as it stands now, and they shift after each move. The old
// selection is cleared so that just these rows are marked.
void Marcar(TZsListCodigo *lista, const QList<int> &filas)
{
    lista->clearSelection();
    for (int f : filas)
        lista->item(f)->setSelected(true);
}

} // namespace

// Tests the chooser at three levels: the eligibility rule on plain values, the moves between
// lists, and full exports whose files are read back. In the full exports AlMostrar queues the
// clicks, the modal call then runs them, and the results are checked after it returns. File names
// come from a scripted prompt, so no save window waits for a person.
class TestFrmExcelex : public QObject {
    Q_OBJECT
private slots:
    void eligibleFields_data();
    void eligibleFields();
    void movingItems();
    void layout();
    void excelExportOfTheChosenFields();
    void accessExportOfTheChosenFields();
    void closingExportsNothing();
};

// Each row gives one field and one user type, with a separate answer for Excel and for Access. The
// two answers differ only for calculated and lookup fields.
void TestFrmExcelex::eligibleFields_data()
{
    QTest::addColumn<QString>("nombre");
    QTest::addColumn<TFieldType>("tipo");
    QTest::addColumn<TFieldKind>("clase");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("excel");
    QTest::addColumn<bool>("access");
    using T = TFieldType;
    QTest::newRow("string") << "NOM_SIND" << T::ftString << fkData << true << "C" << true << true;
    // Being hidden excludes the field even for user type A.
    QTest::newRow("hidden") << "RMT_SIND" << T::ftInteger << fkData << false << "A" << false << false;
    // The audit names are refused to user types C and D and offered to A.
    QTest::newRow("audit, C") << "ACT_USUA" << T::ftString << fkData << true << "C" << false << false;
    QTest::newRow("audit, D, lower case") << "act_hora" << T::ftDateTime << fkData << true << "D" << false << false;
    QTest::newRow("audit, A") << "ACT_ESTA" << T::ftString << fkData << true << "A" << true << true;
    QTest::newRow("memo") << "OBJ_SIND" << T::ftMemo << fkData << true << "A" << false << false;
    QTest::newRow("blob") << "LOG_SIND" << T::ftBlob << fkData << true << "A" << false << false;
    QTest::newRow("graphic") << "LOG_SIND" << T::ftGraphic << fkData << true << "A" << false << false;
    // Offered to Excel but not to Access, where the field has to be of kind fkData.
    QTest::newRow("calculated") << "DtfEstado" << T::ftString << fkCalculated << true << "C" << true << false;
    QTest::newRow("lookup") << "DtfNombre" << T::ftString << fkLookup << true << "C" << true << false;
    QTest::newRow("boolean") << "IND_X" << T::ftBoolean << fkData << true << "C" << true << true;
}

void TestFrmExcelex::eligibleFields()
{
    QFETCH(QString, nombre);
    QFETCH(TFieldType, tipo);
    QFETCH(TFieldKind, clase);
    QFETCH(bool, visible);
    QFETCH(QString, usuario);
    // The rule works on this small description of a field, so no data set is needed.
    const TCampoOfrecido campo{nombre, tipo, clase, visible};
    QTEST(CampoElegible(campo, usuario, TDestinoExportacion::Excel), "excel");
    QTEST(CampoElegible(campo, usuario, TDestinoExportacion::Access), "access");
}

void TestFrmExcelex::movingItems()
{
    // Texts and codes are parallel lists: the same position means the same item, so every move
    // must change both.
    TListaExportable a{{"Uno", "Dos", "Tres", "Cuatro"}, {"C1", "C2", "C3", "C4"}};
    TListaExportable b{{"Cero"}, {"C0"}};
    // Selected items go in list order, whatever order they were marked in.
    MoverSeleccionados(a, b, {3, 1});
    QCOMPARE(a.Textos, (QStringList{"Uno", "Tres"}));
    QCOMPARE(a.Codigos, (QStringList{"C1", "C3"}));
    QCOMPARE(b.Textos, (QStringList{"Cero", "Dos", "Cuatro"}));
    QCOMPARE(b.Codigos, (QStringList{"C0", "C2", "C4"}));
    // The moved items go after those already there: C0, C2 and C4 follow C1 and C3.
    MoverTodos(b, a);
    QCOMPARE(a.Codigos, (QStringList{"C1", "C3", "C0", "C2", "C4"}));
    QVERIFY(b.Textos.isEmpty() && b.Codigos.isEmpty());
    // An empty selection moves nothing, so all five items stay.
    MoverSeleccionados(a, b, {});
    QCOMPARE(a.Codigos.size(), 5);

    // The dialog's buttons and double click over the same rules.
    TFrmExcelex dlg;
    // Texts and codes are set separately and must be in the same order.
    dlg.LstDisponibles->SetItems({"Uno", "Dos", "Tres"});
    dlg.LstDisponibles->SetCodigos({"C1", "C2", "C3"});
    Marcar(dlg.LstDisponibles, {0, 2});
    dlg.SpbDerecha->click();
    QCOMPARE(dlg.LstSeleccionados->Codigos(), (QStringList{"C1", "C3"}));
    QCOMPARE(dlg.LstSeleccionados->Items(), (QStringList{"Uno", "Tres"}));
    // Only "Dos" was left, so C2 is added behind C1 and C3.
    dlg.SpbTodosDerecha->click();
    QCOMPARE(dlg.LstSeleccionados->Codigos(), (QStringList{"C1", "C3", "C2"}));
    QVERIFY(dlg.LstDisponibles->Codigos().isEmpty());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Marcar(dlg.LstSeleccionados, {1});
    // The row is marked first and the signal is then emitted directly, so no mouse position is
    // needed. Row 1 of C1, C3, C2 is C3, which goes back to the available list.
    emit dlg.LstSeleccionados->itemDoubleClicked(dlg.LstSeleccionados->item(1));
    QCOMPARE(dlg.LstDisponibles->Codigos(), (QStringList{"C3"}));
    QCOMPARE(dlg.LstSeleccionados->Codigos(), (QStringList{"C1", "C2"}));
    dlg.SpbTodosIzquierda->click();
    QCOMPARE(dlg.LstDisponibles->Codigos(), (QStringList{"C3", "C1", "C2"}));
    // From C3, C1, C2 row 1 is C1. Sent right and back again it lands at the end, giving C3, C2,
    // C1: an item does not return to its old place.
    Marcar(dlg.LstDisponibles, {1});
    dlg.SpbDerecha->click();
    Marcar(dlg.LstSeleccionados, {0});
    dlg.SpbIzquierda->click();
    QCOMPARE(dlg.LstDisponibles->Codigos(), (QStringList{"C3", "C2", "C1"}));
    dlg.hide();
}

void TestFrmExcelex::layout()
{
    TFrmExcelex dlg;
    QCOMPARE(dlg.size(), QSize(432, 348));
    QCOMPARE(dlg.LblTitulo->text(), QStringLiteral("Exportar"));
    QCOMPARE(dlg.LblSubtitulo->text(), QStringLiteral("Selección de Datos"));
    QCOMPARE(dlg.LblDisponibles->text(), QStringLiteral("Datos Disponibles"));
    QCOMPARE(dlg.LblSeleccionados->text(), QStringLiteral("Datos Seleccionados"));
    QCOMPARE(dlg.LstDisponibles->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(dlg.LstSeleccionados->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(dlg.BtnAceptar->text(), QStringLiteral("&Aceptar"));
    QVERIFY(dlg.BtnAceptar->isDefault());
    QCOMPARE(dlg.BtnCerrar->text(), QStringLiteral("&Cerrar"));
    // The window hides its close button, so the dialog is left through its own buttons.
    QVERIFY(!(dlg.windowFlags() & Qt::WindowCloseButtonHint));
    // Positions are final only after the window is shown and laid out, so the comparisons below
    // wait for that.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The four buttons, top to bottom, between the lists.
    QVERIFY(dlg.SpbDerecha->y() < dlg.SpbTodosDerecha->y());
    QVERIFY(dlg.SpbTodosDerecha->y() < dlg.SpbIzquierda->y());
    QVERIFY(dlg.SpbIzquierda->y() < dlg.SpbTodosIzquierda->y());
    QVERIFY(dlg.LstDisponibles->geometry().right() < dlg.SpbDerecha->x());
    QVERIFY(dlg.SpbDerecha->geometry().right() < dlg.LstSeleccionados->x());
    // A picture is saved only when the variable names a folder. The lists are filled with texts
    // alone, because nothing is exported here.
    const QString shots = qEnvironmentVariable("ZELTA_SHOT_DIR");
    if (!shots.isEmpty()) {
        dlg.LstDisponibles->SetItems({QStringLiteral("Empresa"), QStringLiteral("Nombre")});
        dlg.LstSeleccionados->SetItems({QStringLiteral("Constitución")});
        QApplication::processEvents();
        QVERIFY(dlg.grab().save(shots + QStringLiteral("/export-field-chooser.png")));
    }
}

void TestFrmExcelex::excelExportOfTheChosenFields()
{
    TempRoot root;
    TClientDataSet ds;
    Campos(ds);
    // Replaces the action that opens a finished file, so that the test does not start a program on
    // the desktop. The former opener is kept and put back after the export.
    auto anterior = Shell::setOpener([](const QUrl &) { return true; });
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("elegidos.xlsx"));
    // The answer must be in place before the export starts, because the save prompt comes up
    // during the modal call.
    prompt->expectSaveFile(archivo);

    TFrmExcelex dlg;
    QString titulo;
    QStringList ofrecidos;
    // Title and offered codes are copied while the dialog is open and compared after it closes.
    // Capturing by reference works because the modal call below returns before these variables go
    // away.
    AlMostrar(dlg, [&] {
        titulo = dlg.windowTitle();
        ofrecidos = dlg.LstDisponibles->Codigos();
        QVERIFY(dlg.LstSeleccionados->Codigos().isEmpty());
        // The calculated field first, then the name.
        Marcar(dlg.LstDisponibles, {2});
        dlg.SpbDerecha->click();
        Marcar(dlg.LstDisponibles, {1});
        dlg.SpbDerecha->click();
        dlg.BtnAceptar->click();
    });
    dlg.PStGn_CamposExp(&ds, QStringLiteral("C"));
    Shell::setOpener(anterior);

    QCOMPARE(titulo, QStringLiteral("Zelta HCM - Exportar Excel"));
    // Of the seven fields, user type C loses the memo, the hidden one and both audit fields.
    QCOMPARE(ofrecidos, (QStringList{"COD_EMPR", "NOM_SIND", "DtfEstado"}));
    // The order of choice is kept, not the order of the data set, and it decides the columns of
    // the sheet.
    QCOMPARE(dlg.xlExcelExport1->Campos, (QStringList{"DtfEstado", "NOM_SIND"}));
    WorkbookReader wb(archivo);
    QVERIFY2(wb.ok(), qPrintable(wb.error()));
    // Row 1 holds the display labels and the records start at row 2, so row 3 is the second
    // record.
    QCOMPARE(wb.cell("A1").value, QStringLiteral("Estado"));
    QCOMPARE(wb.cell("B1").value, QStringLiteral("Nombre"));
    QCOMPARE(wb.cell("A3").value, QStringLiteral("Activo"));
    QCOMPARE(wb.cell("B3").value, QStringLiteral("Sindicato 2"));
    QCOMPARE(wb.columnCount(), 2);
}

void TestFrmExcelex::accessExportOfTheChosenFields()
{
    TempRoot root;
    TClientDataSet ds;
    Campos(ds);
    ScopedScriptedPrompt prompt;
    const QString archivo = root.file(QStringLiteral("elegidos.sqlite"));
    prompt->expectSaveFile(archivo);

    TFrmExcelex dlg;
    QString titulo;
    QStringList ofrecidos;
    AlMostrar(dlg, [&] {
        titulo = dlg.windowTitle();
        ofrecidos = dlg.LstDisponibles->Codigos();
        // Everything offered is moved, so the exported fields can be compared with the offered
        // list itself.
        dlg.SpbTodosDerecha->click();
        dlg.BtnAceptar->click();
    });
    dlg.AccessExport(&ds, QStringLiteral("A"));
    QCOMPARE(titulo, QStringLiteral("Zelta HCM - Exportar MS Access"));
    QCOMPARE(dlg.FUsuario, QStringLiteral("A"));
    // An auditor sees the audit columns; no calculated field for the database.
    QCOMPARE(ofrecidos, (QStringList{"COD_EMPR", "NOM_SIND", "act_usua", "ACT_HORA"}));
    QCOMPARE(dlg.ZAccessExport1->Campos(), ofrecidos);
    {
        // A connection with its own name leaves the default one alone. The inner block ends the
        // life of db and the record before removeDatabase, which Qt requires to happen when no
        // copy is in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("lectura"));
        db.setDatabaseName(archivo);
        QVERIFY(db.open());
        const QSqlRecord r = db.record(QStringLiteral("QryBpSindi"));
        // The four chosen fields and no others; the third keeps its lower case name.
        QCOMPARE(r.count(), 4);
        QCOMPARE(r.fieldName(2), QStringLiteral("act_usua"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("lectura"));
}

void TestFrmExcelex::closingExportsNothing()
{
    TClientDataSet ds;
    Campos(ds);
    ScopedScriptedPrompt prompt;   // no file is asked for
    TFrmExcelex dlg;
    AlMostrar(dlg, [&] {
        // Fields are moved first, so the empty result below shows that Cerrar discards a choice
        // already made.
        dlg.SpbTodosDerecha->click();
        dlg.BtnCerrar->click();
    });
    dlg.PStGn_CamposExp(&ds, QStringLiteral("A"));
    QVERIFY(dlg.xlExcelExport1->Campos.isEmpty());
    // No prompt was recorded, so the dialog closed before asking for a file name.
    QVERIFY(prompt->records().isEmpty());
}

// The tests show real widgets, so a full QApplication is needed here.
QTEST_MAIN(TestFrmExcelex)
#include "tst_frmexcelex.moc"
