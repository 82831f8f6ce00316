// libZOpManRepo.so: the report manager, a window that lists the dynamic
// reports and graphs stored for a screen and runs the one the user picks,
// through the reports and graphs libraries. The screen names itself first
// (AsignarPantalla); the window belongs to the screen's window and closes
// with it.
#include "companions/CompanionLibraries.h"
#include "companions/ZCompanionContract.h"
#include "companions/kit/CompanionFiles.h"
#include "companions/kit/ItemChooser.h"
#include "companions/kit/StoredItems.h"
#include "data/DBClient.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <optional>

namespace {

const QString kTitulo = QStringLiteral("Generar Reportes");

// Text is kept as QString and the rows as a table of their own, so a report started later does not
// read the buffers the screen passed in. app and conn are plain handles that nothing here
// releases.
struct TPantalla {
    ZCompanionWindow app = 0;
    TCustomRemoteServer *conn = nullptr;
    int16_t emp = 0;
    QString mod, usr, key, tit, sql;
    TCompanionTable filas;
};

// Empty until AsignarPantalla fills it. ejecutar and llenar dereference it without a test, so they
// may run only after MostrarPantalla has found a screen with a connection.
std::optional<TPantalla> &pantalla()
{
    static std::optional<TPantalla> p;
    return p;
}

// The window deletes itself when closed, and QPointer then turns null by itself, so testing it
// tells whether a window still exists.
QPointer<QWidget> &ventana()
{
    static QPointer<QWidget> w;
    return w;
}

// Holds the UTF-16 copy that get() points into. Used as a temporary in a call's argument list, it
// lives until that call returns; a pointer from get() must not be kept longer.
struct TTexto {
    std::u16string s;
    explicit TTexto(const QString &t) : s(t.toStdU16String()) {}
    ZCompanionText get() const { return s.c_str(); }
};

// Loads a companion library on first use and keeps its handle. The cache is a static inside a
// template, so there is one array per function type. A failed load leaves the slot at zero, and
// the next call tries again.
template <class Fn>
Fn entrada(TCompanion companion, const char *nombre)
{
    static std::array<Libraries::THandle, CompanionCount> cargadas{};
    Libraries::THandle &h = cargadas[size_t(companion)];
    if (!h)
        h = Libraries::tryLoad(CompanionFileName(companion));
    if (!h)
        throw EOutOfResources(CompanionLoadError(companion));
    return Libraries::resolveAs<Fn>(h, nombre);
}

// Runs one stored item over the rows taken when the screen named itself, not over the rows it may
// show now. ds must outlive the call, since the opened function receives a pointer into it.
void ejecutar(TStoredKind kind, int numero)
{
    const TPantalla &p = *pantalla();
    const TCompanionDatasetHolder ds(p.filas);
    if (kind == TStoredKind::Reporte) {
        if (auto abrir = entrada<ZAbrirReporteDinamicoFn>(TCompanion::DReport, "AbrirReporteDinamico"))
            abrir(p.app, nullptr, p.conn, p.emp, TTexto(p.mod).get(), TTexto(p.usr).get(), TTexto(p.key).get(),
                  TTexto(p.tit).get(), numero, const_cast<ZCompanionDataset *>(ds.get()), TTexto(p.sql).get());
    } else if (auto abrir = entrada<ZFAbrirGraficaDinamicaFn>(TCompanion::Grafica, "FAbrirGraficaDinamica")) {
        abrir(p.app, p.conn, numero, const_cast<ZCompanionDataset *>(ds.get()), TTexto(p.mod).get());
    }
}

// Empties the tree before listing, so a refresh does not add the groups twice. This also deletes
// the old items, and pointers to them are dead afterwards.
void llenar(QTreeWidget *arbol)
{
    arbol->clear();
    const TPantalla &p = *pantalla();
    const std::pair<TStoredKind, QString> tipos[] = {{TStoredKind::Reporte, QStringLiteral("Reportes")},
                                                     {TStoredKind::Grafica, QStringLiteral("Gráficas")}};
    for (const auto &[kind, rotulo] : tipos) {
        auto *grupo = new QTreeWidgetItem(arbol, {rotulo});
        // Enabled but not selectable: a group can be expanded, yet it is a heading and not an item
        // to run.
        grupo->setFlags(Qt::ItemIsEnabled);
        for (const TStoredItem &item : StoredItems::Listar(*p.conn, kind, p.mod)) {
            auto *hoja = new QTreeWidgetItem(grupo, {ItemChooser::Rotulo(item)});
            // The two roles are the link to correr, which turns them back into the arguments of
            // ejecutar. Groups carry neither, and that is how correr tells them apart.
            hoja->setData(0, Qt::UserRole, int(kind));
            hoja->setData(0, Qt::UserRole + 1, item.numero);
        }
        grupo->setExpanded(true);
    }
}

} // namespace

