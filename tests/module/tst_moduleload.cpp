// The module's entry points called in-process, with stand-in screen objects
// made by test factories: what the load stores and in which order it creates
// the objects, what the unload destroys, and the size limits the host sets.
#include "module/EntryGuard.h"
#include "module/ModuleLifecycle.h"
#include "module/ModuleObjects.h"
#include "framework/SessionValues.h"
#include "module/VOdOvidu.h"
#include "platform/Application.h"
#include "platform/gui/HostChannel.h"
#include "platform/Exceptions.h"
#include "platform/MasterFormSizing.h"
#include "platform/SessionParams.h"

#include <QCloseEvent>
#include <QPointer>
#include <QWidget>
#include <QtTest>
#include <climits>

namespace {

// What happened, in order: creations, closes, destructions, size calls.
QStringList events;

// The session as the screen's objects see it when they are created.
QString sessionSnapshot()
{
    // Joining the fields with a bar in one fixed order lets a test compare the whole session as a
    // single string. TestForm takes this snapshot in its constructor, so the comparison proves the
    // values were stored before the form existed, not merely before the load returned.
    return QStringList{QString::number(gHAdmon), gStProtocolo, gStLogin, gStServidor, gStUsuario,
                       gStClave, gStPerfil, gStCondicion, gStVersionCliente, gStFechaCliente,
                       gStServerGuidNet}
        .join(QLatin1Char('|'));
}

// Stands in for the two objects that need no window here, the data module and the capture dialog.
// It records only its creation and destruction, which is enough to check the order of lifetimes.
class TestObject : public QObject {
public:
    explicit TestObject(QString name) : m_name(std::move(name))
    {
        setObjectName(m_name);
        events << QStringLiteral("create %1").arg(m_name);
    }
    ~TestObject() override { events << QStringLiteral("destroy %1").arg(m_name); }

private:
    QString m_name;
};

// A master form as the framework's will be: its size limits come from the
// host's sizes through the shared margins.
class TestForm : public QWidget, public IMasterFormSizing {
public:
    explicit TestForm(QString name) : m_name(std::move(name))
    {
        setObjectName(m_name);
        events << QStringLiteral("create %1 [%2]").arg(m_name, sessionSnapshot());
    }
    ~TestForm() override { events << QStringLiteral("destroy %1").arg(m_name); }

    void CambiarAltura(int Alto) override
    {
        // The call is logged before the limit is applied, so a test can tell a call that never
        // arrived from one that left the maximum unchanged.
        events << QStringLiteral("altura %1").arg(Alto);
        // Only the height is limited: a height of 600 gives a maximum of 582, and the maximum
        // width keeps the value it had.
        setMaximumHeight(HostSize::AltoMaximo(Alto));
    }
    void CambiarTamano(int Alto, int Ancho) override
    {
        events << QStringLiteral("tamano %1 %2").arg(Alto).arg(Ancho);
        // The host passes the height first, while Qt takes the width first, so the two are swapped
        // here: (600, 800) becomes a maximum of 798 wide by 582 high.
        setMaximumSize(HostSize::AnchoMaximo(Ancho), HostSize::AltoMaximo(Alto));
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // Closing a widget sends this event and plain deletion does not, so the log shows whether
        // a form was closed before it was destroyed.
        events << QStringLiteral("close %1").arg(m_name);
        QWidget::closeEvent(event);
    }

private:
    QString m_name;
};

// Factories for the three objects of a load; `failForm` makes the form's
// start-up fail the way a refused login does.
TModuleFactories screenFactories(bool failForm = false)
{
    TModuleFactories f;
    f.DataModule = [] { return std::make_unique<TestObject>(QStringLiteral("DtmBpSindi")); };
    // The flag is captured by value because the factory runs during a later load, after
    // screenFactories() has returned.
    f.UnionsForm = [failForm]() -> std::unique_ptr<QWidget> {
        // Throwing before the form is made leaves no "create FrmBpSindi" in the log, so a test
        // sees exactly how far the load got.
        if (failForm)
            throw Exception(QStringLiteral("Error al iniciar sesión: clave errada"));
        auto form = std::make_unique<TestForm>(QStringLiteral("FrmBpSindi"));
        form->show();
        return form;
    };
    f.CaptureDialog = [] { return std::make_unique<TestObject>(QStringLiteral("Captura")); };
    return f;
}

// The default host 77 is only a number that the tests read back from the session and from
// Application().Handle; a test that needs the host to receive messages passes the id of a real
// widget instead.
ZOpWindowHandle loadW(const char16_t *condicion = u"", const char16_t *version = u"1.0;2015-01-31",
                      ZOpWindowHandle host = 77)
{
    return ZOpLoadDllW(host, u"LOCAL", u"login", u"SRV1", u"ADMIN", u"secreto", u"1A", condicion,
                       version);
}

} // namespace

