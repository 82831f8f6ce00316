/*
 * Drives real notes windows and notes buttons against a database that stays up for the whole run.
 * Nearly every form test hands alMostrar a lambda with its clicks and checks, then opens the form
 * through PGenerarNotas, PGenerarNotaUnica or PVerNota; the lambda has run by the time that call
 * returns, so results it captured can be compared afterwards. Rows written by one test remain for
 * the next ones. Most tests therefore use a form name of their own, while FrmBpSindi and FrmVistas
 * are shared and make the order of the slots matter. What must have reached the server is read
 * back with plain SQL.
 */
#pragma once
// The notes form and the notes button on the demo database: who sees
// which notes, the numbering, a new note's values, the alert check box and
// the checks before saving, editing with the server's time, deleting, the
// files, and the button's picture as its dataset moves and posts.
#include "NotesFixture.h"

#include "controls/DBChoiceControls.h"
#include "controls/DBEditControls.h"
#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/Zdbcmcod.h"
#include "controls/ZsFecha.h"
#include "data/DBClient.h"
#include "notes/ZNotas.h"
#include "platform/gui/Shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

class TestFrmNotas : public QObject {
    Q_OBJECT
public:
    // The flag is just stored here. The database starts in initTestCase, which can still skip the
    // run when PostgreSQL was asked for and is not ready.
    explicit TestFrmNotas(bool postgres) { fx.pg = postgres; }

private:
    // One fixture serves all tests. Its connection is lent to forms and buttons as a raw pointer,
    // so it has to outlive them: fx.stop() belongs in cleanupTestCase and nowhere earlier.
    NotesFixture fx;

    // The visible notes of a scope: how many the list shows and what the
    // existence check says.
    std::pair<int, bool> visibles(const QString &usuario, const QString &campo, const QString &valor)
    {
        // Starts at a value no data row expects, so a form that never gets as far as the lambda
        // fails the comparison instead of passing as an empty list.
        int lista = -1;
        {
            // The inner block destroys this form before the second one is built, so the existence
            // check below cannot lean on a dataset that the list has already opened.
            TFrmNotas f;
            NotesFixture::alMostrar(f, [&] { lista = f.QryGnNotas.RecordCount(); });
            f.PGenerarNotas(nullptr, fx.conn.get(), usuario, QStringLiteral("FrmBpSindi"),
                            QStringLiteral("Sindicatos"), campo, QStringLiteral("Código"), valor);
        }
        TFrmNotas f;
        // This asks without showing a window, which is why there is no alMostrar around it. Both
        // answers come back as a pair so that the caller can hold them against each other.
        const bool existe = f.PExistenNotas(nullptr, fx.conn.get(), usuario, QStringLiteral("FrmBpSindi"), campo,
                                            valor, valor);
        return {lista, existe};
    }

    // Presses a navigator's button as the user does (errors reach the
    // application's handler, which shows them).
    static void pulsar(TZNavegador *n, TNavigateBtn b)
    {
        QToolButton *button = n->Button(b);
        // Clicking a disabled QToolButton does nothing, so without this check a wrongly disabled
        // button would surface later as a puzzling dataset state. A failure here returns from this
        // helper alone; the calling test carries on and may report further mismatches.
        QVERIFY2(button && button->isEnabled(), qPrintable(n->objectName()));
        button->click();
    }
    static void post(TFrmNotas &f) { pulsar(f.ZNvgNotas, nbPost); }
    int notasDe(const QString &forma)
    {
        // Counts the rows stored under a form name whatever their user, type or record, so it can
        // be higher than what a given user's list shows.
        return fx.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = :F"), {{"F", forma}}).toInt();
    }

private slots:
    void initTestCase()
    {
        // The test comes before fx.start(), so nothing is started when the cluster is not there.
        // QSKIP in initTestCase makes Qt Test skip the remaining test functions as well.
        if (fx.pg && !DemoDatabase::postgresReady())
            QSKIP(DemoDatabase::kSkipMessage);
        QVERIFY(fx.start());
        // Besides the demo's notes (1: ADMIN's generic screen note; 2: ADMIN's
        // own note of union 1, with OPERADOR as alternate user).
        fx.nota(QStringLiteral("FrmBpSindi"), 3, QStringLiteral("OPERADOR"), QStringLiteral("U"),
                QStringLiteral("RMT_SIND"), QStringLiteral("1"));
        // The same union and author as note 3, but type G: ADMIN and AUDITOR see this one and not
        // note 3. The pair is what separates the "own" from the "generic" rows in the visibility
        // table.
        fx.nota(QStringLiteral("FrmBpSindi"), 4, QStringLiteral("OPERADOR"), QStringLiteral("G"),
                QStringLiteral("RMT_SIND"), QStringLiteral("1"));
        // Record 12 begins with the same digit as record 1. That gives the value "1%" something
        // more to match, and later gives the button test a second key that has notes.
        fx.nota(QStringLiteral("FrmBpSindi"), 5, QStringLiteral("ADMIN"), QStringLiteral("U"),
                QStringLiteral("RMT_SIND"), QStringLiteral("12"));
        // The quote in the value is the point of this note. The visibility table looks it up, and
        // printingARecordWhoseValueHasAQuote expects it on paper as note 6.
        fx.nota(QStringLiteral("FrmBpSindi"), 6, QStringLiteral("ADMIN"), QStringLiteral("U"),
                QStringLiteral("NOM_SIND"), QStringLiteral("O'Brien"));
        // Null field and value make this a note of the screen itself rather than of a record.
        // Being type U, it raises OPERADOR's screen count to 2 and leaves ADMIN's and AUDITOR's at
        // 1.
        fx.nota(QStringLiteral("FrmBpSindi"), 7, QStringLiteral("OPERADOR"), QStringLiteral("U"), QVariant(),
                QVariant());
    }
    void cleanupTestCase() { fx.stop(); }