extern "C" {

ZCOMPANION_EXPORT void AsignarPantalla(ZCompanionWindow app, ZCompanionObject conn, int16_t emp, ZCompanionText mod,
                                       ZCompanionText usr, ZCompanionText key, ZCompanionText tit,
                                       const ZCompanionDataset *ds, ZCompanionText sql)
{
    // Filled completely before it replaces the stored screen, so an exception while the texts or
    // rows are read leaves the earlier screen in place.
    TPantalla p;
    p.app = app;
    p.conn = static_cast<TCustomRemoteServer *>(conn);
    p.emp = emp;
    p.mod = TextoContrato(mod);
    p.usr = TextoContrato(usr);
    p.key = TextoContrato(key);
    p.tit = TextoContrato(tit);
    p.sql = TextoContrato(sql);
    p.filas = LeerTabla(ds);
    pantalla() = std::move(p);
    // A window of another screen, or of this one before, shows what it had.
    if (ventana())
        ventana()->close();
}

ZCOMPANION_EXPORT void MostrarPantalla()
{
    CompanionFiles::Proteger(kTitulo, [] {
        if (!pantalla() || !pantalla()->conn)
            throw Exception(QStringLiteral("Abra \"Generar Reportes\" desde el menú \"Archivo\" de una pantalla."));
        if (ventana()) {
            ventana()->raise();
            ventana()->activateWindow();
            return;
        }
        // The parent is whichever window is active now, which ties this window's lifetime to it.
        // With no active window the parent is null and it stands alone.
        auto *w = new QWidget(QApplication::activeWindow(), Qt::Window);
        w->setObjectName(QStringLiteral("FrmManRepo"));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setWindowTitle(pantalla()->tit.isEmpty() ? kTitulo : kTitulo + QStringLiteral(" - ") + pantalla()->tit);
        auto *l = new QVBoxLayout(w);
        auto *arbol = new QTreeWidget(w);
        arbol->setObjectName(QStringLiteral("TrvItems"));
        arbol->setHeaderLabels({QStringLiteral("Reportes y gráficas guardados")});
        l->addWidget(arbol, 1);
        auto *fila = new QHBoxLayout;
        auto *actualizar = new QPushButton(QStringLiteral("Actualizar"), w);
        actualizar->setObjectName(QStringLiteral("BtnActualizar"));
        auto *ejecutarBtn = new QPushButton(QStringLiteral("Ejecutar"), w);
        ejecutarBtn->setObjectName(QStringLiteral("BtnEjecutar"));
        auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), w);
        fila->addWidget(actualizar);
        fila->addStretch(1);
        fila->addWidget(ejecutarBtn);
        fila->addWidget(cerrar);
        l->addLayout(fila);
        // Shared by the button and the double click. No current item, or a group heading, ends it
        // quietly. Capturing arbol is enough because the tree is a child of w, and w is the
        // context of both connections.
        const auto correr = [arbol] {
            QTreeWidgetItem *item = arbol->currentItem();
            if (!item || !item->data(0, Qt::UserRole + 1).isValid())
                return;
            CompanionFiles::Proteger(kTitulo, [item] {
                ejecutar(TStoredKind(item->data(0, Qt::UserRole).toInt()), item->data(0, Qt::UserRole + 1).toInt());
            });
        };
        QObject::connect(ejecutarBtn, &QPushButton::clicked, w, correr);
        QObject::connect(arbol, &QTreeWidget::itemDoubleClicked, w, correr);
        QObject::connect(actualizar, &QPushButton::clicked, w,
                         [arbol] { CompanionFiles::Proteger(kTitulo, [arbol] { llenar(arbol); }); });
        QObject::connect(cerrar, &QPushButton::clicked, w, &QWidget::close);
        ventana() = w;
        llenar(arbol);
        w->resize(420, 360);
        w->show();
    });
}

} // extern "C"