// The tests share the event log, the module's references and the session globals, so init() and
// cleanup() bring these back to a known state around each test. A test that needs other factories
// sets them itself before it calls an entry.
class TestModuleLoad : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadStoresSessionBeforeCreatingObjects();
    void loadReducesConditionAndSplitsVersion_data();
    void loadReducesConditionAndSplitsVersion();
    void plainFamilyReadsLengthPrefixedTexts();
    void buildWithoutScreenLoadsNothing();
    void failedStartEndsLoadAndKeepsDataModule();
    void refusedStartGivesNoWindowAndTellsTheHost();
    void unloadClosesThenDestroysInOrder();
    void unloadEmptiesTheSessionValues();
    void secondLoadMovesReferencesToNewestSet();
    void resizeReachesTheForm();
    void resizeTextsConvertBothBeforeActing_data();
    void resizeTextsConvertBothBeforeActing();
    void resizeWithoutFormDoesNothing();
    void hostSizeLimits_data();
    void hostSizeLimits();
    void formCreateGivesAPlainMasterForm();
    void formCreateKeepsMasterForm();
};

void TestModuleLoad::init()
{
    events.clear();
    // The error text outlives the call that set it, so one left by an earlier test has to go
    // before this test reads it.
    EntryGuard::clearLastError();
    SetModuleFactories(screenFactories());
}

void TestModuleLoad::cleanup()
{
    // Unloading twice does no harm, as unloadClosesThenDestroysInOrder() checks, so a test may
    // unload by itself or leave it to this call.
    ZOpUnLoadDll();
    ResetModuleFactories();
}

void TestModuleLoad::loadStoresSessionBeforeCreatingObjects()
{
    // The text between the quotes becomes the condition, without the quotes, and the trailing X is
    // dropped; the expected session below therefore holds "AND COD_EMPL = 10".
    const ZOpWindowHandle handle = loadW(u"\"AND COD_EMPL = 10\" X");

    QVERIFY(Module::FrmBpSindi());
    QVERIFY(handle != 0);
    // The handle given to the host is the form's own native window id, which lets the host find
    // and embed that window.
    QCOMPARE(handle, ZOpWindowHandle(Module::FrmBpSindi()->winId()));
    QCOMPARE(Application().Handle, quintptr(77));
    const QString session = QStringLiteral("77|LOCAL|login|SRV1|ADMIN|secreto|1A|AND COD_EMPL = 10|"
                                           "1.0|2015-01-31|{F82C7D96-527C-48B0-B461-C2494B4D34EF}");
    // The comparison covers order and content at once: data module, form, capture dialog, and in
    // the form's entry the version text already split at its semicolon into "1.0" and
    // "2015-01-31".
    QCOMPARE(events, (QStringList{QStringLiteral("create DtmBpSindi"),
                                  QStringLiteral("create FrmBpSindi [%1]").arg(session),
                                  QStringLiteral("create Captura")}));
    QCOMPARE(gStServerGuid, QStringLiteral("{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}"));
    QCOMPARE(gStServerName, QStringLiteral("ZAzOredo.ZAzOredoDmr"));
    QCOMPARE(gStServerNameNet, QStringLiteral("ZAzOredoBD.ZAzOredo"));
    QCOMPARE(gStPublicKeyToken, QStringLiteral("9d4e27ca63b1f58e"));
    QCOMPARE(EntryGuard::lastError(), QString());
}