    // An empty field and value stand for the notes of the screen, a filled pair for those of one
    // record. The counts rest on demo notes 1 and 2 plus notes 3 to 7 from initTestCase, so adding
    // a FrmBpSindi note there means recounting these rows.
    void visibility_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<int>("count");
        QTest::newRow("screen: the author's generic note") << "ADMIN" << "" << "" << 1;
        QTest::newRow("screen: another's generic note and one's own") << "OPERADOR" << "" << "" << 2;
        QTest::newRow("screen: a third user sees the generic one") << "AUDITOR" << "" << "" << 1;
        QTest::newRow("record: own note and another's generic note") << "ADMIN" << "RMT_SIND" << "1" << 2;
        // Notes 3 (own) and 4 (own, generic) make the 2. Note 2 names OPERADOR as alternate user
        // and would make it 3 if that counted for visibility.
        QTest::newRow("record: the alternate user does not see the note") << "OPERADOR" << "RMT_SIND" << "1" << 2;
        QTest::newRow("record: a third user sees the generic one") << "AUDITOR" << "RMT_SIND" << "1" << 1;
        // The user is compared as a LIKE pattern, so "%" fits both authors: notes 2, 3 and 4 of
        // union 1 give 3.
        QTest::newRow("record: a user's code as a pattern") << "%" << "RMT_SIND" << "1" << 3;
        // The value is a pattern too. "1%" fits records 1 and 12, so ADMIN gets notes 2 and 4 from
        // the first and note 5 from the second.
        QTest::newRow("record: a value with % matches other records") << "ADMIN" << "RMT_SIND" << "1%" << 3;
        QTest::newRow("record without notes") << "ADMIN" << "RMT_SIND" << "99" << 0;
        QTest::newRow("record value with a quote") << "ADMIN" << "NOM_SIND" << "O'Brien" << 1;
        // The whole text, quotes included, is compared as a value. No note holds it, so the count
        // is 0, whereas an OR read as SQL would bring rows in.
        QTest::newRow("a quote cannot widen the search") << "ADMIN" << "NOM_SIND" << "x' OR '1'='1" << 0;
    }
    void visibility()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, campo);
        QFETCH(QString, valor);
        QFETCH(int, count);
        const auto [lista, existe] = visibles(usuario, campo, valor);
        QCOMPARE(lista, count);
        // The existence check has to agree with the list on each row, the patterns and the quotes
        // included, since the button's picture would otherwise promise notes that the form does
        // not show.
        QCOMPARE(existe, count > 0);
    }

    void aNewNoteOfARecordTakesItsValues()
    {
        ScopedScriptedPrompt prompt;
        // This text has 64 characters, so it tells the two fields apart: TEM_NOTA keeps the first
        // 50, which end exactly after "Industria", while CON_CAMP must hold all 64.
        const QString valor = QStringLiteral("Sindicato Nacional de Trabajadores de la Industria Metalmecánica");
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            QCOMPARE(f.windowTitle(), QStringLiteral("Sindicatos-Nombre-") + valor);
            QCOMPARE(f.StatusPanels[0]->text(), QStringLiteral("ADMIN"));
            QVERIFY(!f.StatusPanels[2]->text().isEmpty());
            pulsar(f.ZNvgNotas, nbInsert);
            TDataSet &n = f.QryGnNotas;
            QCOMPARE(n.State(), dsInsert);
            // Each entry is a field name and its expected value around one "=". The loop takes the
            // name from the part before it and rebuilds the same text from the dataset, so a
            // mismatch reports which field was wrong and not just two letters.
            const QStringList esperados{"ALE_NOTA=N", "MOS_NOTA=S", "TIP_ALER=U", "USU_NOTA=ADMIN", "USU_ALTE=ADMIN",
                                        "FOR_NOTA=FrmNuevas", "CAM_NOTA=NOM_SIND", "ACT_ESTA=A", "ACT_USUA=ADMIN",
                                        "CUM_ALER=N", "COR_ALER=N"};
            for (const QString &e : esperados) {
                const QString campo = e.section(QLatin1Char('='), 0, 0);
                QCOMPARE(campo + QLatin1Char('=') + n.FieldByName(campo).AsString(), e);
            }
            // A new note starts with ALE_NOTA at N, and priority and date belong to alerts. They
            // have to be null, not zero or an empty date, until "Alertas" is ticked.
            QVERIFY(n.FieldByName(QStringLiteral("PRI_ALER")).IsNull());
            QVERIFY(n.FieldByName(QStringLiteral("FEC_ALER")).IsNull());
            QCOMPARE(n.FieldByName(QStringLiteral("TEM_NOTA")).AsString(), valor.left(50));
            QCOMPARE(n.FieldByName(QStringLiteral("CON_CAMP")).AsString(), valor);
            // Compares with the clock of the machine running the test and allows a minute either
            // way for opening the form and filling the row.
            QVERIFY(qAbs(n.FieldByName(QStringLiteral("FEC_NOTA")).AsDateTime().secsTo(QDateTime::currentDateTime())) < 60);
            post(f);
            QCOMPARE(n.State(), dsBrowse);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmNuevas"),
                        QStringLiteral("Sindicatos"), QStringLiteral("NOM_SIND"), QStringLiteral("Nombre"), valor);
        // Reads the row after the form has closed, which shows that the post went through to the
        // table and did not stay in the form's dataset. The number is 1 because FrmNuevas had no
        // notes before.
        QSqlQuery q = fx.sql(QStringLiteral("SELECT RMT_NOTA, CON_CAMP, TEM_NOTA FROM GN_NOTAS WHERE FOR_NOTA = 'FrmNuevas'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), valor);
        QCOMPARE(q.value(2).toString(), valor.left(50));
    }

    void numbersRunPerScreenAndAreReusedAfterTheHighestIsDeleted()
    {
        ScopedScriptedPrompt prompt;
        TFrmNotas f;
        QList<int> numeros;
        NotesFixture::alMostrar(f, [&] {
            TDataSet &n = f.QryGnNotas;
            for (int i = 0; i < 2; ++i) {
                pulsar(f.ZNvgNotas, nbInsert);
                n.FieldByName(QStringLiteral("TEM_NOTA")).SetAsString(QStringLiteral("Tema %1").arg(i));
                post(f);
                numeros << n.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger();
            }
            // The navigator's delete asks once; the highest number goes.
            prompt->expectQuestion(mbYes, QStringLiteral("Desea Eliminar el Registro?"));
            // Moves to note 2 explicitly, because the delete acts on the current row and the test
            // needs the highest number to go, wherever the posts left the cursor.
            QVERIFY(n.Locate(QStringLiteral("RMT_NOTA"), Variant(2)));
            pulsar(f.ZNvgNotas, nbDelete);
            // The question is captioned with the screen title given to PGenerarNotas below, which
            // runs this lambda once the form is up.
            QCOMPARE(prompt->records().last().caption, QStringLiteral("Numeración"));
            pulsar(f.ZNvgNotas, nbInsert);
            n.FieldByName(QStringLiteral("TEM_NOTA")).SetAsString(QStringLiteral("Otra"));
            post(f);
            numeros << n.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger();
            QVERIFY(f.gBoModificado);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmNumeros"),
                        QStringLiteral("Numeración"), QString(), QString(), QString());
        // The two first posts take 1 and 2. Deleting 2 leaves 1 as the highest, so the third post
        // gets 2 again. A counter that only ever grew would give 3.
        QCOMPARE(numeros, QList<int>({1, 2, 2}));
        QCOMPARE(notasDe(QStringLiteral("FrmNumeros")), 2);
        // Another user's note on the same screen takes the next number too.
        TFrmNotas g;
        // This form belongs to another user and to record 5 instead of the bare screen. Getting 3
        // shows that the number comes from all rows of the form name, including those outside the
        // user's own list; numbering from the visible rows would clash with notes 1 and 2.
        NotesFixture::alMostrar(g, [&] {
            pulsar(g.ZNvgNotas, nbInsert);
            g.QryGnNotas.FieldByName(QStringLiteral("TEM_NOTA")).SetAsString(QStringLiteral("De otro"));
            post(g);
            QCOMPARE(g.QryGnNotas.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger(), 3);
        });
        g.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("OPERADOR"), QStringLiteral("FrmNumeros"),
                        QStringLiteral("Numeración"), QStringLiteral("RMT_SIND"), QStringLiteral("Código"),
                        QStringLiteral("5"));
    }

    void alertBoxAndTheChecksBeforePost()
    {
        ScopedScriptedPrompt prompt;
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            TDataSet &n = f.QryGnNotas;
            pulsar(f.ZNvgNotas, nbInsert);
            // Empties the subject at the start, whatever the insert put there, so that the subject
            // check further down has something to refuse.
            n.FieldByName(QStringLiteral("TEM_NOTA")).Clear();
            QVERIFY(!f.DBCBCUM_ALER->isEnabled());
            QVERIFY(!f.DBCPRI_ALER->isEnabled());
            // Ticking "Alertas": medium priority, the alert controls available.
            f.DBCBALE_NOTA->click();
            QCOMPARE(n.FieldByName(QStringLiteral("ALE_NOTA")).AsString(), QStringLiteral("S"));
            // The field stores a digit and the box shows a word: "1" is Media here, and "0"
            // appears as Alta in layoutAndViews.
            QCOMPARE(n.FieldByName(QStringLiteral("PRI_ALER")).AsString(), QStringLiteral("1"));
            QCOMPARE(n.FieldByName(QStringLiteral("MOS_NOTA")).AsString(), QStringLiteral("S"));
            QCOMPARE(f.DBCPRI_ALER->currentText(), QStringLiteral("Media"));
            for (QWidget *w : std::initializer_list<QWidget *>{f.DBCBCUM_ALER, f.DBEFEC_ALER, f.ZsFecha1,
                                                               f.DBCBCOR_ALER, f.DBCPRI_ALER, f.DBCBMOS_NOTA})
                QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
            // Without a date, the date's message even with no priority either.
            n.FieldByName(QStringLiteral("PRI_ALER")).Clear();
            // The answer is queued before the click that raises the message, because the box opens
            // inside post(). Date, priority and subject are all missing now, and the checks report
            // one at a time in that order; the steps below fill them in one by one to reach the
            // next message.
            prompt->expectMessage(mbOK, QStringLiteral("No Existe Fecha de Control Para Cumplimiento de Alerta!!"));
            post(f);
            // A refused post must leave the row in insert state with its values, so that the user
            // can correct it and post again. The later attempts depend on this.
            QCOMPARE(n.State(), dsInsert);
            n.FieldByName(QStringLiteral("FEC_ALER")).SetAsDateTime(QDateTime(QDate(2026, 3, 1), QTime(0, 0)));
            prompt->expectMessage(mbOK, QStringLiteral("No Existe Prioridad de Alerta!!"));
            post(f);
            QCOMPARE(n.State(), dsInsert);
            f.DBCPRI_ALER->setCurrentIndex(0);
            // The field is written as well as the box, so the subject check is reached whether or
            // not moving the box from code passes its value on to the dataset.
            n.FieldByName(QStringLiteral("PRI_ALER")).SetAsString(QStringLiteral("0"));
            prompt->expectMessage(mbOK, QStringLiteral("No Existe Tema/Objeto de NOTA/ALERTA!!!"));
            post(f);
            QCOMPARE(n.State(), dsInsert);
            // Clearing "Alertas" empties date and priority and clears the flags.
            f.DBCBCUM_ALER->click();
            // Ticks the flag so that unticking "Alertas" has an S to turn back. MOS_NOTA is
            // already S from the insert, so both flags really change in the loop below.
            QCOMPARE(n.FieldByName(QStringLiteral("CUM_ALER")).AsString(), QStringLiteral("S"));
            f.DBCBALE_NOTA->click();
            QVERIFY(n.FieldByName(QStringLiteral("FEC_ALER")).IsNull());
            QVERIFY(n.FieldByName(QStringLiteral("PRI_ALER")).IsNull());
            for (const char *c : {"CUM_ALER", "COR_ALER", "MOS_NOTA"})
                QCOMPARE(n.FieldByName(QLatin1String(c)).AsString(), QStringLiteral("N"));
            QCOMPARE(f.DBCPRI_ALER->currentIndex(), -1);
            QVERIFY(!f.DBCBCUM_ALER->isChecked());
            QVERIFY(!f.DBEFEC_ALER->isEnabled());
            // The disabled date edit also has to look disabled: its background takes the form's
            // button colour.
            QCOMPARE(f.DBEFEC_ALER->palette().color(QPalette::Base), f.palette().color(QPalette::Button));
            // With ALE_NOTA back at N, the empty date and priority no longer stop the post. The
            // subject is the one thing filled in here, and that is enough to reach dsBrowse.
            n.FieldByName(QStringLiteral("TEM_NOTA")).SetAsString(QStringLiteral("Ya no es alerta"));
            post(f);
            QCOMPARE(n.State(), dsBrowse);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmAlertas"),
                        QStringLiteral("Alertas"), QString(), QString(), QString());
        QCOMPARE(fx.scalar(QStringLiteral("SELECT ALE_NOTA FROM GN_NOTAS WHERE FOR_NOTA = 'FrmAlertas'")).toString(),
                 QStringLiteral("N"));
    }

    void editingTakesTheServersTime()
    {
        ScopedScriptedPrompt prompt;
        // Inserted by SQL so that the form meets a finished row and goes through edit, not insert;
        // the state letter can then be seen changing to M.
        fx.nota(QStringLiteral("FrmEdicion"), 1, QStringLiteral("ADMIN"), QStringLiteral("U"), QVariant(), QVariant());
        TFrmNotas f;
        QString modificado;
        NotesFixture::alMostrar(f, [&] {
            TDataSet &n = f.QryGnNotas;
            QCOMPARE(n.RecordCount(), 1);
            pulsar(f.ZNvgNotas, nbEdit);
            // The letter changes as soon as editing starts, before anything is typed or posted.
            QCOMPARE(n.FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("M"));
            n.FieldByName(QStringLiteral("DES_NOT2")).SetAsString(QStringLiteral("segunda línea"));
            post(f);
        });
        // The return value tells the caller whether something was changed: "S" after this edit,
        // "N" in the second form below, which merely looks.
        QCOMPARE(f.PVerNota(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmEdicion"), 1),
                 QStringLiteral("S"));
        QCOMPARE(f.windowTitle(), QStringLiteral("Nota"));
        QSqlQuery q = fx.sql(QStringLiteral("SELECT ACT_ESTA, ACT_HORA, DES_NOT2 FROM GN_NOTAS WHERE FOR_NOTA = 'FrmEdicion'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("M"));
        const QDateTime hora = SqlDialect::fromDb(q.value(1), ColType::DateTime).toDateTime();
        // The stored time is compared with the local clock, so on a separate server the two clocks
        // must agree within these 120 seconds for the test to pass.
        QVERIFY2(qAbs(hora.secsTo(QDateTime::currentDateTime())) < 120, qPrintable(hora.toString(Qt::ISODate)));
        QCOMPARE(q.value(2).toString(), QStringLiteral("segunda línea"));
        // Only looking gives "N".
        TFrmNotas g;
        NotesFixture::alMostrar(g, [&] { QCOMPARE(g.QryGnNotas.RecordCount(), 1); });
        // AUDITOR opens a type U note written by ADMIN and still gets one row. PVerNota finds a
        // note by form and number, without the visibility rules that the lists apply.
        QCOMPARE(g.PVerNota(nullptr, fx.conn.get(), QStringLiteral("AUDITOR"), QStringLiteral("FrmEdicion"), 1),
                 QStringLiteral("N"));
    }

    void oneNoteByNumberHasAReducedNavigator()
    {
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            QCOMPARE(f.QryGnNotas.RecordCount(), 1);
            QCOMPARE(f.QryGnNotas.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger(), 2);
            // With a single note there is nowhere to move and nothing to add, so the moving and
            // insert buttons are left out and these four remain.
            QCOMPARE(f.ZNvgNotas->VisibleButtons(),
                     NavButton(nbDelete) | NavButton(nbEdit) | NavButton(nbPost) | NavButton(nbCancel));
            // Here the title begins with the form's name, although "Sindicatos" is passed as well.
            // The list opened by PGenerarNotas begins with the screen title instead.
            QCOMPARE(f.windowTitle(), QStringLiteral("FrmBpSindi-Código-1"));
        });
        f.PGenerarNotaUnica(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmBpSindi"),
                            QStringLiteral("Sindicatos"), QStringLiteral("RMT_SIND"), QStringLiteral("Código"),
                            QStringLiteral("1"), 2);
    }

    void deletesAreRefusedWhileContactsOrFilesExist()
    {
        ScopedScriptedPrompt prompt;
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            TDataSet &n = f.QryGnNotas;
            // Note 2 of the demo has a contact and a file.
            QVERIFY(n.Locate(QStringLiteral("RMT_NOTA"), Variant(2)));
            // ADMIN's list for union 1 holds notes 2 and 4. The contact and file datasets follow
            // the current note, so these counts are meaningful only after the Locate.
            QCOMPARE(f.QryGnConot.RecordCount(), 1);
            QCOMPARE(f.QryGnNfile.RecordCount(), 1);
            QVERIFY(!f.QryGnConot.FieldByName(QStringLiteral("DtfNmbEmpleado")).AsString().isEmpty());
            prompt->expectMessage(mbOK, QStringLiteral("Existen detalles de correo que deben ser eliminados antes de eliminar la nota."));
            f.SpbNotas[5]->click();
            prompt->expectMessage(mbOK, QStringLiteral("Existen detalles de correo"));
            // The navigator's delete is a second way to the same removal, so it must run into the
            // same refusal as the hidden button.
            pulsar(f.ZNvgNotas, nbDelete);
            QCOMPARE(n.RecordCount(), 2);
            // A contact cannot be added while the note is being edited.
            pulsar(f.ZNvgNotas, nbEdit);
            // The insert is stopped by an exception, which a direct call lets through to the test,
            // and the contacts stay in browse state.
            QVERIFY_THROWS_EXCEPTION(EAbort, f.QryGnConot.Insert());
            QCOMPARE(f.QryGnConot.State(), dsBrowse);
            // Leaves edit state again, because a note being edited would keep blocking work on its
            // contacts.
            pulsar(f.ZNvgNotas, nbCancel);
            // With the contact gone, the files still hold the note.
            f.QryGnConot.Delete();
            f.QryGnConot.ApplyUpdates(-1);
            prompt->expectMessage(mbOK, QStringLiteral("Existen archivos asociados a la nota que deben ser eliminados antes de continuar."));
            f.SpbNotas[5]->click();
            // Files have a question of their own, with other wording and an OK button instead of
            // Yes, so this delete needs a separate expectation.
            prompt->expectQuestion(mbOK, QStringLiteral("Borrar Registro ?"));
            pulsar(f.ZNvgArchivos, nbDelete);
            QCOMPARE(f.QryGnNfile.RecordCount(), 0);
            // The hidden button asks twice: its own question, then the dataset's.
            prompt->expectQuestion(mbYes, QStringLiteral("Desea Eliminar el Registro?"));
            // Yes to the first question and No to the second must keep the note, so the count
            // below is still 2. Two times Yes then removes it and leaves note 4.
            prompt->expectQuestion(mbNo, QStringLiteral("Desea Eliminar el Registro?"));
            f.SpbNotas[5]->click();
            QCOMPARE(n.RecordCount(), 2);
            prompt->expectQuestion(mbYes, QStringLiteral("Desea Eliminar el Registro?"));
            prompt->expectQuestion(mbYes, QStringLiteral("Desea Eliminar el Registro?"));
            f.SpbNotas[5]->click();
            QCOMPARE(n.RecordCount(), 1);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmBpSindi"),
                        QStringLiteral("Sindicatos"), QStringLiteral("RMT_SIND"), QStringLiteral("Código"),
                        QStringLiteral("1"));
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_NOTAS WHERE FOR_NOTA = 'FrmBpSindi' AND RMT_NOTA = 2")).toInt(), 0);
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_NFILE WHERE FOR_NOTA = 'FrmBpSindi' AND RMT_NOTA = 2")).toInt(), 0);
        // Put the demo's note back for the tests that follow.
        fx.nota(QStringLiteral("FrmBpSindi"), 2, QStringLiteral("ADMIN"), QStringLiteral("U"),
                QStringLiteral("RMT_SIND"), QStringLiteral("1"));
    }

    void contactsTakeTheNoteAndTheEmployeesCompany()
    {
        ScopedScriptedPrompt prompt;
        QSqlQuery e = fx.sql(QStringLiteral(
            "SELECT A.COD_EMPL, A.APE_EMPL, A.NOM_EMPL FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR "
            "AND A.COD_EMPL = B.COD_EMPL AND B.IND_ACTI = 'A' ORDER BY A.COD_EMPL"));
        QVERIFY(e.next());
        const double empleado = e.value(0).toDouble();
        const QString nombre = e.value(1).toString().trimmed() + QLatin1Char(' ') + e.value(2).toString().trimmed();
        // Lets go of the result before the form uses the same connection, so that no half-read
        // query stays open on it.
        e = QSqlQuery();
        // Numbered 4 and not 1, so that the contact's RMT_NOTA below can only have come from the
        // current note and not from some starting value.
        fx.nota(QStringLiteral("FrmContactos"), 4, QStringLiteral("ADMIN"), QStringLiteral("U"), QVariant(), QVariant());
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            // The global pointer has to name the form on screen for as long as it is shown.
            QCOMPARE(FrmNotas, &f);
            TDataSet &c = f.QryGnConot;
            c.Insert();
            QCOMPARE(c.FieldByName(QStringLiteral("FOR_NOTA")).AsString(), QStringLiteral("FrmContactos"));
            QCOMPARE(c.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger(), 4);
            QCOMPARE(c.FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("A"));
            QCOMPARE(c.FieldByName(QStringLiteral("ACT_USUA")).AsString(), QStringLiteral("ADMIN"));
            // No such employee: the row stays as it was.
            c.FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(1.5);
            QVERIFY(c.FieldByName(QStringLiteral("COD_EMPR")).IsNull());
            // Setting the employee's code looks up the company at once, before the post. The
            // unknown code 1.5 left COD_EMPR null, so the value checked next comes from this
            // lookup.
            c.FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(empleado);
            QCOMPARE(c.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), DemoData::kCompany);
            c.Post();
            QCOMPARE(c.RecordCount(), 1);
            QCOMPARE(c.FieldByName(QStringLiteral("DtfNmbEmpleado")).AsString(), nombre);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmContactos"),
                        QStringLiteral("Contactos"), QString(), QString(), QString());
        // The test posts the contact and never applies updates itself, so finding the row here
        // shows that posting and closing the form are enough to store it.
        QCOMPARE(fx.scalar(QStringLiteral("SELECT COUNT(*) FROM GN_CONOT WHERE FOR_NOTA = 'FrmContactos' AND "
                                          "RMT_NOTA = 4 AND COD_EMPR = 1 AND COD_EMPL = :E"),
                           {{"E", empleado}})
                     .toInt(),
                 1);
    }

    void filesAreChosenSavedAndOpened()
    {
        ScopedScriptedPrompt prompt;
        QList<QUrl> abiertos;
        // Replaces the desktop's opener with one that records the address and reports success, so
        // no program is launched. It captures a local list by reference and therefore has to be
        // taken out again before this function ends.
        const Shell::Opener previo = Shell::setOpener([&](const QUrl &u) {
            abiertos << u;
            return true;
        });
        const QString archivo = fx.demo->root().file(QStringLiteral("docs/acta asamblea.txt"));
        fx.demo->root().write(QStringLiteral("docs/acta asamblea.txt"), "acta");
        fx.nota(QStringLiteral("FrmArchivos"), 1, QStringLiteral("ADMIN"), QStringLiteral("U"), QVariant(), QVariant());
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            // Buttons follow the files' dataset.
            QVERIFY(f.SpbArchivos[0]->isEnabled());
            // While browsing, button 0 is available and button 3 is not; during an insert they
            // swap, as the checks after the next click show.
            QVERIFY(!f.SpbArchivos[3]->isEnabled());
            pulsar(f.ZNvgArchivos, nbInsert);
            QVERIFY(!f.SpbArchivos[0]->isEnabled());
            QVERIFY(f.SpbArchivos[3]->isEnabled());
            QCOMPARE(f.QryGnNfile.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger(), 1);
            QCOMPARE(f.QryGnNfile.FieldByName(QStringLiteral("FOR_NOTA")).AsString(), QStringLiteral("FrmArchivos"));
            // The scripted answer has blanks around the path, and the stored value must come
            // without them. The blank inside the file name has to survive.
            prompt->expectOpenFile(QStringLiteral("  ") + archivo + QStringLiteral(" "), QStringLiteral("Archivo a Adicionar"));
            f.DBGArchivosEditButtonClick();
            QCOMPARE(f.QryGnNfile.FieldByName(QStringLiteral("RUT_FILE")).AsString(), archivo);
            f.QryGnNfile.FieldByName(QStringLiteral("DES_FILE")).SetAsString(QStringLiteral("Acta"));
            pulsar(f.ZNvgArchivos, nbPost);
            QCOMPARE(f.QryGnNfile.State(), dsBrowse);
            QCOMPARE(f.QryGnNfile.RecordCount(), 1);
            // The dialog starts on the stored path.
            prompt->expectOpenFile(QString());
            // The dialog is answered with an empty name this time, which must leave the stored
            // path alone: the next click still opens the same file.
            f.DBGArchivosEditButtonClick();
            QCOMPARE(prompt->records().last().initialName, archivo);
            f.BtnAbrir->click();
            QCOMPARE(abiertos.size(), 1);
            QCOMPARE(abiertos.first().toLocalFile(), archivo);
            // A path that is gone: the error box.
            f.QryGnNfile.Edit();
            QCOMPARE(f.QryGnNfile.FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("M"));
            f.QryGnNfile.FieldByName(QStringLiteral("RUT_FILE")).SetAsString(QStringLiteral("/no/existe/acta.txt"));
            f.QryGnNfile.Post();
            prompt->expectMessage(mbOK, QStringLiteral("Error al Abrir el Archivo: "));
            f.BtnAbrir->click();
            QCOMPARE(prompt->records().last().caption, QStringLiteral("Notas Zelta HCM"));
            QCOMPARE(prompt->records().last().type, TMsgDlgType::Error);
            // The replacement opener always reports success, so the error must come from the form
            // noticing that the path is missing. The list staying at one address confirms that the
            // opener was not called.
            QCOMPARE(abiertos.size(), 1);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmArchivos"),
                        QStringLiteral("Archivos"), QString(), QString(), QString());
        // Stands before the last comparison because a failing QCOMPARE returns at once and would
        // leave the opener pointing at a dead list. Failures inside the lambda above return from
        // the lambda alone, so this line is still reached.
        Shell::setOpener(previo);
        QCOMPARE(fx.scalar(QStringLiteral("SELECT RUT_FILE FROM GN_NFILE WHERE FOR_NOTA = 'FrmArchivos'")).toString(),
                 QStringLiteral("/no/existe/acta.txt"));
    }

    void layoutAndViews()
    {
        // An alert with its lines, text and a file, as the views show them.
        fx.nota(QStringLiteral("FrmVistas"), 1, QStringLiteral("ADMIN"), QStringLiteral("G"),
                QStringLiteral("RMT_SIND"), QStringLiteral("1"), QStringLiteral("Renovar la personería jurídica"));
        fx.nota(QStringLiteral("FrmVistas"), 2, QStringLiteral("ADMIN"), QStringLiteral("U"),
                QStringLiteral("RMT_SIND"), QStringLiteral("1"), QStringLiteral("Asamblea anual de afiliados"));
        // Turns note 2 into a full alert directly in the table. Its texts and the file below are
        // looked for again by printingWritesThePageOfTheNotes, so changing them here means
        // changing them there.
        fx.sql(QStringLiteral("UPDATE GN_NOTAS SET ALE_NOTA = 'S', PRI_ALER = '0', FEC_ALER = :F, DES_NOT1 = "
                              "'Convocar con un mes de anticipación', DES_NOT2 = 'Reservar el auditorio', "
                              "LIT_NOTA = 'Orden del día:\n1. Informe de la junta\n2. Elección de delegados' "
                              "WHERE FOR_NOTA = 'FrmVistas' AND RMT_NOTA = 2"),
               {{"F", fx.fecha(QDateTime(QDate(2026, 3, 15), QTime(0, 0)))}});
        fx.sql(QStringLiteral("INSERT INTO GN_NFILE (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, RUT_FILE, DES_FILE) "
                              "VALUES ('ADMIN', :H, 'A', 'FrmVistas', 2, '/srv/zelta/documentos/convocatoria.pdf', "
                              "'Convocatoria firmada')"),
               {{"H", fx.fecha(QDateTime(QDate(2026, 1, 5), QTime(9, 0)))}});
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] {
            QCOMPARE(f.size(), QSize(375, 466));
            QCOMPARE(f.PageControl1->count(), 3);
            QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("Notas"));
            QCOMPARE(f.PageControl1->tabText(1), QStringLiteral("Texto"));
            QCOMPARE(f.PageControl1->tabText(2), QStringLiteral("Archivos"));
            QCOMPARE(f.PageControl1->currentIndex(), 0);
            QVERIFY(f.PageControl1->isVisible());
            // The grid and the pages take turns: the grid starts hidden, and SpdGrilla shows one
            // and hides the other on each click.
            QVERIFY(!f.DBGNotas->isVisible());
            QCOMPARE(f.DBLCUSU_ALTE->count(), 3);
            QCOMPARE(f.StatusPanels[1]->text(), QStringLiteral("Notas y Alertas"));
            QVERIFY(f.QryGnNotas.Locate(QStringLiteral("RMT_NOTA"), Variant(2)));
            QVERIFY(f.DBCPRI_ALER->isEnabled());
            QCOMPARE(f.DBCPRI_ALER->currentText(), QStringLiteral("Alta"));
            QCOMPARE(f.QryGnNfile.RecordCount(), 1);
            NotesFixture::shot(&f, QStringLiteral("notas-detalle-notas"));
            // The priorities' list, each item drawn with its picture.
            f.DBCPRI_ALER->showPopup();
            QCOMPARE(f.DBCPRI_ALER->view()->model()->rowCount(), 3);
            // The open list is a top-level window of its own, so a picture of the form would not
            // contain it.
            NotesFixture::shot(f.DBCPRI_ALER->view()->window(), QStringLiteral("notas-prioridades"));
            f.DBCPRI_ALER->hidePopup();
            f.PageControl1->setCurrentIndex(1);
            NotesFixture::shot(&f, QStringLiteral("notas-detalle-texto"));
            f.PageControl1->setCurrentIndex(2);
            NotesFixture::shot(&f, QStringLiteral("notas-detalle-archivos"));
            f.SpdGrilla->click();
            QVERIFY(f.DBGNotas->isVisible());
            QVERIFY(!f.PageControl1->isVisible());
            QCOMPARE(f.DBGNotas->model()->rowCount(), 2);
            NotesFixture::shot(&f, QStringLiteral("notas-grilla"));
            f.SpdGrilla->click();
            QVERIFY(f.PageControl1->isVisible());
            // A new note saved after this one shows its own (no) files.
            QCOMPARE(f.QryGnNfile.RecordCount(), 1);
            ScopedScriptedPrompt prompt;
            pulsar(f.ZNvgNotas, nbInsert);
            f.QryGnNotas.FieldByName(QStringLiteral("TEM_NOTA")).SetAsString(QStringLiteral("Informe de tesorería"));
            post(f);
            // Notes 1 and 2 exist, so the new one is 3. Note 2 had one file a moment ago; the 0
            // below shows that the file list moved on to the new note after the post.
            QCOMPARE(f.QryGnNotas.FieldByName(QStringLiteral("RMT_NOTA")).AsInteger(), 3);
            QCOMPARE(f.QryGnNfile.RecordCount(), 0);
        });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmVistas"),
                        QStringLiteral("Sindicatos"), QStringLiteral("RMT_SIND"), QStringLiteral("Código"),
                        QStringLiteral("1"));
    }

    // The PDFs printing left in the data root, read back as text (and the
    // files taken away, so that the next print is the only one there).
    QStringList impresos(const QString &forma)
    {
        // This helper sits among the slots, but Qt Test does not run it as a test because it takes
        // an argument and returns a value. A folder that does not exist gives an empty list, which
        // the callers catch by comparing the number of texts.
        const QDir carpeta(fx.demo->root().file(QStringLiteral("zdblocal/Notas")));
        QStringList textos;
        for (const QString &pdf : carpeta.entryList({QStringLiteral("notas-%1-*.pdf").arg(forma)}, QDir::Files)) {
            const QString ruta = carpeta.filePath(pdf);
            QProcess p;
            // Needs the pdftotext program on the path; the final "-" sends the text to standard
            // output. If it cannot start, an empty text is still added, so the number of prints is
            // right and the searches for content fail.
            p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), ruta, QStringLiteral("-")});
            p.waitForFinished(30000);
            // The ligatures of the page's font ("fi") as their letters.
            textos << QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
            // Pictures of the pages are made only when the variable names a folder.
            // QProcess::execute waits for the program to end, so the PDF is still there while it
            // is being drawn.
            if (const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR"); !dir.isEmpty())
                QProcess::execute(QStringLiteral("pdftoppm"),
                                  {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                   QStringLiteral("-singlefile"), ruta,
                                   QDir(dir).filePath(QStringLiteral("nota-impresa-") + forma)});
            QFile::remove(ruta);
        }
        return textos;
    }

    void printingWritesThePageOfTheNotes()
    {
        TFrmNotas f;
        // Prints from inside the shown form, since the list to print exists once PGenerarNotas has
        // opened it. The rows are those layoutAndViews left, so this test does not stand alone.
        NotesFixture::alMostrar(f, [&] { f.SpdImprimir->click(); });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmVistas"),
                        QStringLiteral("Sindicatos"), QStringLiteral("RMT_SIND"), QStringLiteral("Código"),
                        QStringLiteral("1"));
        const QStringList textos = impresos(QStringLiteral("FrmVistas"));
        QCOMPARE(textos.size(), 1);
        const QString &t = textos.first();
        for (const QString &esperado :
             {QStringLiteral("Notas de FrmVistas"), QStringLiteral("RMT_SIND = 1"),
              QStringLiteral("Nota 2: Asamblea anual de afiliados"), QStringLiteral("Convocar con un mes de anticipación"),
              QStringLiteral("Convocatoria firmada"), QStringLiteral("/srv/zelta/documentos/convocatoria.pdf")})
            QVERIFY2(t.contains(esperado), qPrintable(esperado + QLatin1Char('\n') + t));
        QVERIFY(!t.contains(QStringLiteral("No hay notas que imprimir.")));
    }

    // A note opened alone prints that note: the statement reaches the
    // library with its number and form name (a quote in it) written in.
    void printingOneNotePrintsThatNote()
    {
        // The quote takes two different forms further on: in the statement it is doubled, and in
        // the PDF's file name it becomes an underscore, which is why the search there is for
        // FrmO_Nota.
        const QString forma = QStringLiteral("FrmO'Nota");
        QSqlQuery e = fx.sql(QStringLiteral(
            "SELECT A.COD_EMPR, A.COD_EMPL, A.APE_EMPL, A.NOM_EMPL FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = "
            "B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL ORDER BY A.COD_EMPL"));
        QVERIFY(e.next());
        const QVariant empresa = e.value(0), empleado = e.value(1);
        const QString nombre = e.value(2).toString().trimmed() + QLatin1Char(' ') + e.value(3).toString().trimmed();
        e = QSqlQuery();
        // A second note on the same screen, so that printing too much would show: its subject must
        // be missing from the page.
        fx.nota(forma, 1, QStringLiteral("OPERADOR"), QStringLiteral("U"), QVariant(), QVariant(),
                QStringLiteral("Otra nota de la pantalla"));
        fx.nota(forma, 2, QStringLiteral("ADMIN"), QStringLiteral("U"), QVariant(), QVariant(),
                QStringLiteral("Cuota de O'Higgins"));
        const QVariant hora = fx.fecha(QDateTime(QDate(2026, 2, 1), QTime(10, 30)));
        // The form's name is bound as :N rather than written into the text, because its quote
        // would end the SQL string early.
        fx.sql(QStringLiteral("UPDATE GN_NOTAS SET ALE_NOTA = 'S', PRI_ALER = '0', CUM_ALER = 'N', FEC_ALER = :F, "
                              "DES_NOT1 = 'Revisar el descuento de marzo', DES_NOT3 = 'Avisar a la tesorera' "
                              "WHERE FOR_NOTA = :N AND RMT_NOTA = 2"),
               {{"F", fx.fecha(QDateTime(QDate(2026, 4, 30), QTime(0, 0)))}, {"N", forma}});
        fx.sql(QStringLiteral("INSERT INTO GN_CONOT (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, COD_EMPR, "
                              "COD_EMPL) VALUES ('ADMIN', :H, 'A', :N, 2, :E, :C)"),
               {{"H", hora}, {"N", forma}, {"E", empresa}, {"C", empleado}});
        fx.sql(QStringLiteral("INSERT INTO GN_NFILE (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_NOTA, RMT_NOTA, RUT_FILE, "
                              "DES_FILE) VALUES ('ADMIN', :H, 'A', :N, 2, '/srv/zelta/cuotas/marzo.xlsx', "
                              "'Planilla de cuotas')"),
               {{"H", hora}, {"N", forma}});

        // Checks one print and is called after each way of opening the note. It relies on impresos
        // removing what it reads, so the second call again finds exactly one PDF. The argument
        // names the way of opening in the failure text.
        auto comprobar = [&](const QString &como) {
            const QStringList textos = impresos(QStringLiteral("FrmO_Nota"));
            QVERIFY2(textos.size() == 1, qPrintable(como));
            const QString &t = textos.first();
            for (const QString &esperado :
                 {QStringLiteral("Nota de FrmO'Nota"), QStringLiteral("Nota 2: Cuota de O'Higgins"),
                  QStringLiteral("Revisar el descuento de marzo"), QStringLiteral("Avisar a la tesorera"),
                  QStringLiteral("Prioridad Alerta:"), QStringLiteral("Alta"), nombre,
                  QStringLiteral("Planilla de cuotas"), QStringLiteral("/srv/zelta/cuotas/marzo.xlsx")})
                QVERIFY2(t.contains(esperado), qPrintable(como + QStringLiteral(": ") + esperado + QLatin1Char('\n') + t));
            QVERIFY2(!t.contains(QStringLiteral("Otra nota de la pantalla")), qPrintable(como));
            QVERIFY2(!t.contains(QStringLiteral("No hay notas que imprimir.")), qPrintable(como));
        };
        {
            TFrmNotas f;
            NotesFixture::alMostrar(f, [&] {
                // The parameters appear as literals: FrmO'Nota becomes 'FrmO''Nota' and the number
                // stands bare. Blanks at the ends are trimmed, but the double ones inside are
                // compared as they are, so a change in how the statement is put together shows
                // here.
                QCOMPARE(f.SentenciaImpresa().trimmed(),
                         QStringLiteral("SELECT * FROM GN_NOTAS  WHERE  FOR_NOTA like 'FrmO''Nota' AND  USU_NOTA like "
                                        "'ADMIN' AND  RMT_NOTA = 2"));
                f.SpdImprimir->click();
            });
            f.PGenerarNotaUnica(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), forma, QStringLiteral("Cuotas"),
                                QString(), QString(), QString(), 2);
        }
        comprobar(QStringLiteral("PGenerarNotaUnica"));
        {
            TFrmNotas f;
            NotesFixture::alMostrar(f, [&] { f.SpdImprimir->click(); });
            // The reader is OPERADOR and note 2 is ADMIN's own, yet it must print, as it is opened
            // by number. Printing changes nothing, hence "N".
            QCOMPARE(f.PVerNota(nullptr, fx.conn.get(), QStringLiteral("OPERADOR"), forma, 2), QStringLiteral("N"));
        }
        comprobar(QStringLiteral("PVerNota"));
    }

    // A record value with a quote: the list of that record's notes prints.
    void printingARecordWhoseValueHasAQuote()
    {
        TFrmNotas f;
        NotesFixture::alMostrar(f, [&] { f.SpdImprimir->click(); });
        f.PGenerarNotas(nullptr, fx.conn.get(), QStringLiteral("ADMIN"), QStringLiteral("FrmBpSindi"),
                        QStringLiteral("Sindicatos"), QStringLiteral("NOM_SIND"), QStringLiteral("Nombre"),
                        QStringLiteral("O'Brien"));
        const QStringList textos = impresos(QStringLiteral("FrmBpSindi"));
        QCOMPARE(textos.size(), 1);
        QVERIFY2(textos.first().contains(QStringLiteral("NOM_SIND = O'Brien")), qPrintable(textos.first()));
        // "Nota de prueba" is the subject the fixture gives when none is passed, as happened for
        // note 6 in initTestCase.
        QVERIFY(textos.first().contains(QStringLiteral("Nota 6: Nota de prueba")));
        QVERIFY(!textos.first().contains(QStringLiteral("No hay notas que imprimir.")));
    }

    // --- the notes button ---------------------------------------------------------------

    void buttonFollowsItsDatasetAndKeepsItsHandlers()
    {
        TClientDataSet ds;
        ds.SetName(QStringLiteral("CdsUniones"));
        ds.AddField(QStringLiteral("RMT_SIND"), TFieldType::ftInteger);
        ds.CreateDataSet();
        // The four keys cover the cases for ADMIN: 1 has notes, null has no key to ask about, 99
        // has none, and 12 has note 5.
        for (const Variant &k : {Variant(1), Variant(), Variant(99), Variant(12)}) {
            ds.Append();
            ds.FieldByName(QStringLiteral("RMT_SIND")).SetValue(k);
            ds.Post();
        }
        QStringList oidos;
        // Set after the rows are in, so the filling is not recorded, and before the button is
        // attached, so the button has to keep calling handlers that were already there.
        ds.AfterScroll = [&](TDataSet &) { oidos << QStringLiteral("scroll"); };
        ds.AfterPost = [&](TDataSet &) { oidos << QStringLiteral("post"); };
        QWidget owner;
        // The button is a stack object with a parent, so it must be declared after its owner: it
        // is then destroyed first and takes itself off the owner's list, instead of being deleted
        // twice. The dataset, declared earlier still, outlives both.
        TZNotas b(&owner);
        b.Servidor = fx.conn.get();
        b.Usuario = QStringLiteral("ADMIN");
        b.Forma = QStringLiteral("FrmBpSindi");
        b.Campo = QStringLiteral("RMT_SIND");
        QVERIFY(!b.MuestraNotas());
        b.SetDataSet(&ds);
        ds.First();
        // One entry and no more: attaching the button does not count as a scroll, and the
        // application's handler runs once per move.
        QCOMPARE(oidos, QStringList{"scroll"});
        QVERIFY(b.MuestraNotas());
        ds.Next();   // a null key: the picture stays
        QVERIFY(b.MuestraNotas());
        ds.Next();
        // Key 99 has no notes, so the picture goes. After the null key it had stayed, which shows
        // that a null skips the check rather than answering no.
        QVERIFY(!b.MuestraNotas());
        // Posting the record under another key looks again.
        ds.Edit();
        // Changes 99 to 12 without moving the cursor, so the picture can only return through the
        // post.
        ds.FieldByName(QStringLiteral("RMT_SIND")).SetAsInteger(12);
        ds.Post();
        QCOMPARE(oidos.last(), QStringLiteral("post"));
        QVERIFY(b.MuestraNotas());
        // First and the two Next calls give three scrolls and the edit gives one post. Extra
        // entries would mean that the button calls the old handlers more than once.
        QCOMPARE(oidos, QStringList({"scroll", "scroll", "scroll", "post"}));
        // A button that is gone leaves the dataset working with its own handlers.
        {
            TZNotas otro;
            otro.Campo = QStringLiteral("RMT_SIND");
            otro.Servidor = fx.conn.get();
            // A different text from the first handler, so that the check after the block can tell
            // which one is called once this second button has been destroyed.
            ds.AfterScroll = [&](TDataSet &) { oidos << QStringLiteral("scroll 2"); };
            otro.SetDataSet(&ds);
        }
        ds.First();
        QCOMPARE(oidos.last(), QStringLiteral("scroll 2"));
    }

    void buttonWithAFieldAndNoDatasetRefusesTheClick()
    {
        ScopedScriptedPrompt prompt;
        TZNotas b;
        b.Campo = QStringLiteral("RMT_SIND");
        prompt->expectMessage(mbOK, QStringLiteral("La propiedad DataSet no ha sido asiganda."));
        b.click();
        // The click ends with the message; no notes form may be left open behind it.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void screenButtonOpensTheScreenNotes()
    {
        TZNotas b;
        b.Servidor = fx.conn.get();
        b.Usuario = QStringLiteral("OPERADOR");
        b.Forma = QStringLiteral("FrmBpSindi");
        b.TituloForma = QStringLiteral("Sindicatos");
        // OPERADOR has two notes on this screen, 1 and 7. No field is set on the button, so it
        // asks about the screen and needs no dataset.
        QVERIFY(b.ExistenNotas());
        QVERIFY(!b.MuestraNotas());   // the check leaves the picture to its caller
        int filas = -1;
        QString titulo;
        // The click below blocks while the form is open, so the checks are queued first and run
        // inside the form's own event loop. The reject at the end closes the form and lets the
        // click return.
        QTimer::singleShot(0, [&] {
            auto *f = qobject_cast<TFrmNotas *>(QApplication::activeModalWidget());
            QVERIFY(f);
            filas = f->QryGnNotas.RecordCount();
            titulo = f->windowTitle();
            f->reject();
        });
        b.click();
        // Would still be -1 if the queued checks had not found the form. The title is the bare
        // screen title because there is no field or value to add to it.
        QCOMPARE(filas, 2);
        QCOMPARE(titulo, QStringLiteral("Sindicatos"));
        // Unlike ExistenNotas, the click does update the picture once the form has been closed.
        QVERIFY(b.MuestraNotas());
        b.Forma = QStringLiteral("FrmVacia");
        QVERIFY(!b.ExistenNotas());
    }
};

