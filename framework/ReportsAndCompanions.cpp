// The master form's reports, dynamic reports, graphs, merges and mail: each
// operation calls its companion library (loaded on first use and kept) and
// then rebuilds the submenu of "Herramientas" that lists what the screen has
// stored of that kind.
#include "framework/CompanionRows.h"
#include "framework/SessionValues.h"
#include "framework/StoredItemMenus.h"
#include "framework/Ugnnorma.h"

#include "notes/ZNotas.h"
#include "platform/Application.h"
#include "platform/SessionParams.h"
#include "platform/gui/HostChannel.h"
#include "qbe/ZDBQBE.h"

#include <QApplication>
#include <QMenu>
#include <QToolButton>

#include <string>

namespace {

// A text handed to a library, alive for the call.
struct TTexto {
    // get() points into this string, so the pointer lasts as long as the TTexto. A temporary
    // written in an argument list lives until the whole call has returned; taking get() out of
    // such a temporary into a variable would leave the pointer dangling.
    std::u16string s;
    explicit TTexto(const QString &t) : s(t.toStdU16String()) {}
    ZCompanionText get() const { return s.c_str(); }
};

// The command text of a dataset, read when it is an SClientDataSet. A null pointer or another kind
// of dataset fails the cast and gives an empty text.
QString textoConsulta(TDataSet *ds)
{
    if (auto *s = dynamic_cast<SClientDataSet *>(ds))
        return s->CommandText();
    return QString();
}

// The dataset's own remote server wins; the default connection serves a null dataset, another kind
// of dataset, or one with no server set. The default is cast to TCustomRemoteServer first, so the
// pointer handed over is to that base and not to the derived object.
ZCompanionObject conexionDe(TDataSet *ds, SDCOMConnection &porDefecto)
{
    if (auto *c = dynamic_cast<TClientDataSet *>(ds))
        if (c->RemoteServer())
            return static_cast<ZCompanionObject>(c->RemoteServer());
    return static_cast<ZCompanionObject>(static_cast<TCustomRemoteServer *>(&porDefecto));
}

} // namespace

// Runs the call at once, on the same thread, so lambdas given to it may capture locals by
// reference. The cursor is reset in a destructor, which covers an early return inside the call as
// well as an exception on its way to the caller.
void TfrmFormaMaestro::UsarLibreria(const std::function<void()> &llamada)
{
    struct CursorBack {
        TfrmFormaMaestro *form;
        ~CursorBack() { form->ReiniciarCursor(); }
    } back{this};
    llamada();
}