void TestModuleLoad::loadReducesConditionAndSplitsVersion_data()
{
    QTest::addColumn<QString>("condicion");
    QTest::addColumn<QString>("versionFecha");
    QTest::addColumn<QString>("expectedCondicion");
    QTest::addColumn<QString>("expectedVersion");
    QTest::addColumn<QString>("expectedFecha");
    // A condition made only of blanks is neither trimmed nor emptied, and a version text without a
    // semicolon leaves the date empty.
    QTest::newRow("only blanks kept as given") << "   " << "1.0" << "   " << "1.0" << "";
    QTest::newRow("control characters count as blanks") << "\t\r\n" << "" << "\t\r\n" << "" << "";
    // Only the first two parts of the version text count: "1.0;2015-01-31;x" gives the version and
    // the date, and the "x" is ignored.
    QTest::newRow("quoted AND condition survives")
        << "\"AND A = 1\" X" << "1.0;2015-01-31;x" << "AND A = 1" << "1.0" << "2015-01-31";
    // An empty first part keeps its place, so ";2015-01-31" gives an empty version and not a date
    // moved into the version.
    QTest::newRow("plain words give nothing") << "X Y" << ";2015-01-31" << "" << "" << "2015-01-31";
    // Without quotes the text ends at the first space, so just "AND" is left of "AND A = 1". The
    // quotes are what keeps a whole condition together.
    QTest::newRow("unquoted condition cut at spaces") << "AND A = 1" << "2.5;" << "AND" << "2.5" << "";
}

void TestModuleLoad::loadReducesConditionAndSplitsVersion()
{
    QFETCH(QString, condicion);
    QFETCH(QString, versionFecha);
    // utf16() points into the QString's own NUL-terminated data, so both strings must stay alive
    // until the load returns; as locals of this test they do.
    loadW(reinterpret_cast<const char16_t *>(condicion.utf16()),
          reinterpret_cast<const char16_t *>(versionFecha.utf16()));
    QTEST(gStCondicion, "expectedCondicion");
    QTEST(gStVersionCliente, "expectedVersion");
    QTEST(gStFechaCliente, "expectedFecha");
}

void TestModuleLoad::plainFamilyReadsLengthPrefixedTexts()
{
    // Texts given by length: an embedded NUL is part of the text, so the plain
    // entry must not stop at it the way the W entry would.
    const QString perfil = QStringLiteral("1A") + QChar(0) + QStringLiteral("X");
    // The order is that of the entry's arguments after the host: protocol, login, server, user,
    // key, profile, condition, and version with date.
    ZWideStr texts[8] = {WideStrFromQString(QStringLiteral("DCOM")),
                         WideStrFromQString(QStringLiteral("log")),
                         WideStrFromQString(QStringLiteral("host:5")),
                         WideStrFromQString(QStringLiteral("U")),
                         WideStrFromQString(QStringLiteral("K")),
                         WideStrFromQString(perfil),
                         WideStrFromQString(QStringLiteral("\"and b = 2\"")),
                         WideStrFromQString(QStringLiteral("3.1;2020-02-02"))};
    const ZOpWindowHandle handle =
        ZOpLoadDll(5, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]);
    // The texts are freed before the first check. A failing check therefore leaks nothing, and the
    // comparisons below also show that the session does not depend on the caller's buffers.
    for (ZWideStr t : texts)
        WideStrFree(t);

    QVERIFY(handle != 0);
    QCOMPARE(gHAdmon, quintptr(5));
    QCOMPARE(gStProtocolo, QStringLiteral("DCOM"));
    QCOMPARE(gStServidor, QStringLiteral("host:5"));
    // All four characters must arrive: "1A", the NUL and "X". Reading up to the NUL would leave
    // only "1A".
    QCOMPARE(gStPerfil, perfil);
    // The leading word is recognised in lower case too, and the condition keeps the case it was
    // given in.
    QCOMPARE(gStCondicion, QStringLiteral("and b = 2"));
    QCOMPARE(gStFechaCliente, QStringLiteral("2020-02-02"));
}

void TestModuleLoad::buildWithoutScreenLoadsNothing()
{
    // With no factory set the load has nothing to create. That counts as a normal result, so the
    // handle is 0 while the error text stays empty.
    SetModuleFactories({});
    QCOMPARE(loadW(u"\"AND A = 1\""), ZOpWindowHandle(0));
    // The session is stored all the same; there is just no form to hand back.
    QCOMPARE(gStCondicion, QStringLiteral("AND A = 1"));
    QVERIFY(!Module::DtmBpSindi());
    QVERIFY(!Module::FrmMaestro());
    QCOMPARE(EntryGuard::lastError(), QString());
}

