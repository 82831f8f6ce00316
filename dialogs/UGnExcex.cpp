/*
 * Lets the user choose fields of a dataset and hands their names to an Excel or an Access
 * exporter. Both entry points follow one path: Elegir fills the left list with the eligible
 * fields, empties the right one and runs the dialog, and only an accepted dialog leads to an
 * export. The buttons between the lists and a double click all end in Mover, which works on copies
 * and writes both lists back. A label and its field name share a position in each list, and it is
 * the names that reach the exporter.
 */
#include "dialogs/UGnExcex.h"

#include "controls/ResourceIcons.h"
#include "controls/ZsLsCod.h"
#include "data/DB.h"
#include "dialogs/UZAccessExport.h"
#include "dialogs/xlExcelExport.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The window hints ask for a title but no close button, so the user leaves with one of the two
// buttons at the foot or with Escape, which a dialog treats as a rejection.
TFrmExcelex::TFrmExcelex(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FrmExcelex"));
    setFixedSize(432, 348);
    setModal(true);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);

    auto *cabecera = new QFrame(this);
    cabecera->setObjectName(QStringLiteral("PnlTitulo"));
    cabecera->setFrameShape(QFrame::StyledPanel);
    auto *c = new QHBoxLayout(cabecera);
    ImgLogo = new QLabel(cabecera);
    ImgLogo->setObjectName(QStringLiteral("ImgLogo"));
    // The picture is the same for both destinations; only the window title, set in Elegir, tells
    // them apart.
    ImgLogo->setPixmap(ZeltaIcon(QStringLiteral("excel")).pixmap(40, 40));
    auto *titulos = new QVBoxLayout;
    LblTitulo = new QLabel(QStringLiteral("Exportar"), cabecera);
    LblTitulo->setObjectName(QStringLiteral("LblTitulo"));
    QFont grande = LblTitulo->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.4);
    LblTitulo->setFont(grande);
    LblSubtitulo = new QLabel(QStringLiteral("Selección de Datos"), cabecera);
    LblSubtitulo->setObjectName(QStringLiteral("LblSubtitulo"));
    titulos->addWidget(LblTitulo);
    titulos->addWidget(LblSubtitulo);
    c->addWidget(ImgLogo);
    c->addLayout(titulos, 1);
    root->addWidget(cabecera);

    auto *listas = new QGridLayout;
    LblDisponibles = new QLabel(QStringLiteral("Datos Disponibles"), this);
    LblSeleccionados = new QLabel(QStringLiteral("Datos Seleccionados"), this);
    LstDisponibles = new TZsListCodigo(this);
    LstDisponibles->setObjectName(QStringLiteral("LstDisponibles"));
    LstSeleccionados = new TZsListCodigo(this);
    LstSeleccionados->setObjectName(QStringLiteral("LstSeleccionados"));
    // Extended selection allows ranges and separate items, which is why Mover takes a list of
    // indexes and not a single one.
    for (TZsListCodigo *l : {LstDisponibles, LstSeleccionados})
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LstDisponibles->setAccessibleName(LblDisponibles->text());
    LstSeleccionados->setAccessibleName(LblSeleccionados->text());
    LblDisponibles->setBuddy(LstDisponibles);
    LblSeleccionados->setBuddy(LstSeleccionados);

    auto *botones = new QVBoxLayout;
    // The button pointer is taken by reference so that the call fills the member. An arrow says
    // little to a screen reader, so the tooltip's words also serve as the accessible name.
    const auto boton = [&](QToolButton *&b, const char *name, const QString &texto, const QString &nombre) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(texto);
        b->setToolTip(nombre);
        b->setAccessibleName(nombre);
        b->setFixedWidth(36);
        botones->addWidget(b);
    };
    // The equal stretches before and after the buttons keep them centred beside the lists. The
    // lambda adds to this same layout, so the order of the calls is the order from top to bottom.
    botones->addStretch();
    boton(SpbDerecha, "SpbDerecha", QStringLiteral(">"), QStringLiteral("Pasar los datos marcados"));
    boton(SpbTodosDerecha, "SpbTodosDerecha", QStringLiteral(">>"), QStringLiteral("Pasar todos los datos"));
    boton(SpbIzquierda, "SpbIzquierda", QStringLiteral("<"), QStringLiteral("Devolver los datos marcados"));
    boton(SpbTodosIzquierda, "SpbTodosIzquierda", QStringLiteral("<<"), QStringLiteral("Devolver todos los datos"));
    botones->addStretch();

    listas->addWidget(LblDisponibles, 0, 0);
    listas->addWidget(LblSeleccionados, 0, 2);
    listas->addWidget(LstDisponibles, 1, 0);
    listas->addLayout(botones, 1, 1);
    listas->addWidget(LstSeleccionados, 1, 2);
    // The lists take the spare height; the heading and the foot keep their own.
    root->addLayout(listas, 1);

    auto *pie = new QHBoxLayout;
    pie->addStretch();
    BtnAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    BtnAceptar->setDefault(true);
    BtnCerrar = new QPushButton(QStringLiteral("&Cerrar"), this);
    BtnCerrar->setObjectName(QStringLiteral("BtnCerrar"));
    pie->addWidget(BtnAceptar);
    pie->addWidget(BtnCerrar);
    root->addLayout(pie);

    connect(SpbDerecha, &QToolButton::clicked, this, &TFrmExcelex::SpbDerechaClick);
    connect(SpbTodosDerecha, &QToolButton::clicked, this, &TFrmExcelex::SpbTodosDerechaClick);
    connect(SpbIzquierda, &QToolButton::clicked, this, &TFrmExcelex::SpbIzquierdaClick);
    connect(SpbTodosIzquierda, &QToolButton::clicked, this, &TFrmExcelex::SpbTodosIzquierdaClick);
    // The slot takes no argument, so the item of the signal is dropped and the current selection
    // is moved. A plain click has just reduced that selection to the item under the mouse.
    connect(LstDisponibles, &QListWidget::itemDoubleClicked, this, &TFrmExcelex::SpbDerechaClick);
    connect(LstSeleccionados, &QListWidget::itemDoubleClicked, this, &TFrmExcelex::SpbIzquierdaClick);
    connect(BtnAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);

    // Tab goes as the eye does: the list, the buttons that pass the data, the other list.
    setTabOrder(LstDisponibles, SpbDerecha);
    // A call places its second widget right after its first, so the chain has to be built from
    // head to tail.
    setTabOrder(SpbDerecha, SpbTodosDerecha);
    setTabOrder(SpbTodosDerecha, SpbIzquierda);
    setTabOrder(SpbIzquierda, SpbTodosIzquierda);
    setTabOrder(SpbTodosIzquierda, LstSeleccionados);
    setTabOrder(LstSeleccionados, BtnAceptar);
    setTabOrder(BtnAceptar, BtnCerrar);

    // The exporters are children of the dialog: they live as long as it does and serve repeated
    // exports.
    xlExcelExport1 = new TxlExcelExport(this);
    ZAccessExport1 = new TZAccessExport(this);
}

