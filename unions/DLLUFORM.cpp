/*
 * Runs a modal pick list: a query fills a read-only grid, the user finds a row, and chosen columns
 * of that row go back to the caller and, when there is one, into a destination dataset. A pick
 * enters through CapturarZPField or EjecutarCaptura; Preparar binds the query and opens it without
 * rows, exec shows the dialog, Mostrar loads the data, Aceptar collects the values and Terminar
 * hands them over. CdsTmp holds the rows, and Datos1 links it to the grid, the navigator and the
 * state of the accept button. The name, value and destination lists are parallel: index i means
 * the same pick line in each.
 */
#include "unions/DLLUFORM.h"

#include "controls/UZNavegador.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/ZPField.h"
#include "controls/ZsCmCod.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Prompt.h"
#include "platform/SysUtils.h"
#include "qbe/ZDBQBE.h"

#include <QDate>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Aceptar compares this with "S" before it inserts a record into an empty destination dataset;
// with another value that dataset stays out of insert state and receives nothing.
QString gStCapturaInserta;
// The counterpart for a destination that already has records: "S" lets Aceptar put the current one
// into edit state. It is not consulted when the dataset is already being edited or inserted.
QString gStCapturaModifica;

namespace {

// The dialog constructed last. The destructor clears it only when it still points to the object
// being destroyed, so destroying an older dialog does not lose a newer one.
TCaptura *g_instancia = nullptr;

const QString kPermitido = QStringLiteral("S");

QString Linea(int i)
{
    return QString::number(i + 1);
}

// Fields of the destination are written only in these two states, so Aceptar tests this both
// before trying to enter them and again afterwards.
bool Editando(const TDataSet &ds)
{
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

} // namespace

TCaptura::TCaptura(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Captura"));
    CdsTmp.SetName(QStringLiteral("CdsTmp"));
    CdsTmp.SetProviderName(QStringLiteral("DtsPTemporal"));
    CdsTmp.SetSAuditFields(false);
    CdsTmp.AfterOpen = [this](TDataSet &) { CdsTmpAfterOpen(); };
    Datos1.SetName(QStringLiteral("Datos1"));
    // Together with the read-only grid this keeps the list for choosing: typing in a linked
    // control does not start an edit of CdsTmp.
    Datos1.SetAutoEdit(false);
    Datos1.SetDataSet(&CdsTmp);
    Datos1.OnDataChange = [this](TDataSource &, TField *) { ActualizarAceptar(); };
    Datos1.OnStateChange = [this](TDataSource &) { ActualizarAceptar(); };
    Construir();
    // Must come after Construir, since it uses BtnAceptar. CdsTmp is not open yet, so the button
    // starts disabled.
    ActualizarAceptar();

    g_instancia = this;
    CaptureService::Register(this);
}

TCaptura::~TCaptura()
{
    CaptureService::Unregister(this);
    if (g_instancia == this)
        g_instancia = nullptr;
    // The widgets outlive the members they follow.
    DBGrid1->SetDataSource(nullptr);
    ZNavegador1->SetDataSource(nullptr);
    ZSDBQbe1->SetDataset(nullptr);
    // The handlers capture this, so they are detached before the members they work on are
    // destroyed.
    CdsTmp.AfterOpen = nullptr;
    Datos1.OnDataChange = nullptr;
    Datos1.OnStateChange = nullptr;
}

TCaptura *TCaptura::Instancia()
{
    return g_instancia;
}

void TCaptura::Construir()
{
    // With CustomizeWindowHint and only the title hint the window has a title bar but no close
    // button; the user leaves through the buttons, the keyboard or a double click on the grid.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setSizeGripEnabled(false);
    resize(720, 460);

    auto *raiz = new QVBoxLayout(this);

    // Navigator and query by example.
    auto *barra = new QHBoxLayout;
    ZNavegador1 = new TZNavegador(this);
    ZNavegador1->setObjectName(QStringLiteral("ZNavegador1"));
    ZNavegador1->SetVisibleButtons(nbsMove);
    ZNavegador1->SetDataSource(&Datos1);
    ZNavegador1->setAccessibleName(tr("Navegador"));
    barra->addWidget(ZNavegador1);
    ZSDBQbe1 = new TZSDBQbe(this);
    ZSDBQbe1->setObjectName(QStringLiteral("ZSDBQbe1"));
    ZSDBQbe1->setText(QStringLiteral("Query     "));
    ZSDBQbe1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ZSDBQbe1->setMinimumSize(0, 0);
    ZSDBQbe1->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Takes the natural size but at least 28 by 28: a hint of 90 by 22 becomes 90 by 28.
    ZSDBQbe1->setFixedSize(ZSDBQbe1->sizeHint().expandedTo(QSize(28, 28)));
    ZSDBQbe1->SetPermiteFiltro(false);
    ZSDBQbe1->SetRefrescar(true);
    ZSDBQbe1->SetSQLUpperCase(true);
    ZSDBQbe1->SetOwner(this);
    barra->addWidget(ZSDBQbe1);
    barra->addStretch(1);
    raiz->addLayout(barra);

    DBGrid1 = new TZeltaDBgrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setAccessibleName(tr("Lista de valores"));
    DBGrid1->SetOptions(DBGrid1->Options() & ~(dgEditing | dgAlwaysShowEditor));
    DBGrid1->SetReadOnly(true);
    DBGrid1->SetColorFilaA(clWhite);
    DBGrid1->SetColorFilaB(clInfoBk);
    DBGrid1->SetColorFoco(clHighlight);
    DBGrid1->SetDataSource(&Datos1);
    DBGrid1->OnDblClick = [this](QObject *) { DobleClickGrid(); };
    raiz->addWidget(DBGrid1, 1);

    // Searches.
    auto *busquedas = new QGridLayout;
    LblCampo = new QLabel(QStringLiteral("Campo"), this);
    LblCampo->setObjectName(QStringLiteral("LblCampo"));
    CmbCampos = new TZsCmbCodigo(this);
    CmbCampos->setObjectName(QStringLiteral("CmbCampos"));
    CmbCampos->setMaxVisibleItems(15);
    CmbCampos->setAccessibleName(QStringLiteral("Campo"));
    CmbCampos->setMinimumContentsLength(18);
    LblCampo->setBuddy(CmbCampos);
    LblBusqueda = new QLabel(QStringLiteral("Busqueda Incremental"), this);
    LblBusqueda->setObjectName(QStringLiteral("LblBusqueda"));
    edtBusqueda = new QLineEdit(this);
    edtBusqueda->setObjectName(QStringLiteral("edtBusqueda"));
    edtBusqueda->setAccessibleName(QStringLiteral("Busqueda Incremental"));
    // eventFilter needs to see each key press before the edit applies it, to remember the text
    // that a rejected entry goes back to.
    edtBusqueda->installEventFilter(this);
    LblBusqueda->setBuddy(edtBusqueda);
    LblValor = new QLabel(QStringLiteral("Busqueda por Valor"), this);
    LblValor->setObjectName(QStringLiteral("LblValor"));
    edtValor = new QLineEdit(this);
    edtValor->setObjectName(QStringLiteral("edtValor"));
    edtValor->setAccessibleName(QStringLiteral("Busqueda por Valor"));
    LblValor->setBuddy(edtValor);
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(QIcon::fromTheme(QStringLiteral("edit-find"), style()->standardIcon(QStyle::SP_ArrowRight)));
    SpeedButton1->setToolTip(QStringLiteral("Busqueda por Valor"));
    SpeedButton1->setAccessibleName(QStringLiteral("Buscar por valor"));
    SpeedButton1->setAutoRaise(true);
    busquedas->addWidget(LblCampo, 0, 0);
    busquedas->addWidget(LblBusqueda, 0, 1);
    busquedas->addWidget(LblValor, 0, 2, 1, 2);
    busquedas->addWidget(CmbCampos, 1, 0);
    busquedas->addWidget(edtBusqueda, 1, 1);
    busquedas->addWidget(edtValor, 1, 2);
    busquedas->addWidget(SpeedButton1, 1, 3);
    busquedas->setColumnStretch(0, 1);
    busquedas->setColumnStretch(1, 1);
    busquedas->setColumnStretch(2, 1);
    raiz->addLayout(busquedas);

    // Buttons and the information panel.
    auto *pie = new QHBoxLayout;
    auto *info = new QFrame(this);
    info->setObjectName(QStringLiteral("PnlInfo"));
    info->setFrameShape(QFrame::StyledPanel);
    auto *infoLayout = new QHBoxLayout(info);
    infoLayout->setContentsMargins(6, 2, 6, 2);
    ImgZelta = new QLabel(info);
    ImgZelta->setObjectName(QStringLiteral("ImgZelta"));
    ImgZelta->setPixmap(QIcon::fromTheme(QStringLiteral("help-about"), style()->standardIcon(QStyle::SP_MessageBoxInformation))
                            .pixmap(24, 24));
    ImgZelta->setToolTip(QStringLiteral("Acerca de Zelta"));
    ImgZelta->setAccessibleName(QStringLiteral("Acerca de Zelta"));
    LblVersion = new QLabel(info);
    LblVersion->setObjectName(QStringLiteral("LblVersion"));
    LblVersion->setText(TextoVersion(QDate::currentDate()));
    infoLayout->addWidget(ImgZelta);
    infoLayout->addWidget(LblVersion);
    pie->addWidget(info);
    pie->addStretch(1);
    BtnAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    BtnAceptar->setObjectName(QStringLiteral("BtnAceptar"));
    // Enter in the search edits triggers this button. Cancelar and Ayuda have autoDefault off, so
    // they do not take over the default role when they get the focus.
    BtnAceptar->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));
    BtnAyuda = new QPushButton(QStringLiteral("Ayuda"), this);
    BtnAyuda->setObjectName(QStringLiteral("BtnAyuda"));
    BtnAyuda->setAutoDefault(false);
    BtnCancelar->setAutoDefault(false);
    pie->addWidget(BtnAceptar);
    pie->addWidget(BtnCancelar);
    pie->addWidget(BtnAyuda);
    raiz->addLayout(pie);

    connect(BtnAceptar, &QPushButton::clicked, this, [this] {
        // Closes as accepted even when a configuration message stopped the loop.
        Application().guard([this] { Aceptar(); }, this);
        accept();
    });
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { Application().guard([this] { BuscarPorValor(); }, this); });
    // m_restaurando is set while the code itself changes the text, so that clearing or restoring
    // the edit does not start another search.
    connect(edtBusqueda, &QLineEdit::textChanged, this, [this] {
        if (!m_restaurando)
            Application().guard([this] { BusquedaIncremental(); }, this);
    });
    // Filling the combo also changes its index; m_llenando keeps those changes from being handled
    // as a choice by the user.
    connect(CmbCampos, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_llenando)
            CmbCamposChange();
    });

    setTabOrder(DBGrid1, CmbCampos);
    setTabOrder(CmbCampos, edtBusqueda);
    setTabOrder(edtBusqueda, edtValor);
    setTabOrder(edtValor, SpeedButton1);
    setTabOrder(SpeedButton1, BtnAceptar);
    setTabOrder(BtnAceptar, BtnCancelar);
    setTabOrder(BtnCancelar, BtnAyuda);
}