void TestModuleLoad::failedStartEndsLoadAndKeepsDataModule()
{
    SetModuleFactories(screenFactories(/*failForm=*/true));
    QCOMPARE(loadW(), ZOpWindowHandle(0));
    // The exception does not leave the entry: the host gets a 0 handle, and the message is kept
    // where the host can ask for it.
    QCOMPARE(EntryGuard::lastError(), QStringLiteral("Error al iniciar sesión: clave errada"));
    // The form's factory runs second, so its failure comes after the data module was made and
    // before the capture dialog's turn.
    QCOMPARE(events, QStringList{QStringLiteral("create DtmBpSindi")});
    QVERIFY(Module::DtmBpSindi());
    QVERIFY(!Module::FrmBpSindi());
    QVERIFY(!Module::Captura());

    ZOpUnLoadDll();
    // A failed load still owns what it had created, so the host has to unload after a failure as
    // well.
    QCOMPARE(events.last(), QStringLiteral("destroy DtmBpSindi"));
    QVERIFY(!Module::DtmBpSindi());

    // The next successful load clears the error text.
    SetModuleFactories(screenFactories());
    QVERIFY(loadW() != 0);
    QCOMPARE(EntryGuard::lastError(), QString());
}

void TestModuleLoad::refusedStartGivesNoWindowAndTellsTheHost()
{
    // The host's window: what the screen sends it.
    struct Host : QWidget {
        QList<QPair<int, quintptr>> messages;
        bool event(QEvent *e) override
        {
            // A negative result marks an event that is not a host message. Those go on to QWidget,
            // otherwise the window would lose its normal event handling.
            const int m = THostMessageEvent::messageOf(e);
            if (m < 0)
                return QWidget::event(e);
            // The cast is valid only because messageOf() has just recognised the event.
            messages << qMakePair(m, static_cast<THostMessageEvent *>(e)->windowId());
            return true;
        }
    } host;
    TModuleFactories f = screenFactories();
    f.UnionsForm = [] {
        auto form = std::make_unique<TestForm>(QStringLiteral("FrmBpSindi"));
        form->show();
        // The start-up refuses to run (a user the server blocks).
        Application().Terminate();
        // The explicit conversion makes the lambda return a pointer to QWidget, while the object
        // remains a TestForm with its logging.
        return std::unique_ptr<QWidget>(std::move(form));
    };
    SetModuleFactories(f);
    // The host is a real window this time, so the request to terminate has a receiver. The load
    // returns 0 although a form was created.
    QCOMPARE(loadW(u"", u"1.0;2015-01-31", HostChannel::windowIdOf(&host)), ZOpWindowHandle(0));
    // A refusal is not an error: unlike a start-up that throws, it leaves no text, and the host
    // learns of it through the message alone.
    QCOMPARE(EntryGuard::lastError(), QString());
    // Heard by the host before the load returned; no screen's window yet.
    QCOMPARE(host.messages, (QList<QPair<int, quintptr>>{{HostMessage::Terminate, 0}}));
    // What was created stays until the host unloads it.
    QVERIFY(Module::FrmBpSindi());
    ZOpUnLoadDll();
    QVERIFY(!Module::FrmBpSindi());

    // A later start-up is not refused by the earlier request.
    SetModuleFactories(screenFactories());
    const ZOpWindowHandle window = loadW(u"", u"1.0;2015-01-31", HostChannel::windowIdOf(&host));
    QVERIFY(window != 0);
    QVERIFY(!Application().Terminated());
    // A request while the user works names the screen.
    Application().Terminate();
    // One message came from the refused start and one from this request, so the successful load in
    // between sent none.
    QCOMPARE(host.messages.size(), 2);
    // Once a load has returned its window, the message carries that window's id, where the refused
    // start could only send 0.
    QCOMPARE(host.messages.last(), qMakePair(int(HostMessage::Terminate), quintptr(window)));
    // The application object is shared by all the tests, so the request is withdrawn before the
    // next one runs.
    Application().clearTermination();
}

void TestModuleLoad::unloadEmptiesTheSessionValues()
{
    loadW();
    gStEmpresa = QStringLiteral("1");
    gStTipoUsuario = QStringLiteral("A");
    gBoAuditor = true;
    gStPermConsultar = QStringLiteral("S");
    ZOpUnLoadDll();
    QCOMPARE(gStEmpresa, QString());
    QCOMPARE(gStTipoUsuario, QString());
    QVERIFY(!gBoAuditor);
    QCOMPARE(gStPermConsultar, QString());
}

