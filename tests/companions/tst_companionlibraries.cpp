// The companion libraries through the screens' loader: the fixed messages of
// libraries that cannot be loaded, optional libraries and missing entries, the
// launch token of the real libZOpParams.so, and the error dialog of the real
// libZOpError.so reached through its C entry.
#include "companions/CompanionLibraries.h"
#include "companions/LaunchToken.h"
#include "platform/Exceptions.h"
#include "TempRoot.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTimer>
#include <QtTest>

// Checks how the loader finds companion libraries, looks up their entries and carries a launch
// token or an error through them. The failure tests use allMissing(), whose resolver names files
// that do not exist; the others use a default loader, which finds the real libraries. Each test
// makes its own loader, but a loaded library stays in the process and a token stays in its store
// file until it is taken. The token tests therefore run under a TempRoot.
Q_DECLARE_METATYPE(TCompanion)

namespace {
// A loader for which no library can be found.
TCompanionLibraries allMissing()
{
    // The enum value goes into the name, so a companion whose value is 3 resolves to
    // ZOpAusente3.dll. Only the name is replaced; whether the failure raises or passes quietly is
    // still the loader's own decision.
    return TCompanionLibraries([](TCompanion c) {
        return QStringLiteral("ZOpAusente%1.dll").arg(int(c));
    });
}
} // namespace

class TestCompanionLibraries : public QObject {
    Q_OBJECT
private slots:
    void missingLibraryRaisesItsMessage_data();
    void missingLibraryRaisesItsMessage();
    void optionalLibraryMissingIsNoError_data();
    void optionalLibraryMissingIsNoError();
    void libraryIsLoadedOnceAndKept();
    void missingEntryIsSkipped();
    void errorKindLetters();
    void launchTokenServesOneStart();
    void launchTokenWithoutLibraryIsEmpty();
    void errorReachesTheDialogThroughTheEntry_data();
    void errorReachesTheDialogThroughTheEntry();
    void errorWithoutLibraryRaisesBeforeShowing();
};

void TestCompanionLibraries::missingLibraryRaisesItsMessage_data()
{
    // The enum itself is the column type, which needs the metatype declaration at the top.
    QTest::addColumn<TCompanion>("companion");
    QTest::addColumn<QString>("message");
    // The message names the library's fixed file name, not the one the resolver tried:
    // ZOpError.dll appears here although a ZOpAusente name was looked for.
    QTest::newRow("errors") << TCompanion::Error
                            << "No se ha sido posible cargar la librería de Errores: ZOpError.dll.";
    QTest::newRow("reports") << TCompanion::ManRepo
                             << "No se ha sido posible cargar la librería de Reportes: ZOpManRepo.dll.";
    // The wording differs between rows ("la librería de Errores", "la librería Gráficos"), so one
    // pattern with the name filled in would not produce these texts.
    QTest::newRow("graphs") << TCompanion::Grafica
                            << "No se ha sido posible cargar la librería Gráficos: ZOprGrafica.dll.";
    QTest::newRow("dynamic reports")
        << TCompanion::DReport
        << "No se ha sido posible cargar la librería de reportes dinámicos: ZOpDReport.dll.";
    QTest::newRow("word merge")
        << TCompanion::GnFunci
        << "No se ha sido posible cargar la librería Combinación con Word: ZOpGnFunci.dll.";
    QTest::newRow("mail") << TCompanion::Correo
                          << "No se ha sido posible cargar la librería de Correos: ZOpCorreo.dll.";
}

void TestCompanionLibraries::missingLibraryRaisesItsMessage()
{
    QFETCH(TCompanion, companion);
    QFETCH(QString, message);
    TCompanionLibraries libs = allMissing();
    try {
        libs.Load(companion);
        // QFAIL leaves the test function, so the checks after the block run only when Load threw.
        QFAIL("no error for a missing library");
    } catch (const Exception &e) {
        QCOMPARE(e.message(), message);
    }
    // A failed load must leave no handle behind, or a later caller would take the library for
    // loaded.
    QVERIFY(!libs.Handle(companion));
    // The entry lookup loads first, so it raises the same message.
    QVERIFY_THROWS_EXCEPTION(EOutOfResources, libs.Entry<ZMostrarPantallaFn>(companion, "X"));
}

void TestCompanionLibraries::optionalLibraryMissingIsNoError_data()
{
    QTest::addColumn<TCompanion>("companion");
    QTest::newRow("launch token") << TCompanion::Params;
    QTest::newRow("note printing") << TCompanion::Nota;
}

