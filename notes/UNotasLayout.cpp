// The notes form's controls and where they sit: the header, the subject, the
// grid and detail views with their three tabs, the hidden buttons and the
// status bar.
#include "notes/UNotas.h"

#include "controls/DBChoiceControls.h"
#include "controls/DBEditControls.h"
#include "controls/ResourceIcons.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/Zdbcmcod.h"
#include "controls/ZsFecha.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The button shows only a picture, so the hint doubles as tooltip and accessible name. The parent
// owns the button; the caller places it in a layout, and nothing is connected to its click here.
QToolButton *boton(QWidget *parent, const QString &name, const QString &hint, const QString &picture)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    b->setIcon(ZeltaIcon(picture));
    b->setFixedSize(28, 28);
    return b;
}

// Binds an edit to one field of a dataset through its data source. The field name is read as
// Latin-1, and the caller still has to set the accessible name and the label.
TDBEdit *edit(QWidget *parent, const QString &name, TDataSource *source, const char *field)
{
    auto *e = new TDBEdit(parent);
    e->setObjectName(name);
    e->SetDataSource(source);
    e->SetDataField(QLatin1String(field));
    return e;
}

} // namespace

// Creates the controls and hands their addresses to the member pointers, which are null until
// then, so code that touches a control has to run after this. The data sources are members of the
// form, so their addresses can be bound here whether or not a dataset is open. It must run once
// per form: a second call would build a second set of controls, and Qt refuses a second layout on
// the same widget.
void TFrmNotas::BuildLayout()
{
    auto *root = new QVBoxLayout(this);
    // The bottom margin is zero so that the status bar, added last, sits against the lower edge of
    // the dialog.
    root->setContentsMargins(4, 4, 4, 0);
    root->setSpacing(3);

    // Header: icon, title, navigator, views and print.
    auto *header = new QHBoxLayout;
    ImgNotas = new QLabel(this);
    ImgNotas->setObjectName(QStringLiteral("ImgNotas"));
    ImgNotas->setPixmap(ZeltaIcon(QStringLiteral("NOTAS")).pixmap(24, 24));
    LblNotas = new QLabel(QStringLiteral("Notas"), this);
    LblNotas->setObjectName(QStringLiteral("LblNotas"));
    QFont f = LblNotas->font();
    f.setBold(true);
    // The title is sized relative to the font it inherits: at 9 points it becomes 12.
    f.setPointSize(f.pointSize() + 3);
    LblNotas->setFont(f);
    ZNvgNotas = new TZNavegador(this);
    ZNvgNotas->setObjectName(QStringLiteral("ZNvgNotas"));
    ZNvgNotas->SetDataSource(&DtsGnNotas);
    ZNvgNotas->SetVisibleButtons(nbsFull);
    ZNvgNotas->SetFlat(true);
    // The navigator's own delete question is turned off because the delete path of the notes
    // already asks; leaving it on would add one more question for the same deletion.
    ZNvgNotas->SetConfirmDelete(false);
    SpdGrilla = boton(this, QStringLiteral("SpdGrilla"), QStringLiteral("Lista / Detalle"), QStringLiteral("lista"));
    SpdImprimir = boton(this, QStringLiteral("SpdImprimir"), QStringLiteral("Imprimir"), QStringLiteral("printer"));
    header->addWidget(ImgNotas);
    header->addWidget(LblNotas);
    header->addStretch(1);
    header->addWidget(ZNvgNotas);
    header->addWidget(SpdGrilla);
    header->addWidget(SpdImprimir);
    root->addLayout(header);

    // The subject.
    auto *tema = new QHBoxLayout;
    // The subject stays outside the stacked views, so it can be read and edited in both the list
    // and the detail. The edit is created before its label because the label's Alt+T shortcut
    // needs an existing buddy to focus.
    DBETEM_NOTA = edit(this, QStringLiteral("DBETEM_NOTA"), &DtsGnNotas, "TEM_NOTA");
    auto *lblTema = new QLabel(QStringLiteral("&Tema"), this);
    lblTema->setBuddy(DBETEM_NOTA);
    DBETEM_NOTA->setAccessibleName(QStringLiteral("Tema"));
    tema->addWidget(lblTema);
    tema->addWidget(DBETEM_NOTA, 1);
    root->addLayout(tema);

    // The grid view and the detail view share one place.
    PnlVistas = new QStackedWidget(this);
    PnlVistas->setObjectName(QStringLiteral("PnlVistas"));
    DBGNotas = new TZeltaDBgrid(PnlVistas);
    DBGNotas->setObjectName(QStringLiteral("DBGNotas"));
    DBGNotas->setAccessibleName(QStringLiteral("Notas"));
    DBGNotas->SetDataSource(&DtsGnNotas);
    // The names are dataset fields, added in the order they are listed. A renamed field has to be
    // changed here as well as in the control bound to it on the detail side.
    for (const char *c : {"TEM_NOTA", "ALE_NOTA", "FEC_ALER", "CUM_ALER", "PRI_ALER", "COR_ALER", "FEC_NOTA",
                          "DES_NOT1", "DES_NOT2", "DES_NOT3", "DES_NOT4", "DES_NOT5"})
        DBGNotas->Columns().Add(QLatin1String(c));
    PageControl1 = new QTabWidget(PnlVistas);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The order of these two calls fixes the page indexes: the detail is 0 and the grid is 1,
    // although the grid was created first. The stack shows its first page until told otherwise, so
    // the detail is the starting view.
    PnlVistas->addWidget(PageControl1);
    PnlVistas->addWidget(DBGNotas);
    // This is the one row with a stretch factor, so extra height goes to the views while the
    // header, subject and status bar keep theirs.
    root->addWidget(PnlVistas, 1);

    // Tab "Notas".
    TSNotas = new QWidget(PageControl1);
    TSNotas->setObjectName(QStringLiteral("TSNotas"));
    auto *notas = new QVBoxLayout(TSNotas);
    notas->setContentsMargins(4, 4, 4, 4);
    notas->setSpacing(3);
    auto *fila = new QHBoxLayout;
    // Captions and stored values pair up by position: choosing "Usuario" puts "U" in TIP_ALER.
    // Both lists must keep the same length and order.
    DBRGTIP_ALER = new TDBOptionGroup(QStringLiteral("  Tipo  "), {QStringLiteral("Genérica"), QStringLiteral("Usuario")},
                                      {QStringLiteral("G"), QStringLiteral("U")}, TSNotas);
    DBRGTIP_ALER->setObjectName(QStringLiteral("DBRGTIP_ALER"));
    DBRGTIP_ALER->SetDataSource(&DtsGnNotas);
    DBRGTIP_ALER->SetDataField(QStringLiteral("TIP_ALER"));
    fila->addWidget(DBRGTIP_ALER);
    auto *alterno = new QVBoxLayout;
    DBLCUSU_ALTE = new TDBLookupComboBox(TSNotas);
    DBLCUSU_ALTE->setObjectName(QStringLiteral("DBLCUSU_ALTE"));
    DBLCUSU_ALTE->setAccessibleName(QStringLiteral("Usuario Alterno"));
    // Two sources meet in this combo. The chosen value belongs to USU_ALTE of the note, while the
    // choices come from the users' dataset, matched by cod_usua and listed by name and code. The
    // wide drop-down leaves room for both columns.
    DBLCUSU_ALTE->SetDataSource(&DtsGnNotas);
    DBLCUSU_ALTE->SetDataField(QStringLiteral("USU_ALTE"));
    DBLCUSU_ALTE->SetListSource(&DtsUsuarios);
    DBLCUSU_ALTE->SetKeyField(QStringLiteral("cod_usua"));
    DBLCUSU_ALTE->SetListFields(QStringLiteral("nom_usua;cod_usua"));
    DBLCUSU_ALTE->SetDropDownWidth(350);
    auto *lblAlterno = new QLabel(QStringLiteral("Usuario &Alterno"), TSNotas);
    lblAlterno->setBuddy(DBLCUSU_ALTE);
    alterno->addWidget(lblAlterno);
    alterno->addWidget(DBLCUSU_ALTE);
    alterno->addStretch(1);
    fila->addLayout(alterno, 1);
    notas->addLayout(fila);

    auto *grupoNotas = new QGroupBox(QStringLiteral(" Notas "), TSNotas);
    grupoNotas->setObjectName(QStringLiteral("GrbNotas"));
    auto *lineas = new QGridLayout(grupoNotas);
    lineas->setContentsMargins(4, 2, 4, 2);
    lineas->setVerticalSpacing(2);
    // Controls and fields are numbered from 1 but the array from 0: i = 0 gives DES_NOT1, the edit
    // DBEDES_NOT1, the label "1:" and grid row 0; i = 4 gives DES_NOT5.
    for (int i = 0; i < 5; ++i) {
        // The byte array is a named local so that the pointer passed to edit stays valid during
        // the call.
        const QByteArray field = "DES_NOT" + QByteArray::number(i + 1);
        DBEDES_NOT[i] = edit(grupoNotas, QStringLiteral("DBEDES_NOT%1").arg(i + 1), &DtsGnNotas, field.constData());
        auto *l = new QLabel(QStringLiteral("%1:").arg(i + 1), grupoNotas);
        l->setBuddy(DBEDES_NOT[i]);
        // The label holds just a number and has no shortcut letter, so the edit gets a fuller name
        // for screen readers.
        DBEDES_NOT[i]->setAccessibleName(QStringLiteral("Nota %1").arg(i + 1));
        lineas->addWidget(l, i, 0);
        lineas->addWidget(DBEDES_NOT[i], i, 1);
    }
    notas->addWidget(grupoNotas);

    auto *grupoAlerta = new QGroupBox(TSNotas);
    grupoAlerta->setObjectName(QStringLiteral("GrbAlerta"));
    auto *alerta = new QGridLayout(grupoAlerta);
    alerta->setContentsMargins(4, 2, 4, 2);
    alerta->setVerticalSpacing(2);
    DBCBALE_NOTA = new TDBCheckBox(QStringLiteral("A&lertas"), grupoAlerta);
    DBCBALE_NOTA->setObjectName(QStringLiteral("DBCBALE_NOTA"));
    DBCBALE_NOTA->SetDataSource(&DtsGnNotas);
    DBCBALE_NOTA->SetDataField(QStringLiteral("ALE_NOTA"));
    DBEFEC_ALER = edit(grupoAlerta, QStringLiteral("DBEFEC_ALER"), &DtsGnNotas, "FEC_ALER");
    DBEFEC_ALER->setAccessibleName(QStringLiteral("Fecha"));
    ZsFecha1 = new TZsFecha(grupoAlerta);
    ZsFecha1->setObjectName(QStringLiteral("ZsFecha1"));
    ZsFecha1->setAccessibleName(QStringLiteral("Fecha Alerta"));
    ZsFecha1->setIcon(ZeltaIcon(QStringLiteral("Fecha")));
    ZsFecha1->SetDataSource(&DtsGnNotas);
    // Bound to the same field as DBEFEC_ALER, so a date typed in the edit and one picked here are
    // the same value and cannot drift apart.
    ZsFecha1->SetDatField(QStringLiteral("FEC_ALER"));
    DBCPRI_ALER = new TDBCmbCodigoBox(grupoAlerta);
    DBCPRI_ALER->setObjectName(QStringLiteral("DBCPRI_ALER"));
    DBCPRI_ALER->setAccessibleName(QStringLiteral("Prioridad"));
    // Owner drawing leaves the painting of each item to the form, which has DibujarPrioridad for
    // it.
    DBCPRI_ALER->SetStyle(csOwnerDrawFixed);
    DBCPRI_ALER->SetItems({QStringLiteral("Alta"), QStringLiteral("Media"), QStringLiteral("Baja")});
    // Codes match the items by position, and PRI_ALER holds the code, not the caption: "Baja" is
    // stored as "2". Reordering one list alone would change the meaning of saved notes.
    DBCPRI_ALER->SetCodigos({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    DBCPRI_ALER->SetDataSource(&DtsGnNotas);
    DBCPRI_ALER->SetDataField(QStringLiteral("PRI_ALER"));
    DBCBCUM_ALER = new TDBCheckBox(QStringLiteral("C&umplida"), grupoAlerta);
    DBCBCUM_ALER->setObjectName(QStringLiteral("DBCBCUM_ALER"));
    DBCBMOS_NOTA = new TDBCheckBox(QStringLiteral("&Mostrar "), grupoAlerta);
    DBCBMOS_NOTA->setObjectName(QStringLiteral("DBCBMOS_NOTA"));
    DBCBCOR_ALER = new TDBCheckBox(QStringLiteral("C&orreo"), grupoAlerta);
    DBCBCOR_ALER->setObjectName(QStringLiteral("DBCBCOR_ALER"));
    // The table copies the pointers, so it has to come after the three boxes are created; built
    // earlier it would hold nulls.
    const std::pair<TDBCheckBox *, const char *> marcas[] = {
        {DBCBCUM_ALER, "CUM_ALER"}, {DBCBMOS_NOTA, "MOS_NOTA"}, {DBCBCOR_ALER, "COR_ALER"}};
    for (const auto &[box, field] : marcas) {
        box->SetDataSource(&DtsGnNotas);
        box->SetDataField(QLatin1String(field));
    }
    auto *lblFecha = new QLabel(QStringLiteral("&Fecha"), grupoAlerta);
    lblFecha->setBuddy(DBEFEC_ALER);
    auto *lblPrioridad = new QLabel(QStringLiteral("&Prioridad"), grupoAlerta);
    lblPrioridad->setBuddy(DBCPRI_ALER);
    alerta->addWidget(DBCBALE_NOTA, 0, 0);
    alerta->addWidget(lblFecha, 0, 1);
    alerta->addWidget(DBEFEC_ALER, 0, 2);
    alerta->addWidget(ZsFecha1, 0, 3);
    alerta->addWidget(DBCBCUM_ALER, 1, 0);
    alerta->addWidget(lblPrioridad, 1, 1);
    // The combo spans columns 2 and 3, lining up with the date edit and its picker in the row
    // above.
    alerta->addWidget(DBCPRI_ALER, 1, 2, 1, 2);
    alerta->addWidget(DBCBMOS_NOTA, 2, 0);
    alerta->addWidget(DBCBCOR_ALER, 2, 2);
    alerta->setColumnStretch(2, 1);
    // Tab reads the alert's fields line by line.
    QWidget::setTabOrder(ZsFecha1, DBCBCUM_ALER);
    // Each call places its second control right after its first, so the calls must follow the
    // chain in order. Without them focus would follow creation order and reach the priority combo
    // before "Cumplida", which stands to its left.
    QWidget::setTabOrder(DBCBCUM_ALER, DBCPRI_ALER);
    QWidget::setTabOrder(DBCPRI_ALER, DBCBMOS_NOTA);
    QWidget::setTabOrder(DBCBMOS_NOTA, DBCBCOR_ALER);
    notas->addWidget(grupoAlerta);
    notas->addStretch(1);
    PageControl1->addTab(TSNotas, QStringLiteral("Notas"));

    // Tab "Texto".
    TSTexto = new QWidget(PageControl1);
    TSTexto->setObjectName(QStringLiteral("TSTexto"));
    auto *textoLayout = new QVBoxLayout(TSTexto);
    textoLayout->setContentsMargins(4, 4, 4, 4);
    DBMLIT_NOTA = new TDBMemo(TSTexto);
    DBMLIT_NOTA->setObjectName(QStringLiteral("DBMLIT_NOTA"));
    DBMLIT_NOTA->setAccessibleName(QStringLiteral("Texto"));
    DBMLIT_NOTA->SetDataSource(&DtsGnNotas);
    DBMLIT_NOTA->SetDataField(QStringLiteral("LIT_NOTA"));
    // With the bar permanently shown, the text width stays the same and lines do not rewrap when a
    // note outgrows the view.
    DBMLIT_NOTA->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textoLayout->addWidget(DBMLIT_NOTA);
    PageControl1->addTab(TSTexto, QStringLiteral("Texto"));

    // Tab "Archivos".
    TSArchivos = new QWidget(PageControl1);
    TSArchivos->setObjectName(QStringLiteral("TSArchivos"));
    auto *archivos = new QVBoxLayout(TSArchivos);
    archivos->setContentsMargins(4, 4, 4, 4);
    DBGArchivos = new TZeltaDBgrid(TSArchivos);
    DBGArchivos->setObjectName(QStringLiteral("DBGArchivos"));
    DBGArchivos->setAccessibleName(QStringLiteral("Archivos"));
    DBGArchivos->SetDataSource(&DtsGnNfile);
    DBGArchivos->Columns().Add(QStringLiteral("DES_FILE")).SetWidth(140);
    // The path column carries an ellipsis button in its cell; DBGArchivosEditButtonClick is the
    // form's handler for it.
    DBGArchivos->Columns().Add(QStringLiteral("RUT_FILE")).SetButtonStyle(cbsEllipsis);
    archivos->addWidget(DBGArchivos, 1);
    auto *pie = new QHBoxLayout;
    ZNvgArchivos = new TZNavegador(TSArchivos);
    ZNvgArchivos->setObjectName(QStringLiteral("ZNvgArchivos"));
    // The files have their own data source, so this navigator inserts, deletes and posts
    // attachments, independently of the header navigator that works on the notes.
    ZNvgArchivos->SetDataSource(&DtsGnNfile);
    ZNvgArchivos->SetVisibleButtons(NavButton(nbInsert) | NavButton(nbDelete) | NavButton(nbEdit) | NavButton(nbPost)
                                    | NavButton(nbCancel));
    ZNvgArchivos->SetFlat(true);
    BtnAbrir = new QPushButton(QStringLiteral("&Abrir"), TSArchivos);
    BtnAbrir->setObjectName(QStringLiteral("BtnAbrir"));
    pie->addWidget(ZNvgArchivos);
    pie->addStretch(1);
    pie->addWidget(BtnAbrir);
    archivos->addLayout(pie);
    // Tabs are indexed in the order they are added: Notas 0, Texto 1, Archivos 2.
    PageControl1->addTab(TSArchivos, QStringLiteral("Archivos"));

    // The hidden buttons.
    const char *nombres[9] = {"SpbPrimero", "SpbAnterior", "SpbSiguiente", "SpbUltimo", "SpbInsertar",
                              "SpbBorrar",  "SpbEditar",   "SpbGrabar",    "SpbCancelar"};
    // The position in the name list is the button's index in SpbNotas, so index 5 is SpbBorrar and
    // index 8 is SpbCancelar; inserting a name in the middle shifts the rest.
    for (int i = 0; i < 9; ++i) {
        SpbNotas[i] = new QToolButton(this);
        SpbNotas[i]->setObjectName(QLatin1String(nombres[i]));
        // An explicit hide keeps the button out of sight when the dialog is shown. Code can still
        // trigger it with click() while it is enabled.
        SpbNotas[i]->hide();
    }
    const char *archivo[5] = {"SpbInsArchivo", "SpbBorArchivo", "SpbEdiArchivo", "SpbGraArchivo", "SpbCanArchivo"};
    // Same scheme as above, with the order of the file navigator's buttons: index 3 is
    // SpbGraArchivo.
    for (int i = 0; i < 5; ++i) {
        SpbArchivos[i] = new QToolButton(this);
        SpbArchivos[i]->setObjectName(QLatin1String(archivo[i]));
        SpbArchivos[i]->hide();
    }

    // Status bar: user, fixed caption, when the form was filled.
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    const int anchos[3] = {80, 170, 90};
    for (int i = 0; i < 3; ++i) {
        StatusPanels[i] = new QLabel(StatusBar1);
        StatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        StatusPanels[i]->setAlignment(Qt::AlignCenter);
        StatusPanels[i]->setFrameShape(QFrame::StyledPanel);
        // The date takes what the bar has left when the locale writes it longer.
        if (i < 2)
            StatusPanels[i]->setFixedWidth(anchos[i]);
        else
            StatusPanels[i]->setMinimumWidth(anchos[i]);
        // Only the third panel stretches. These are normal, not permanent, items, so a temporary
        // message on the bar would cover them; text belongs in StatusPanels.
        StatusBar1->addWidget(StatusPanels[i], i < 2 ? 0 : 1);
    }
    StatusPanels[1]->setText(QStringLiteral("Notas y Alertas"));
    QFont menor = StatusPanels[2]->font();
    // Reduces the font by a tenth, 10 points to 9, so that a long date fits more easily.
    menor.setPointSizeF(menor.pointSizeF() * 0.9);
    StatusPanels[2]->setFont(menor);
    root->addWidget(StatusBar1);
}