TListaExportable TFrmExcelex::Lista(const TZsListCodigo *lista)
{
    // The result holds its own lists, so changing it leaves the widget as it was until Poner
    // writes it back.
    return {lista->Items(), lista->Codigos()};
}

void TFrmExcelex::Poner(TZsListCodigo *lista, const TListaExportable &campos)
{
    // Texts and codes are replaced together; changing one alone would pair labels with the wrong
    // field names.
    lista->SetItems(campos.Textos);
    lista->SetCodigos(campos.Codigos);
}

void TFrmExcelex::Mover(TZsListCodigo *origen, TZsListCodigo *destino, bool todos)
{
    TListaExportable de = Lista(origen);
    TListaExportable a = Lista(destino);
    // The selection is read before either widget is rewritten, while its indexes still match the
    // copy in "de". With A, B, C on the left, B and C marked, and X on the right, the left keeps A
    // and the right becomes X, B, C.
    if (todos)
        MoverTodos(de, a);
    else
        MoverSeleccionados(de, a, origen->SelectedIndexes());
    Poner(origen, de);
    Poner(destino, a);
}

// The four slots differ only in direction and in whether the selection counts. Moved items go to
// the end of the other list, so a field sent back does not return to its old place.
void TFrmExcelex::SpbDerechaClick() { Mover(LstDisponibles, LstSeleccionados, false); }
void TFrmExcelex::SpbTodosDerechaClick() { Mover(LstDisponibles, LstSeleccionados, true); }
void TFrmExcelex::SpbIzquierdaClick() { Mover(LstSeleccionados, LstDisponibles, false); }
void TFrmExcelex::SpbTodosIzquierdaClick() { Mover(LstSeleccionados, LstDisponibles, true); }

bool TFrmExcelex::Elegir(TDataSet &ds, const QString &tipoUsuario, TDestinoExportacion destino, const QString &titulo)
{
    setWindowTitle(titulo);
    FUsuario = tipoUsuario;
    TListaExportable disponibles;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        const TField &f = ds.Field(i);
        // The braces fill TCampoOfrecido by position, so the values must keep the order of its
        // members: name, type, kind, visibility.
        if (CampoElegible({f.FieldName(), f.DataType(), f.FieldKind(), f.Visible()}, FUsuario, destino)) {
            // The user sees the display label; the field name beside it is what the export uses.
            // Both are added in the same step to keep the positions equal.
            disponibles.Textos << f.DisplayLabel();
            disponibles.Codigos << f.FieldName();
        }
    }
    Poner(LstDisponibles, disponibles);
    // Emptying the right list keeps a choice made in an earlier run out of this one.
    Poner(LstSeleccionados, {});
    // exec waits until the dialog is closed, so the caller can read the chosen codes as soon as
    // this returns true.
    return exec() == QDialog::Accepted;
}

void TFrmExcelex::PStGn_CamposExp(TDataSet *FDataset, const QString &pStTipoUsuario)
{
    if (!FDataset)
        return;
    if (!Elegir(*FDataset, pStTipoUsuario, TDestinoExportacion::Excel, QStringLiteral("Zelta HCM - Exportar Excel")))
        return;
    // The fields and the dataset are set before the export starts. Their order is that of the
    // right list, and accepting with nothing chosen passes an empty list on.
    xlExcelExport1->Campos = LstSeleccionados->Codigos();
    xlExcelExport1->Dataset = FDataset;
    xlExcelExport1->ExportDataSet();
}

void TFrmExcelex::AccessExport(TDataSet *FDataset, const QString &pStTipoUsuario)
{
    if (!FDataset)
        return;
    // With Access as the destination CampoElegible also leaves out fields whose kind is not
    // fkData, so a calculated field offered for Excel is missing here.
    if (!Elegir(*FDataset, pStTipoUsuario, TDestinoExportacion::Access,
                QStringLiteral("Zelta HCM - Exportar MS Access")))
        return;
    ZAccessExport1->SetCampos(LstSeleccionados->Codigos());
    ZAccessExport1->Dataset = FDataset;
    ZAccessExport1->ExportarDataSet();
}