void TestCompanionLibraries::optionalLibraryMissingIsNoError()
{
    QFETCH(TCompanion, companion);
    TCompanionLibraries libs = allMissing();
    // For these two companions the same failed load gives a null handle instead of an exception.
    QCOMPARE(libs.Load(companion), nullptr);
    // The lookup must pass the null handle on as a null entry, so callers have to test the pointer
    // before calling through it.
    QVERIFY(!libs.Entry<ZMostrarPantallaFn>(companion, "GetParams"));
    // An empty load error is what marks a companion as optional; the required ones have a text
    // there.
    QVERIFY(CompanionLoadError(companion).isEmpty());
}

void TestCompanionLibraries::libraryIsLoadedOnceAndKept()
{
    TCompanionLibraries libs;
    // Handle only reports what this loader has loaded. It does not load anything itself, so it is
    // null before the first Load.
    QVERIFY(!libs.Handle(TCompanion::Error));
    Libraries::THandle first = libs.Load(TCompanion::Error);
    QVERIFY(first);
    // The real library is found under its Linux name, while the messages speak of ZOpError.dll.
    QCOMPARE(QFileInfo(first->fileName()).fileName(), QStringLiteral("libZOpError.so"));
    QCOMPARE(libs.Handle(TCompanion::Error), first);
    // A second Load returns the same handle, so handles can be compared by pointer.
    QCOMPARE(libs.Load(TCompanion::Error), first);
    // Another screen's loader gets the library the process already holds.
    TCompanionLibraries other;
    QCOMPARE(other.Load(TCompanion::Error), first);
}

void TestCompanionLibraries::missingEntryIsSkipped()
{
    TCompanionLibraries libs;
    QVERIFY(libs.Entry<ZGetParamsFn>(TCompanion::Params, "GetParams"));
    QVERIFY(!libs.Entry<ZGetParamsFn>(TCompanion::Params, "NoExiste"));
    // GetParams exists in the parameters library but not in the error library. The null result
    // shows that a lookup stays within the library asked for and does not search the whole
    // process.
    QVERIFY(!libs.Entry<ZPGnMostrarErrorFn>(TCompanion::Error, "GetParams"));
}

void TestCompanionLibraries::errorKindLetters()
{
    const EOutOfResources resources(QStringLiteral("r"));
    const EDatabaseError database(QStringLiteral("d"));
    const EConvertError conversion(QStringLiteral("c"));
    const EOutOfMemory memory(QStringLiteral("m"));
    const ERegistryException registry(QStringLiteral("k"));
    const Exception general(QStringLiteral("g"));
    // Three exception classes have a letter of their own. Memory and registry errors fall under X
    // together with a plain Exception, and G is kept for the case where there is no exception
    // object at all.
    QCOMPARE(CompanionErrorKind(&resources), u'R');
    QCOMPARE(CompanionErrorKind(&database), u'D');
    QCOMPARE(CompanionErrorKind(&conversion), u'C');
    QCOMPARE(CompanionErrorKind(&memory), u'X');
    QCOMPARE(CompanionErrorKind(&registry), u'X');
    QCOMPARE(CompanionErrorKind(&general), u'X');
    QCOMPARE(CompanionErrorKind(nullptr), u'G');
}