// The version text comes from the date passed in, not from a build number: a date in 2031 gives
// "Versión 31.0 2031".
QString TCaptura::TextoVersion(const QDate &fecha)
{
    return QStringLiteral("Versi\u00f3n ") + fecha.toString(QStringLiteral("yy")) + QStringLiteral(".0 ")
         + fecha.toString(QStringLiteral("yyyy"));
}

// --- a pick -------------------------------------------------------------------

bool TCaptura::CapturarZPField(TZPField &button)
{
    // A button whose Tag is 0 gets its list loaded as soon as the dialog shows; with another Tag,
    // Mostrar presses the query button instead.
    m_abrir = button.Tag == 0;
    // Kept so that EscribirDestino can also fill the button's look-up value.
    m_lupa = &button;
    return EjecutarCaptura(button.Servidor(), button.DataSet(), button.SQL(), button.Titulo(), button.Titulos(),
                           button.Valores(), button.Destino(), button.Variables());
}

// Blocks in exec until the dialog closes. The result is true for an accepted pick; valores is left
// as the caller had it when no value was collected, as after a cancel. A null destino means that
// the values are returned but not written to a dataset.
bool TCaptura::EjecutarCaptura(TCustomRemoteServer *servidor, TDataSet *destino, const QStringList &sql,
                               const QString &titulo, const QStringList &titulos, QStringList &valores,
                               const QStringList &destinos, const QStringList &variables)
{
    Preparar(servidor, destino, sql, titulo, titulos, destinos, variables);
    DBGrid1->setEnabled(true);
    const int resultado = exec();
    return Terminar(resultado, valores);
}