// May be called again after the submenus change: the menu entries are looked through on each call,
// while the tool buttons and the fixed menu actions at the end are bound on the first call alone.
void TfrmFormaMaestro::ConectarReportes()
{
    // Leaves a callable that rebuilds the three submenus together. It captures this form, so it
    // must not be called after the form is gone.
    ConstruirSubmenusDinamicos = [this] {
        ConstruirSubmenuReportes();
        ConstruirSubmenuGraficas();
        ConstruirSubmenuCombinacion();
    };
    // Binds a tool button's click or an action's trigger to a handler, which receives the emitter
    // as its sender. The handler runs inside Application().guard, so exceptions are dealt with
    // there instead of passing through Qt's signal code. A null emitter, or one of another class,
    // is left unbound.
    const auto enlazar = [this](QObject *emisor, void (TfrmFormaMaestro::*handler)(QObject *)) {
        if (auto *b = qobject_cast<QToolButton *>(emisor))
            connect(b, &QToolButton::clicked, this,
                    [this, b, handler] { Application().guard([&] { (this->*handler)(b); }, this); });
        else if (auto *a = qobject_cast<QAction *>(emisor))
            connect(a, &QAction::triggered, this,
                    [this, a, handler] { Application().guard([&] { (this->*handler)(a); }, this); });
    };
    // The fixed entries of the three submenus are new after each rebuild;
    // those made at show time are bound here.
    const std::pair<const char *, void (TfrmFormaMaestro::*)(QObject *)> fijos[] = {
        {"ReportesInsertar", &TfrmFormaMaestro::SpdBttnReportesClick},
        {"EliminarReportesDinamicos1", &TfrmFormaMaestro::EliminarReportesDinamicos1Click},
        {"EditarReporteDinamicos1", &TfrmFormaMaestro::EditarReporteDinamicos1Click},
        {"GraficasInsertar", &TfrmFormaMaestro::SpdBttnGraphClick},
        {"Eliminar2", &TfrmFormaMaestro::Eliminar2Click},
        {"EditarGraficaDinamica", &TfrmFormaMaestro::EditarGraficaDinamicaClick},
        {"WordInsertar", &TfrmFormaMaestro::SpBAyudaClick},
        {"EliminarCombinacionWord1", &TfrmFormaMaestro::EliminarCombinacionWord1Click},
        {"EditarCombinacionWord1", &TfrmFormaMaestro::EditarCombinacionWord1Click},
    };
    // Entries are recognised by object name, and the "zeltaEnlazado" property marks those already
    // bound. Without that mark a second pass would connect the same action again and one click
    // would run its handler twice. Stored items have an empty object name, so they match nothing
    // here.
    for (QMenu *menu : {Reportes1, Graficas1, CombinacionWord1})
        for (QAction *a : menu->actions())
            for (const auto &[nombre, handler] : fijos)
                if (a->objectName() == QLatin1String(nombre) && !a->property("zeltaEnlazado").toBool()) {
                    enlazar(a, handler);
                    a->setProperty("zeltaEnlazado", true);
                }
    // This test stands after the menu loop on purpose: later calls must still bind new menu
    // entries, but connecting the buttons below again would run their handlers once more per
    // click.
    if (m_reportesConectados)
        return;
    m_reportesConectados = true;
    enlazar(GenerarReportes1, &TfrmFormaMaestro::GenerarReportes1Click);
    enlazar(SpdBttnReportes, &TfrmFormaMaestro::SpdBttnReportesClick);
    enlazar(SpdBttnGraph, &TfrmFormaMaestro::SpdBttnGraphClick);
    enlazar(SpBAyuda, &TfrmFormaMaestro::SpBAyudaClick);
    enlazar(SpdBttnCorreo, &TfrmFormaMaestro::SpdBttnCorreoClick);
    enlazar(Correo2, &TfrmFormaMaestro::Correo2Click);
}

void TfrmFormaMaestro::ConstruirSubmenuReportes()
{
    // The kind travels as an int and ConstruirSubmenu turns it back into a TStoredMenu, so the
    // menu and the kind given here must belong together.
    ConstruirSubmenu(Reportes1, int(TStoredMenu::Reportes));
}

void TfrmFormaMaestro::ConstruirSubmenuGraficas()
{
    ConstruirSubmenu(Graficas1, int(TStoredMenu::Graficas));
}

void TfrmFormaMaestro::ConstruirSubmenuCombinacion()
{
    ConstruirSubmenu(CombinacionWord1, int(TStoredMenu::CombinacionWord));
}