void TestModuleLoad::unloadClosesThenDestroysInOrder()
{
    ZOpUnLoadDll(); // without a load: nothing
    QVERIFY(events.isEmpty());

    loadW();
    events.clear();
    ZOpUnLoadDll();
    // The form is closed while the other objects still exist, and the data module goes last. This
    // is not the exact reverse of creation, where the capture dialog came last, so an unload that
    // simply walked backwards would fail here.
    QCOMPARE(events, (QStringList{"close FrmBpSindi", "destroy FrmBpSindi", "destroy Captura",
                                  "destroy DtmBpSindi"}));
    QVERIFY(!Module::FrmBpSindi() && !Module::Captura() && !Module::DtmBpSindi());
    QVERIFY(!Module::FrmMaestro());

    events.clear();
    // The first unload cleared the references, so the second finds no object to close or destroy.
    ZOpUnLoadDll();
    QVERIFY(events.isEmpty());
}

void TestModuleLoad::secondLoadMovesReferencesToNewestSet()
{
    loadW();
    // A QPointer turns null when its widget is destroyed, which shows below whether the second
    // load or the unload took the first form away.
    QPointer<QWidget> first = Module::FrmBpSindi();
    const ZOpWindowHandle second = loadW();
    QVERIFY(first);
    QVERIFY(Module::FrmBpSindi() != first.data());
    QCOMPARE(second, ZOpWindowHandle(Module::FrmBpSindi()->winId()));

    events.clear();
    // The size call goes through the module's current reference, so only the newest form is
    // limited, to 600 - 18 = 582.
    CambiarAltura(600);
    QCOMPARE(first->maximumHeight(), QWIDGETSIZE_MAX);
    QCOMPARE(Module::FrmBpSindi()->maximumHeight(), 582);

    ZOpUnLoadDll();
    // Only the newest set goes; the first stays with the application.
    QVERIFY(first);
    // The log was emptied after both loads, so a count of one means that the unload destroyed a
    // single form.
    QCOMPARE(events.count(QStringLiteral("destroy FrmBpSindi")), 1);
}

void TestModuleLoad::resizeReachesTheForm()
{
    loadW();
    QWidget *form = Module::FrmBpSindi();
    CambiarAltura(600);
    QCOMPARE(form->maximumHeight(), 582);
    QCOMPARE(form->maximumWidth(), QWIDGETSIZE_MAX);
    CambiarTamano(600, 800);
    // Both margins show here: 800 - 2 = 798 for the width and 600 - 18 = 582 for the height.
    QCOMPARE(form->maximumSize(), QSize(798, 582));
    // The text entry also takes the height first, so "700" and "1000" give 682 high and 998 wide.
    CambiarTamanoW(u"700", u"1000");
    QCOMPARE(form->maximumSize(), QSize(998, 682));
    QCOMPARE(EntryGuard::lastError(), QString());
}

void TestModuleLoad::resizeTextsConvertBothBeforeActing_data()
{
    QTest::addColumn<QString>("alto");
    QTest::addColumn<QString>("ancho");
    QTest::addColumn<QString>("error");
    QTest::newRow("height not a number") << "abc" << "800" << "'abc' is not a valid integer value";
    // This row guards the order of work: the height is valid, so an entry that acted on it before
    // converting the width would already have changed the form.
    QTest::newRow("width not a number") << "600" << "8x" << "'8x' is not a valid integer value";
    QTest::newRow("decimal") << "600.5" << "800" << "'600.5' is not a valid integer value";
    // An empty text is refused like any other non-number and is not read as zero, which would have
    // set the limit to 0.
    QTest::newRow("empty") << "" << "800" << "'' is not a valid integer value";
}

void TestModuleLoad::resizeTextsConvertBothBeforeActing()
{
    QFETCH(QString, alto);
    QFETCH(QString, ancho);
    loadW();
    QWidget *form = Module::FrmBpSindi();
    // A known limit is set first, so that an unchanged 798 by 582 at the end proves the refused
    // texts had no effect.
    CambiarTamano(600, 800);
    events.clear();
    CambiarTamanoW(reinterpret_cast<const char16_t *>(alto.utf16()),
                   reinterpret_cast<const char16_t *>(ancho.utf16()));
    QTEST(EntryGuard::lastError(), "error");
    QVERIFY(events.isEmpty());
    QCOMPARE(form->maximumSize(), QSize(798, 582));
}