void TCaptura::Preparar(TCustomRemoteServer *servidor, TDataSet *destino, const QStringList &sql,
                        const QString &titulo, const QStringList &titulos, const QStringList &destinos,
                        const QStringList &variables)
{
    // A pick without columns to take would accept nothing.
    if (variables.isEmpty())
        throw Exception(QStringLiteral("[Error en VARIABLES][No hay variables definidas ]"));

    // What the previous pick left must go, because the same dialog serves several picks: a
    // leftover m_dobleClick would make Terminar report a cancelled pick as accepted, and old
    // values would be returned with the new ones.
    m_dobleClick = false;
    m_variables.clear();
    m_valores.clear();
    m_destino.clear();
    m_variables = variables;
    m_destino = destinos;
    m_dataSet = destino;
    setWindowTitle(titulo);

    // The dataset is closed before its server and SQL are replaced, as it may still be open with
    // another query.
    CdsTmp.Close();
    CdsTmp.SetRemoteServer(servidor);
    CdsTmp.SetCommandText(QString());
    CdsTmp.SetSQL(sql);

    ZSDBQbe1->SetDataset(&CdsTmp);
    // Has to be set before the Kquery call below, because opening CdsTmp runs CdsTmpAfterOpen,
    // which reads the titles.
    m_titulos = titulos;

    // Decides how a condition is joined to the query. The test is on the text of each line, in
    // either case: "select A from T" is extended with " WHERE 1=0", and "select A from T where
    // B=1" with " AND 1=0".
    bool tieneWhere = false;
    for (const QString &linea : sql)
        if (linea.toUpper().contains(QLatin1String("WHERE")))
            tieneWhere = true;
    ZSDBQbe1->Tag = tieneWhere ? 1 : 0;
    ZSDBQbe1->SetFormatoFecha(FormatSettings().ShortDateFormat);
    ZSDBQbe1->SetRefrescar(true);
    ZSDBQbe1->Inicializar(false);

    // The columns, without rows.
    ZSDBQbe1->Kquery(tieneWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
}

void TCaptura::CdsTmpAfterOpen()
{
    // Titles are optional, but when given there must be one per column: three titles for two
    // columns show the message and leave the column labels alone. With an empty list the loop
    // below does nothing and the labels also stay.
    if (!m_titulos.isEmpty() && m_titulos.size() != CdsTmp.FieldCount()) {
        Prompt::show(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    } else {
        for (int i = 0; i < m_titulos.size(); ++i)
            CdsTmp.Field(i).SetDisplayLabel(m_titulos.at(i));
    }
    // The labels were changed after the open, so the grid is told to read its headings again, and
    // the widths are then fitted to them and to the rows.
    DBGrid1->GridModel().titlesChanged();
    DBGrid1->resizeColumnsToContents();
}

void TCaptura::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimized window is
    // restored. Skipping them keeps the user's window position and avoids running the query again.
    if (event->spontaneous())
        return;
    if (QScreen *pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
    // The guard keeps a failing query from throwing out of a Qt event handler.
    Application().guard([this] { Mostrar(); }, this);
}

void TCaptura::Mostrar()
{
    ZSDBQbe1->setAutoRaise(false);
    LblVersion->setText(TextoVersion(QDate::currentDate()));
    if (m_abrir)
        ZSDBQbe1->Kquery(QString());
    else
        ZSDBQbe1->Click();
    // Comes after the query, since the combo is filled from the columns of the open dataset.
    LlenarCampos();
    // The list has the focus first: the arrows choose, Enter accepts.
    DBGrid1->setFocus(Qt::OtherFocusReason);
}

void TCaptura::LlenarCampos()
{
    const QStringList columnas = CdsTmp.Active() ? CdsTmp.FieldNames() : QStringList();
    m_llenando = true;
    // The codes are the column names and the items the visible titles, in the same order, so the
    // selected code can be passed to FindField whatever the title says. Without titles the names
    // serve as both.
    CmbCampos->SetCodigos(columnas);
    CmbCampos->SetItems(m_titulos.isEmpty() ? columnas : m_titulos);
    CmbCampos->setCurrentIndex(CmbCampos->count() > 0 ? 0 : -1);
    m_llenando = false;
    // Called here because the index change above was ignored; texts typed for an earlier column
    // would not belong to the new selection.
    LimpiarBusquedas();
}

bool TCaptura::Terminar(int resultado, QStringList &valores)
{
    const bool aceptada = resultado == QDialog::Accepted || m_dobleClick;
    // Copied only when something was collected, so a cancelled pick does not empty the caller's
    // list.
    if (!m_valores.isEmpty())
        valores = m_valores;
    CdsTmp.Close();
    return aceptada;
}

void TCaptura::ActualizarAceptar()
{
    // Runs on the data and state changes of Datos1, so the button follows the query: with no rows
    // there is no current record to take values from.
    BtnAceptar->setEnabled(CdsTmp.Active() && !CdsTmp.IsEmpty());
}

// --- accepting ----------------------------------------------------------------

void TCaptura::Aceptar()
{
    // Works line by line on the current row: find the column, collect its value, then write it to
    // the destination. A configuration error stops at its line, and the lines before it keep their
    // collected and written values.
    for (int i = 0; i < m_variables.size(); ++i) {
        const QString nombre = m_variables.at(i).trimmed().toUpper();
        m_variables[i] = nombre;
        if (nombre.isEmpty()) {
            Prompt::show(QStringLiteral("[Error en VARIABLES][Linea (") + Linea(i) + QStringLiteral(") vacia ]"));
            return;
        }
        TField *columna = nullptr;
        for (int c = 0; c < CdsTmp.FieldCount() && !columna; ++c)
            if (CdsTmp.Field(c).FieldName().trimmed().toUpper() == nombre)
                columna = &CdsTmp.Field(c);
        // With a destination dataset a missing column is reported here with its name; without one,
        // the lookup is left to FieldByName.
        if (m_dataSet && !columna) {
            Prompt::show(QStringLiteral("[Error en VARIABLES][no existe variable <") + nombre
                         + QStringLiteral("> en Query ]"));
            return;
        }
        if (!columna)
            columna = &CdsTmp.FieldByName(nombre);
        const QString valor = columna->AsString();
        // Added before the destination is looked at, so the caller gets the value even when the
        // destination may not be edited.
        m_valores << valor;

        if (!m_dataSet)
            continue;
        const QString destino = m_destino.value(i).trimmed().toUpper();
        if (i < m_destino.size())
            m_destino[i] = destino;
        if (destino.isEmpty()) {
            Prompt::show(QStringLiteral("[Error en DESTINO][Linea (") + Linea(i) + QStringLiteral(") vacia ]"));
            return;
        }
        // Needed mostly for the first line: once the dataset is in edit or insert state, the
        // following lines write to the same record.
        if (!Editando(*m_dataSet)) {
            if (m_dataSet->IsEmpty()) {
                if (gStCapturaInserta == kPermitido)
                    m_dataSet->Insert();
            } else if (gStCapturaModifica == kPermitido) {
                m_dataSet->Edit();
            }
        }
        // When the permission was missing the dataset is still not being edited, and the write is
        // skipped without a message.
        if (Editando(*m_dataSet))
            EscribirDestino(i, valor);
    }
}

void TCaptura::EscribirDestino(int i, const QString &valor)
{
    // The button is optional here; without it only the destination field is written. A look-up
    // column missing from the query gives a message, and the destination is still written.
    if (TZPField *lupa = m_lupa.data()) {
        const QString lookUp = lupa->LookUpField();
        if (lookUp.isEmpty()) {
            lupa->SetLookUpValue(QString());
        } else if (TField *columna = CdsTmp.FindField(lookUp.trimmed())) {
            lupa->SetLookUpValue(columna->AsString());
        } else {
            Prompt::message(QString(),
                            QStringLiteral(" Error de parametrizaci\u00f3n de componente [") + lupa->objectName()
                                + QStringLiteral("] campo LookUpField [") + lookUp
                                + QStringLiteral("] no encontrado en query de consulta "),
                            TMsgDlgType::Error, mbOK);
        }
    }
    // The name was trimmed, put in upper case and checked as not empty by Aceptar, which also
    // ensures that index i exists in the list.
    TField &campo = m_dataSet->FieldByName(m_destino.at(i));
    // The raised tag lets a watched field take the value unchecked.
    const int tag = campo.Tag();
    campo.SetTag(tag + TZPField::kTagCaptura);
    try {
        campo.SetAsString(valor);
    } catch (...) {
        // The tag is restored on failure too; otherwise the field would go on looking as if a pick
        // were writing to it.
        campo.SetTag(tag);
        throw;
    }
    campo.SetTag(tag);
}

void TCaptura::DobleClickGrid()
{
    // A double click does not pass through the accept button, so the condition that enables that
    // button is checked again here.
    if (!CdsTmp.Active() || CdsTmp.IsEmpty())
        return;
    m_dobleClick = true;
    Application().guard([this] { Aceptar(); }, this);
    accept();
}

// --- searching ------------------------------------------------------------------

bool TCaptura::eventFilter(QObject *watched, QEvent *event)
{
    // At this moment the key has not reached the edit, so this is the text before the change. The
    // event is not consumed and goes on to the edit.
    if (watched == edtBusqueda && event->type() == QEvent::KeyPress)
        m_textoAnterior = edtBusqueda->text();
    return QDialog::eventFilter(watched, event);
}

void TCaptura::BusquedaIncremental()
{
    const QString texto = edtBusqueda->text();
    if (texto.isEmpty() || !CdsTmp.Active())
        return;
    // Searches the column chosen in the combo; with no valid choice there is nothing to search.
    TField *campo = CdsTmp.FindField(CmbCampos->CodigoSeleccionado());
    if (!campo)
        return;
    try {
        // The result is not used: the call only tests whether the text fits the type of the field.
        // When it throws, as for letters in a numeric column, the edit goes back to its previous
        // text.
        campo->ConvertText(texto);
    } catch (const Exception &) {
        m_restaurando = true;
        edtBusqueda->setText(m_textoAnterior);
        m_restaurando = false;
        edtValor->clear();
        return;
    }
    int encontrado = -1;
    // Looks from the first row for a value that begins with the text, ignoring case, and stops at
    // the first match. The reader makes campo give the value of row r during the comparison.
    for (int r = 0; r < CdsTmp.RecordCount() && encontrado < 0; ++r) {
        TDataSet::RecordReader lector(CdsTmp, r);
        if (campo->AsString().startsWith(texto, Qt::CaseInsensitive))
            encontrado = r;
    }
    if (encontrado >= 0)
        CdsTmp.SetRecNo(encontrado + 1);
}

void TCaptura::BuscarPorValor()
{
    // No key press comes before this change, so the text to return to is saved by hand.
    m_textoAnterior = edtBusqueda->text();
    const QString valor = edtValor->text();
    // Setting the same text would not emit textChanged, so the search is called directly; with a
    // different text, setText starts it through the signal.
    if (valor == edtBusqueda->text())
        BusquedaIncremental();
    else
        edtBusqueda->setText(valor);
}

void TCaptura::CmbCamposChange()
{
    LimpiarBusquedas();
}

void TCaptura::LimpiarBusquedas()
{
    // Without the flag, clearing edtBusqueda would call BusquedaIncremental through textChanged.
    m_restaurando = true;
    edtBusqueda->clear();
    edtValor->clear();
    m_restaurando = false;
}