// Empties the menu and fills it anew with three fixed entries and then the items stored for the
// screen. The fixed entries go in before the query runs, so they are present even if opening it
// throws. It uses the form's CdsTemporal, so a caller must not be in the middle of reading that
// dataset. A null menu is ignored.
void TfrmFormaMaestro::ConstruirSubmenu(QMenu *menu, int kindValue)
{
    if (!menu)
        return;
    const auto kind = TStoredMenu(kindValue);
    using Handler = void (TfrmFormaMaestro::*)(QObject *);
    // What differs between the three submenus: the object names of the fixed entries, which must
    // agree with the table in ConectarReportes, and the handlers. The last handler, abrir, serves
    // the stored items and not a fixed entry.
    struct TFijos {
        const char *insertar, *eliminar, *editar;
        Handler crear, borrar, editarH, abrir;
    };
    // Reports and graphs are tested by name; whatever other kind comes in gets the merge entries,
    // so a new TStoredMenu value would need its own branch here.
    const TFijos f = kind == TStoredMenu::Reportes
                         ? TFijos{"ReportesInsertar", "EliminarReportesDinamicos1", "EditarReporteDinamicos1",
                                  &TfrmFormaMaestro::SpdBttnReportesClick,
                                  &TfrmFormaMaestro::EliminarReportesDinamicos1Click,
                                  &TfrmFormaMaestro::EditarReporteDinamicos1Click,
                                  &TfrmFormaMaestro::ClickReporteDinamico}
                     : kind == TStoredMenu::Graficas
                         ? TFijos{"GraficasInsertar", "Eliminar2", "EditarGraficaDinamica",
                                  &TfrmFormaMaestro::SpdBttnGraphClick, &TfrmFormaMaestro::Eliminar2Click,
                                  &TfrmFormaMaestro::EditarGraficaDinamicaClick,
                                  &TfrmFormaMaestro::ClickGraficaDinamica}
                         : TFijos{"WordInsertar", "EliminarCombinacionWord1", "EditarCombinacionWord1",
                                  &TfrmFormaMaestro::SpBAyudaClick,
                                  &TfrmFormaMaestro::EliminarCombinacionWord1Click,
                                  &TfrmFormaMaestro::EditarCombinacionWord1Click,
                                  &TfrmFormaMaestro::ClickCombinacionWord};
    // Adds an entry already bound to its handler and marked as such, so ConectarReportes passes
    // over it. The action itself goes to the handler as sender, which is how the handlers of
    // stored items get at the label that was clicked.
    const auto item = [this, menu](const QString &nombre, const QString &rotulo, Handler handler) {
        QAction *a = menu->addAction(rotulo);
        a->setObjectName(nombre);
        a->setProperty("zeltaEnlazado", true);
        connect(a, &QAction::triggered, this, [this, a, handler] { Application().guard([&] { (this->*handler)(a); }, this); });
        return a;
    };
    // 1. Every item out.
    for (QAction *a : menu->actions()) {
        // actions() returns a copy of the list, so removing entries does not disturb the loop.
        // Deletion waits for the event loop because the rebuild can be running inside the
        // triggered signal of one of these very actions, for instance after "Insertar". An action
        // with another parent is taken out but not deleted.
        menu->removeAction(a);
        if (a->parent() == menu)
            a->deleteLater();
    }
    // 2. The fixed entries.
    item(QLatin1String(f.insertar), QStringLiteral("&Insertar"), f.crear);
    item(QLatin1String(f.eliminar), QStringLiteral("&Eliminar"), f.borrar);
    item(QLatin1String(f.editar), QStringLiteral("E&ditar"), f.editarH);
    // The rebuild can also be started outside UsarLibreria, through ConstruirSubmenusDinamicos, so
    // it resets the cursor itself, even when the query throws.
    struct CursorBack {
        TfrmFormaMaestro *form;
        ~CursorBack() { form->ReiniciarCursor(); }
    } back{this};
    // 3. The stored items of the screen.
    CdsTemporal.Close();
    CdsTemporal.SetCommandText(QString());
    CdsTemporal.SetCommandText(StoredItemMenus::Consulta(kind));
    // The parameter belongs to the command text just set, so it is filled after that text and
    // before Open. The screen's code limits the rows to what this screen has stored.
    CdsTemporal.ParamByName(StoredItemMenus::Parametro(kind)).SetAsString(gStCodModulo);
    CdsTemporal.Open();
    // 4. A separator and one entry per row, in the order returned.
    if (!CdsTemporal.IsEmpty()) {
        menu->addSeparator();
        // The item's number is kept nowhere but in the label made by Rotulo; the click handlers
        // read it back with NumeroDeRotulo. The two must stay in step, or a click would open
        // another item or none.
        for (CdsTemporal.First(); !CdsTemporal.Eof(); CdsTemporal.Next())
            item(QString(),
                 StoredItemMenus::Rotulo(CdsTemporal.FieldByName(StoredItemMenus::ColumnaNumero(kind)).AsString(),
                                         CdsTemporal.FieldByName(StoredItemMenus::ColumnaNombre(kind)).AsString()),
                 f.abrir);
    }
    CdsTemporal.Close();
}