void TestCompanionLibraries::launchTokenServesOneStart()
{
    // Must come before the first token call, because the store file has to lie under this
    // temporary root, as checked below.
    TempRoot root;
    TCompanionLibraries libs;
    auto setParams = libs.Entry<ZSetParamsFn>(TCompanion::Params, "SetParams");
    auto getParams = libs.Entry<ZGetParamsFn>(TCompanion::Params, "GetParams");
    QVERIFY(setParams && getParams);

    // Nothing left yet.
    QCOMPARE(libs.TomarTokenLanzamiento(), QString());

    // The ñ shows that the text survives the way from UTF-16 into the store and back.
    setParams(u"tok-123 ñ");
    const QFileInfo stored(LaunchToken::StoreFile());
    QVERIFY(stored.exists());
    QVERIFY(stored.absoluteFilePath().startsWith(root.path()));
    // Masks out the owner's bits: the file must give neither read nor write permission to group or
    // others.
    QCOMPARE(stored.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther
                                     | QFileDevice::WriteGroup | QFileDevice::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(libs.TomarTokenLanzamiento(), QStringLiteral("tok-123 ñ"));
    // Taking the token also removes it, so a second start gets an empty text.
    QCOMPARE(libs.TomarTokenLanzamiento(), QString());

    // GetParams alone uses the token up, without the SetParams that follows it.
    setParams(u"otro");
    // The library allocates the text and the caller releases it with WideStrFree once it has been
    // copied into a QString.
    ZWideStr token = nullptr;
    getParams(&token);
    QCOMPARE(WideStrToQString(token), QStringLiteral("otro"));
    WideStrFree(token);
    // A non-null value is planted so that the null found afterwards must have been written by
    // GetParams and not left over from the initialisation.
    token = reinterpret_cast<ZWideStr>(&token); // must be overwritten
    getParams(&token);
    QCOMPARE(token, nullptr);

    // An empty text takes a token left before away; so does a null one.
    setParams(u"tercero");
    setParams(u"");
    QCOMPARE(libs.TomarTokenLanzamiento(), QString());
    setParams(u"cuarto");
    setParams(nullptr);
    // Looks at the file itself and not at the token: a null text removes the store and does not
    // leave an empty one.
    QVERIFY(!QFileInfo::exists(LaunchToken::StoreFile()));
}

void TestCompanionLibraries::launchTokenWithoutLibraryIsEmpty()
{
    TempRoot root;
    // Written directly by the test process, without the library, so there is a token to lose.
    LaunchToken::Leave(QStringLiteral("queda"));
    TCompanionLibraries libs = allMissing();
    // The parameters library is optional, so its absence gives an empty text and no exception.
    QCOMPARE(libs.TomarTokenLanzamiento(), QString());
    // Without the library nobody took it.
    QCOMPARE(LaunchToken::Take(), QStringLiteral("queda"));
}

void TestCompanionLibraries::errorReachesTheDialogThroughTheEntry_data()
{
    QTest::addColumn<bool>("withError");
    QTest::addColumn<QString>("kindLine");
    QTest::addColumn<QString>("classLine");
    QTest::addColumn<QString>("message");
    QTest::newRow("database error") << true << "Tipo: D (Base de datos)" << "Clase: EDatabaseError"
                                    << "Campo requerido: COD_SIND";
    // Without an exception object the kind is G, the class line says so in words and the message
    // is empty.
    QTest::newRow("no exception object") << false << "Tipo: G (Error general)"
                                         << "Clase: (ninguna)" << "";
}

void TestCompanionLibraries::errorReachesTheDialogThroughTheEntry()
{
    QFETCH(bool, withError);
    QFETCH(QString, kindLine);
    QFETCH(QString, classLine);
    QFETCH(QString, message);
    QWidget form;
    form.show();
    const EDatabaseError error(message);

    QString title, shownMessage, details;
    QWidget *dialogParent = nullptr;
    bool seen = false;
    // The entry shows its dialog modally: look at it from inside its loop, then close it.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        // Everything is copied into locals here, since the dialog may be gone once MostrarError
        // returns.
        title = dialog->windowTitle();
        dialogParent = dialog->parentWidget();
        shownMessage = dialog->findChild<QLabel *>(QStringLiteral("LblMensaje"))->text();
        details = dialog->findChild<QPlainTextEdit *>(QStringLiteral("MemDetalle"))->toPlainText();
        dialog->reject();
    });
    TCompanionLibraries libs;
    // Only a window id crosses the C entry, yet the dialog's parent must turn out to be the form
    // itself, as checked below.
    QVERIFY(libs.MostrarError(form.winId(), QStringLiteral("Sindicatos"),
                              CompanionErrorKind(withError ? &error : nullptr),
                              withError ? &error : nullptr));
    // Stays false if no modal dialog was open when the timer fired; the remaining checks would
    // then compare empty values.
    QVERIFY(seen);
    QCOMPARE(title, QStringLiteral("Sindicatos"));
    QCOMPARE(dialogParent, &form);
    QCOMPARE(shownMessage, withError ? message : QString());
    // Compares whole lines, so a longer line that merely contains the expected text does not pass.
    const QStringList lines = details.split(QLatin1Char('\n'));
    QVERIFY2(lines.contains(kindLine), qPrintable(details));
    QVERIFY2(lines.contains(classLine), qPrintable(details));
    QVERIFY(lines.contains(QStringLiteral("Pantalla: Sindicatos")));
}

void TestCompanionLibraries::errorWithoutLibraryRaisesBeforeShowing()
{
    TCompanionLibraries libs = allMissing();
    const Exception error(QStringLiteral("x"));
    try {
        // The library is loaded before anything is shown, so the caller gets the load error in
        // place of the dialog and no modal window is left open.
        libs.MostrarError(0, QStringLiteral("Sindicatos"), u'X', &error);
        QFAIL("no error for a missing error library");
    } catch (const EOutOfResources &e) {
        QCOMPARE(e.message(),
                 QStringLiteral("No se ha sido posible cargar la librería de Errores: ZOpError.dll."));
    }
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestCompanionLibraries)
#include "tst_companionlibraries.moc"