void TestModuleLoad::resizeWithoutFormDoesNothing()
{
    // Before any load, after an unload, and after the host deleted the form.
    CambiarAltura(600);
    CambiarTamanoW(u"600", u"800");
    loadW();
    ZOpUnLoadDll();
    events.clear();
    CambiarAltura(600);
    CambiarTamano(600, 800);
    CambiarTamanoW(u"600", u"800");
    QVERIFY(events.isEmpty());

    loadW();
    events.clear();
    // The form is deleted behind the module's back. The module's reference must become null by
    // itself, or the next size call would reach a destroyed widget.
    delete Module::FrmBpSindi();
    QVERIFY(!Module::FrmMaestro());
    CambiarTamano(600, 800);
    // Neither a close nor a size call is logged. The cleanup that follows then unloads a set whose
    // form has already gone.
    QCOMPARE(events, QStringList{QStringLiteral("destroy FrmBpSindi")});
}

void TestModuleLoad::hostSizeLimits_data()
{
    QTest::addColumn<int>("alto");
    QTest::addColumn<int>("ancho");
    QTest::addColumn<int>("altoMaximo");
    QTest::addColumn<int>("anchoMaximo");
    QTest::newRow("usual") << 600 << 800 << 582 << 798;
    QTest::newRow("exactly the margins") << 18 << 2 << 0 << 0;
    // The plain differences would be 5 - 18 = -13 and 1 - 2 = -1; a widget's maximum cannot be
    // negative, so both stop at 0.
    QTest::newRow("smaller than the margins") << 5 << 1 << 0 << 0;
    // Subtracting a margin from INT_MIN does not fit in an int, so this row checks that the
    // calculation does not wrap round to a large positive limit.
    QTest::newRow("most negative") << INT_MIN << INT_MIN << 0 << 0;
    QTest::newRow("beyond a widget's size") << INT_MAX << INT_MAX << HostSize::Limite << HostSize::Limite;
}

void TestModuleLoad::hostSizeLimits()
{
    QFETCH(int, alto);
    QFETCH(int, ancho);
    QTEST(HostSize::AltoMaximo(alto), "altoMaximo");
    QTEST(HostSize::AnchoMaximo(ancho), "anchoMaximo");
    // The limit is the module's own constant and must stay equal to Qt's, since Qt does not accept
    // a larger maximum size.
    QCOMPARE(HostSize::Limite, QWIDGETSIZE_MAX);
}

void TestModuleLoad::formCreateGivesAPlainMasterForm()
{
    // The build's own factory: a plain master form, not shown, and
    // none of the load's objects with it.
    ResetModuleFactories();
    QVERIFY(LinkedModuleFactories().MasterForm);
    auto *form = static_cast<QWidget *>(PFormCreate(31));
    QVERIFY(form);
    // The class is checked by its meta-object name, so the test needs no declaration of the form's
    // class.
    QCOMPARE(QLatin1String(form->metaObject()->className()), QLatin1String("TfrmFormaMaestro"));
    QVERIFY(!form->isVisible());
    QCOMPARE(Application().Handle, quintptr(31));
    // This entry fills only the general reference. The size call below works all the same, so
    // sizing does not depend on FrmBpSindi.
    QVERIFY(Module::FrmMaestro());
    QVERIFY(!Module::FrmBpSindi());
    QVERIFY(!Module::DtmBpSindi());
    QVERIFY(!Module::Captura());
    CambiarAltura(600);
    QCOMPARE(form->maximumHeight(), 582);
}

void TestModuleLoad::formCreateKeepsMasterForm()
{
    TModuleFactories f;
    // Only this factory is set, which shows that the entry needs none of the three used by a load.
    f.MasterForm = [] { return std::make_unique<TestForm>(QStringLiteral("FrmMaestro")); };
    SetModuleFactories(f);
    auto *form = static_cast<QWidget *>(PFormCreate(42));
    QVERIFY(form);
    QCOMPARE(form->objectName(), QStringLiteral("FrmMaestro"));
    QCOMPARE(Application().Handle, quintptr(42));
    CambiarTamano(600, 800);
    QCOMPARE(form->maximumSize(), QSize(798, 582));

    // It is not one of the load's objects: unload forgets it but leaves it.
    QPointer<QWidget> kept = form;
    ZOpUnLoadDll();
    QVERIFY(kept);
    // The unload has dropped the reference, so this call finds no form. Had it still arrived, the
    // maximum would now be 100 - 18 = 82.
    CambiarAltura(100);
    QCOMPARE(form->maximumHeight(), 582);
}

// With the widgets module in use this macro creates a QApplication, which must exist before any
// form is built.
QTEST_MAIN(TestModuleLoad)
#include "tst_moduleload.moc"