// ---------------------------------------------------------------------------
// The report manager and the dynamic reports.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::GenerarReportes1Click(QObject *)
{
    UsarLibreria([this] {
        // The manager lists and runs the screen's items: it is told the screen first.
        if (auto asignar = m_companions.Entry<ZAsignarPantallaFn>(TCompanion::ManRepo, "AsignarPantalla")) {
            // The rows, the connection and the query text are all taken from the same dataset, the
            // one shown by the form at the moment of the click. The holder is a local variable so
            // that it outlives the call that uses its pointer.
            TDataSet *ds = dtsFrm.DataSet();
            const TCompanionDatasetHolder filas(CompanionRows(ds));
            asignar(Application().Handle, conexionDe(ds, DCOMCnction), qint16(Application().Tag),
                    TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
                    TTexto(NotasZelta->TituloForma).get(), filas.get(), TTexto(textoConsulta(ds)).get());
        }
        // MostrarPantalla takes no arguments: it depends on what AsignarPantalla was given just
        // before, so the order of the two calls matters. Each entry is looked up separately, and a
        // null one skips its own step.
        if (auto mostrar = m_companions.Entry<ZMostrarPantallaFn>(TCompanion::ManRepo, "MostrarPantalla"))
            mostrar();
    });
}

// Unlike the other handlers that pass rows, this one takes them from MainDataSet() and not from
// dtsFrm. The report library also receives the form and always DCOMCnction, even if the dataset
// has a server of its own.
void TfrmFormaMaestro::SpdBttnReportesClick(QObject *)
{
    UsarLibreria([this] {
        auto crear = m_companions.Entry<ZCrearReporteDinamicoFn>(TCompanion::DReport, "CrearReporteDinamico");
        if (!crear)
            return;
        TDataSet *ds = MainDataSet();
        const TCompanionDatasetHolder filas(CompanionRows(ds));
        // The library reports through this flag whether it changed the stored items. It starts as
        // false, so a call that leaves it alone costs no new query.
        bool cambio = false;
        crear(Application().Handle, this, static_cast<TCustomRemoteServer *>(&DCOMCnction), qint16(Application().Tag),
              TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
              TTexto(NotasZelta->Forma).get(), TTexto(NotasZelta->TituloForma).get(), gBoAuditor,
              const_cast<ZCompanionDataset *>(filas.get()), TTexto(textoConsulta(ds)).get(), &cambio);
        if (cambio)
            ConstruirSubmenuReportes();
    });
}

// Deleting needs the screen and the user's data but no rows. The submenu is rebuilt when the
// library sets the flag, so that it stops listing a deleted report.
void TfrmFormaMaestro::EliminarReportesDinamicos1Click(QObject *)
{
    UsarLibreria([this] {
        auto eliminar = m_companions.Entry<ZEliminarReporteDinamicoFn>(TCompanion::DReport, "EliminarReporteDinamico");
        if (!eliminar)
            return;
        bool cambio = false;
        eliminar(Application().Handle, this, static_cast<TCustomRemoteServer *>(&DCOMCnction), qint16(Application().Tag),
                 TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
                 TTexto(NotasZelta->Forma).get(), TTexto(NotasZelta->TituloForma).get(), &cambio);
        if (cambio)
            ConstruirSubmenuReportes();
    });
}

void TfrmFormaMaestro::EditarReporteDinamicos1Click(QObject *)
{
    UsarLibreria([this] {
        auto editar = m_companions.Entry<ZEditarReporteDinamicoFn>(TCompanion::DReport, "EditarReporteDinamico");
        if (!editar)
            return;
        editar(Application().Handle, this, static_cast<TCustomRemoteServer *>(&DCOMCnction), qint16(Application().Tag),
               TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
               TTexto(NotasZelta->Forma).get(), TTexto(NotasZelta->TituloForma).get());
        // This entry has no flag to tell whether anything changed, so the submenu is rebuilt after
        // each edit; a renamed report then shows its new label.
        ConstruirSubmenuReportes();
    });
}

void TfrmFormaMaestro::ClickReporteDinamico(QObject *Sender)
{
    auto *a = qobject_cast<QAction *>(Sender);
    if (!a)
        return;
    // The number comes from the label of the clicked action, so a sender that is no QAction has
    // nothing to open and was turned away above.
    const int numero = StoredItemMenus::NumeroDeRotulo(a->text());
    // numero is captured by reference, which holds because UsarLibreria calls the lambda before it
    // returns.
    UsarLibreria([&] {
        auto abrir = m_companions.Entry<ZAbrirReporteDinamicoFn>(TCompanion::DReport, "AbrirReporteDinamico");
        if (!abrir)
            return;
        TDataSet *ds = dtsFrm.DataSet();
        // Opening a report changes nothing in the list, so the rows go out and no rebuild follows.
        const TCompanionDatasetHolder filas(CompanionRows(ds));
        abrir(Application().Handle, this, static_cast<TCustomRemoteServer *>(&DCOMCnction), qint16(Application().Tag),
              TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
              TTexto(NotasZelta->TituloForma).get(), numero, const_cast<ZCompanionDataset *>(filas.get()),
              TTexto(textoConsulta(ds)).get());
    });
}

// ---------------------------------------------------------------------------
// Graphs.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::SpdBttnGraphClick(QObject *)
{
    UsarLibreria([this] {
        auto generar = m_companions.Entry<ZFGenerarGraficaFn>(TCompanion::Grafica, "FGenerarGrafica");
        if (!generar)
            return;
        TDataSet *ds = dtsFrm.DataSet();
        const TCompanionDatasetHolder filas(CompanionRows(ds));
        generar(Application().Handle, conexionDe(ds, DCOMCnction), const_cast<ZCompanionDataset *>(filas.get()),
                TTexto(gStCodModulo).get(), TTexto(gStUsuario).get());
        // The graph library gives back no change flag, so the submenu is read again after each
        // call, even if the user cancelled.
        ConstruirSubmenuGraficas();
    });
}

void TfrmFormaMaestro::Eliminar2Click(QObject *)
{
    UsarLibreria([this] {
        auto eliminar = m_companions.Entry<ZFEliminarGraficaDinamicaFn>(TCompanion::Grafica, "FEliminarGraficaDinamica");
        if (!eliminar)
            return;
        // With no rows to pass, the dataset serves here just to choose the connection.
        eliminar(Application().Handle, conexionDe(dtsFrm.DataSet(), DCOMCnction), TTexto(gStCodModulo).get());
        ConstruirSubmenuGraficas();
    });
}

void TfrmFormaMaestro::EditarGraficaDinamicaClick(QObject *)
{
    UsarLibreria([this] {
        auto editar = m_companions.Entry<ZFEditarGraficaDinamicaFn>(TCompanion::Grafica, "FEditarGraficaDinamica");
        if (!editar)
            return;
        editar(Application().Handle, conexionDe(dtsFrm.DataSet(), DCOMCnction), TTexto(gStCodModulo).get());
        // Reached only when the entry was found; without the library the submenu stays as it was.
        ConstruirSubmenuGraficas();
    });
}

void TfrmFormaMaestro::ClickGraficaDinamica(QObject *Sender)
{
    auto *a = qobject_cast<QAction *>(Sender);
    if (!a)
        return;
    // Same path as for a stored report: the label gives the number, and the current rows go along
    // with it.
    const int numero = StoredItemMenus::NumeroDeRotulo(a->text());
    UsarLibreria([&] {
        auto abrir = m_companions.Entry<ZFAbrirGraficaDinamicaFn>(TCompanion::Grafica, "FAbrirGraficaDinamica");
        if (!abrir)
            return;
        TDataSet *ds = dtsFrm.DataSet();
        const TCompanionDatasetHolder filas(CompanionRows(ds));
        abrir(Application().Handle, conexionDe(ds, DCOMCnction), numero, const_cast<ZCompanionDataset *>(filas.get()),
              TTexto(gStCodModulo).get());
    });
}

// ---------------------------------------------------------------------------
// Merges and mail.
// ---------------------------------------------------------------------------
void TfrmFormaMaestro::SpBAyudaClick(QObject *)
{
    UsarLibreria([this] {
        auto crear = m_companions.Entry<ZCrearCombinacionWordFn>(TCompanion::GnFunci, "CrearCombinacionWord");
        if (!crear)
            return;
        TDataSet *ds = dtsFrm.DataSet();
        const TCompanionDatasetHolder filas(CompanionRows(ds));
        QStringList lista;
        // As with reports, the merge library tells through this flag whether the submenu must be
        // rebuilt; here the connection follows the dataset.
        bool cambio = false;
        crear(Application().Handle, conexionDe(ds, DCOMCnction), qint16(Application().Tag), TTexto(gStCodModulo).get(),
              TTexto(gStUsuario).get(), TTexto(gStClave).get(), TTexto(NotasZelta->Forma).get(),
              TTexto(NotasZelta->TituloForma).get(), &lista, gBoAuditor, const_cast<ZCompanionDataset *>(filas.get()),
              &cambio);
        if (cambio)
            ConstruirSubmenuCombinacion();
    });
}

void TfrmFormaMaestro::EliminarCombinacionWord1Click(QObject *)
{
    UsarLibreria([this] {
        auto eliminar = m_companions.Entry<ZEliminarCombinacionWordFn>(TCompanion::GnFunci, "EliminarCombinacionWord");
        if (!eliminar)
            return;
        QStringList lista;
        // Stays false unless the library writes to it, and then the existing entries are kept.
        bool cambio = false;
        eliminar(Application().Handle, conexionDe(dtsFrm.DataSet(), DCOMCnction), qint16(Application().Tag),
                 TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
                 TTexto(NotasZelta->Forma).get(), TTexto(NotasZelta->TituloForma).get(), &lista, &cambio);
        if (cambio)
            ConstruirSubmenuCombinacion();
    });
}

void TfrmFormaMaestro::EditarCombinacionWord1Click(QObject *)
{
    UsarLibreria([this] {
        auto editar = m_companions.Entry<ZEditarCombinacionWordFn>(TCompanion::GnFunci, "EditarCombinacionWord");
        if (!editar)
            return;
        QStringList lista;
        editar(Application().Handle, conexionDe(dtsFrm.DataSet(), DCOMCnction), qint16(Application().Tag),
               TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(), TTexto(gStClave).get(),
               TTexto(NotasZelta->Forma).get(), TTexto(NotasZelta->TituloForma).get(), &lista);
        // Editing returns no flag, so the labels are read again each time.
        ConstruirSubmenuCombinacion();
    });
}

void TfrmFormaMaestro::ClickCombinacionWord(QObject *Sender)
{
    auto *a = qobject_cast<QAction *>(Sender);
    if (!a)
        return;
    const int numero = StoredItemMenus::NumeroDeRotulo(a->text());
    UsarLibreria([&] {
        auto abrir = m_companions.Entry<ZAbrirCombinacionWordFn>(TCompanion::GnFunci, "AbrirCombinacionWord");
        if (!abrir)
            return;
        // The dataset is fetched at the click and not when the menu was built, so the merge works
        // on the rows the form shows now.
        TDataSet *ds = dtsFrm.DataSet();
        const TCompanionDatasetHolder filas(CompanionRows(ds));
        QStringList lista;
        abrir(Application().Handle, conexionDe(ds, DCOMCnction), qint16(Application().Tag), TTexto(gStCodModulo).get(),
              TTexto(gStUsuario).get(), TTexto(gStClave).get(), TTexto(NotasZelta->Forma).get(), numero, &lista,
              const_cast<ZCompanionDataset *>(filas.get()));
    });
}

// Mail gets the query text instead of the rows, so no holder is needed; for a dataset that is not
// an SClientDataSet that text is empty. It stores no items in a submenu, so nothing is rebuilt.
void TfrmFormaMaestro::SpdBttnCorreoClick(QObject *)
{
    UsarLibreria([this] {
        auto generar = m_companions.Entry<ZFGenerarCorreoFn>(TCompanion::Correo, "FGenerarCorreo");
        if (!generar)
            return;
        TDataSet *ds = dtsFrm.DataSet();
        generar(Application().Handle, conexionDe(ds, DCOMCnction), TTexto(gStCodModulo).get(), TTexto(gStUsuario).get(),
                TTexto(gStClave).get(), TTexto(textoConsulta(ds)).get());
    });
}

void TfrmFormaMaestro::Correo2Click(QObject *)
{
    // Goes through the button, so the menu entry follows its state: click() does nothing while the
    // button is disabled.
    SpdBttnCorreo->click();
}
