/*
 * Runs the modal window where notes are listed, edited, printed and mailed. The public operations
 * call Preparar, which sets the server and the scope, before a dataset opens; those that show the
 * window go on to AbrirNotas and MostrarModal. QryGnNotas is the master: scrolling or posting it
 * makes AbrirDetalles read the contacts and files again. Defaults, checks, numbering and mail sit
 * in the dataset events wired by ConectarEventos. FRMT_NOTA carries the current note's number to
 * new contacts, and gBoModificado tells PVerNota whether something was posted or deleted.
 */
#include "notes/UNotas.h"

#include "companions/ZCompanionContract.h"
#include "controls/DBChoiceControls.h"
#include "controls/DBEditControls.h"
#include "controls/UZeltaDBgrid.h"
#include "controls/Zdbcmcod.h"
#include "controls/ZsFecha.h"
#include "notes/AlertMail.h"
#include "notes/AlertRule.h"
#include "notes/PriorityIcons.h"
#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "platform/Libraries.h"
#include "platform/Prompt.h"
#include "platform/SysUtils.h"
#include "platform/gui/HostChannel.h"
#include "platform/gui/Shell.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>

namespace {

constexpr TFieldType kTexto = TFieldType::ftString;
constexpr TFieldType kEntero = TFieldType::ftInteger;
constexpr TFieldType kCorto = TFieldType::ftSmallint;
constexpr TFieldType kReal = TFieldType::ftFloat;
constexpr TFieldType kFecha = TFieldType::ftDateTime;
constexpr TFieldType kMemo = TFieldType::ftMemo;

// One field of a dataset's declaration. size is the length of a text field and 0 for the other
// types.
struct Campo {
    const char *name;
    TFieldType type;
    int size;
    const char *label;   // UTF-8; null: no label of its own
};

void declarar(TDataSet &ds, std::initializer_list<Campo> campos)
{
    for (const Campo &c : campos) {
        const QString name = QString::fromLatin1(c.name);
        // A name that starts with Dtf makes a calculated field, one that does not come from the
        // query: DtfNmbEmpleado is filled by the contacts' OnCalcFields.
        TField &f = ds.AddField(name, c.type, c.size,
                                name.startsWith(QLatin1String("Dtf")) ? fkCalculated : fkData);
        if (c.label)
            f.SetDisplayLabel(QString::fromUtf8(c.label));
    }
}

void poner(TDataSet &ds, const char *field, const Variant &value)
{
    ds.FieldByName(QLatin1String(field)).SetValue(value);
}

Variant valor(TDataSet &ds, const char *field)
{
    return ds.FieldByName(QLatin1String(field)).Value();
}

// Surrounding blanks are cut, so that a padded column still compares equal to a flag such as "S".
QString texto(TDataSet &ds, const char *field)
{
    return ds.FieldByName(QLatin1String(field)).AsString().trimmed();
}

const QString kCaptionArchivos = QStringLiteral("Notas Zelta HCM");



} // namespace

// Set by the constructor to the newest form; a form being destroyed clears it only if it still
// points to that form.
TFrmNotas *FrmNotas = nullptr;

// ---------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------
TFrmNotas::TFrmNotas(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNotas"));
    FrmNotas = this;
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(375, 466);
    setModal(true);

    const std::pair<SClientDataSet *, const char *> datasets[] = {
        {&QryGnNotas, "QryGnNotas"}, {&QryExiste, "QryExiste"},   {&QryTemporal, "QryTemporal"},
        {&QryUsuarios, "QryUsuarios"}, {&QryGnConot, "QryGnConot"}, {&QryValidar, "QryValidar"},
        {&QryGnNfile, "QryGnNfile"}, {&QryBiEmple, "QryBiEmple"}};
    for (const auto &[ds, name] : datasets)
        ds->SetName(QLatin1String(name));
    QryGnNotas.SetProviderName(QStringLiteral("DtsPGnNotas"));
    QryGnNotas.SetSMainTable(QStringLiteral("GN_NOTAS"));
    // AbrirNotas replaces this text before the notes are opened.
    QryGnNotas.SetCommandText(QStringLiteral("SELECT * FROM GN_NOTAS"));
    QryExiste.SetProviderName(QStringLiteral("DtsPExiste"));
    // No text is set here: the query is shared, by the numbering in BeforePost and by the mail,
    // and gets its statement when it is needed.
    QryTemporal.SetProviderName(QStringLiteral("DtsPTemporal"));
    QryUsuarios.SetProviderName(QStringLiteral("DtsPGnUsuar"));
    QryUsuarios.SetCommandText(NotesSql::Usuarios());
    QryGnConot.SetProviderName(QStringLiteral("DtsPGnConot"));
    QryGnConot.SetSMainTable(QStringLiteral("GN_CONOT"));
    QryGnConot.SetCommandText(NotesSql::Contactos());
    QryValidar.SetProviderName(QStringLiteral("DtsPTemporal"));
    QryValidar.SetCommandText(NotesSql::EmpleadoConContrato());
    QryGnNfile.SetProviderName(QStringLiteral("DtsPGnNfile"));
    QryGnNfile.SetSMainTable(QStringLiteral("GN_NFILE"));
    QryGnNfile.SetCommandText(NotesSql::Archivos());
    QryBiEmple.SetProviderName(QStringLiteral("DtsPTemporal"));
    DtsGnNotas.SetName(QStringLiteral("DtsGnNotas"));
    DtsGnNotas.SetDataSet(&QryGnNotas);
    DtsUsuarios.SetDataSet(&QryUsuarios);
    DtsGnConot.SetDataSet(&QryGnConot);
    DtsGnNfile.SetName(QStringLiteral("DtsGnNfile"));
    DtsGnNfile.SetDataSet(&QryGnNfile);

    // The order counts: ConectarEventos looks up fields that DeclararCampos adds and connects
    // buttons that must exist by then, and the two updates at the end work on controls and
    // datasets alike.
    DeclararCampos();
    BuildLayout();
    ConectarEventos();
    ActualizarBotonesArchivos();
    ActualizarControlesAlerta();
}

TFrmNotas::~TFrmNotas()
{
    if (FrmNotas == this)
        FrmNotas = nullptr;
    // The controls go before the datasets they show, and nothing the
    // sources tell on their way out reaches them.
    for (TDataSource *s : {&DtsGnNotas, &DtsUsuarios, &DtsGnConot, &DtsGnNfile}) {
        s->OnDataChange = nullptr;
        s->OnStateChange = nullptr;
    }
    // Deleting one child may delete another on the list; its guarded pointer then reads null and
    // the delete does nothing. This has to happen in the destructor's body, because the datasets
    // are members and would be gone by the time the QWidget base deletes its children.
    QList<QPointer<QWidget>> children;
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        children << w;
    for (const QPointer<QWidget> &w : children)
        delete w.data();
}

void TFrmNotas::DeclararCampos()
{
    declarar(QryGnNotas,
             {{"FOR_NOTA", kTexto, 20, nullptr}, {"RMT_NOTA", kEntero, 0, nullptr},
              {"CAM_NOTA", kTexto, 8, nullptr}, {"CON_CAMP", kTexto, 255, nullptr},
              {"ALE_NOTA", kTexto, 1, "Alerta"}, {"TIP_ALER", kTexto, 1, nullptr},
              {"FEC_ALER", kFecha, 0, "Fecha Alerta"}, {"CUM_ALER", kTexto, 1, "Cumplio Alerta"},
              {"TEM_NOTA", kTexto, 50, "Tema Nota"}, {"PRI_ALER", kTexto, 1, "Prioridad Alerta"},
              {"COR_ALER", kTexto, 1, "Correo Alerta"}, {"USU_NOTA", kTexto, 8, nullptr},
              {"USU_ALTE", kTexto, 8, nullptr}, {"FEC_NOTA", kFecha, 0, "Fecha Nota"},
              {"DES_NOT1", kTexto, 50, "Nota Uno"}, {"DES_NOT2", kTexto, 50, "Nota Dos"},
              {"DES_NOT3", kTexto, 50, "Nota Tres"}, {"DES_NOT4", kTexto, 50, "Nota Cuatro"},
              {"DES_NOT5", kTexto, 50, "Nota Cinco"}, {"MOS_NOTA", kTexto, 1, nullptr},
              {"LIT_NOTA", kMemo, 0, nullptr}, {"ACT_USUA", kTexto, 8, nullptr},
              {"ACT_HORA", kFecha, 0, nullptr}, {"ACT_ESTA", kTexto, 1, nullptr}});
    // The form name and the number together identify a note; numbers are counted per form name, so
    // neither is enough alone.
    for (const char *k : {"FOR_NOTA", "RMT_NOTA"})
        QryGnNotas.FieldByName(QLatin1String(k)).SetKey(true);
    declarar(QryGnConot, {{"ACT_USUA", kTexto, 8, nullptr}, {"ACT_HORA", kFecha, 0, nullptr},
                          {"ACT_ESTA", kTexto, 1, nullptr}, {"FOR_NOTA", kTexto, 20, nullptr},
                          {"RMT_NOTA", kEntero, 0, nullptr}, {"COD_EMPR", kCorto, 0, nullptr},
                          {"COD_EMPL", kReal, 0, "Identificación"}, {"DtfNmbEmpleado", kTexto, 50, "Nombre Empleado"}});
    declarar(QryGnNfile, {{"ACT_USUA", kTexto, 8, nullptr}, {"ACT_HORA", kFecha, 0, nullptr},
                          {"ACT_ESTA", kTexto, 1, nullptr}, {"FOR_NOTA", kTexto, 20, nullptr},
                          {"RMT_NOTA", kEntero, 0, nullptr}, {"RUT_FILE", kTexto, 250, "Archivos"},
                          {"DES_FILE", kTexto, 255, "Descripción"}});
    // The path is part of the key because one note can have several files.
    for (const char *k : {"FOR_NOTA", "RMT_NOTA", "RUT_FILE"})
        QryGnNfile.FieldByName(QLatin1String(k)).SetKey(true);
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
void TFrmNotas::ConectarEventos()
{
    // Runs a handler inside the application's guard, as Qt does not support exceptions that leave
    // a slot and the dataset events below raise them on purpose. The handler is copied, since the
    // connection outlives this call.
    auto guard = [this](auto handler) {
        return [this, handler] { Application().guard(handler, this); };
    };
    connect(SpdGrilla, &QToolButton::clicked, this, guard([this] { SpdGrillaClick(); }));
    connect(SpdImprimir, &QToolButton::clicked, this, guard([this] { SpdImprimirClick(); }));
    connect(BtnAbrir, &QPushButton::clicked, this, guard([this] { AbrirArchivo(); }));

    // The hidden buttons act on the notes and on the files.
    const TNavigateBtn acciones[9] = {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel};
    for (int i = 0; i < 9; ++i) {
        // The list has to be in the order of SpbNotas. Delete goes to SpbBorrarClick, which
        // explains a refusal in a message; the other buttons press their counterpart in the
        // navigator.
        if (acciones[i] == nbDelete)
            connect(SpbNotas[i], &QToolButton::clicked, this, guard([this] { SpbBorrarClick(); }));
        else
            connect(SpbNotas[i], &QToolButton::clicked, this,
                    guard([this, b = acciones[i]] { ZNvgNotas->BtnClick(b); }));
    }
    // In the order of SpbArchivos; ActualizarBotonesArchivos counts on post and cancel being the
    // last two.
    const TNavigateBtn deArchivos[5] = {nbInsert, nbDelete, nbEdit, nbPost, nbCancel};
    for (int i = 0; i < 5; ++i)
        connect(SpbArchivos[i], &QToolButton::clicked, this,
                guard([this, b = deArchivos[i]] { ZNvgArchivos->BtnClick(b); }));
    // The navigator's delete refuses as the hidden button does while the note
    // has contacts or files, so that no detail row is left without its note.
    ZNvgNotas->BeforeAction = [this](TZNavegador &, TNavigateBtn b) {
        // Other buttons pass unchecked, and so does a delete when there is no note on screen.
        if (b != nbDelete || !QryGnNotas.Active() || QryGnNotas.IsEmpty())
            return;
        if (QryGnConot.Active() && !QryGnConot.IsEmpty())
            throw Exception(QStringLiteral("Existen detalles de correo que deben ser eliminados antes de eliminar la nota."));
        if (QryGnNfile.Active() && !QryGnNfile.IsEmpty())
            throw Exception(QStringLiteral("Existen archivos asociados a la nota que deben ser eliminados antes de continuar."));
    };

    DBGArchivos->OnEditButtonClick = [this](QObject *) { DBGArchivosEditButtonClick(); };
    DBGArchivos->OnDblClick = [this](QObject *) { AbrirArchivo(); };
    DBCPRI_ALER->OnDrawItem = [this](TDBCmbCodigoBox &, int index, QPainter &p, const QRect &r, QStyle::State) {
        DibujarPrioridad(index, p, r);
    };
    // A null field stands for a change of the whole record. Of the single fields, ALE_NOTA is the
    // one the alert controls depend on.
    DtsGnNotas.OnDataChange = [this](TDataSource &, TField *field) {
        if (!field || field->FieldName() == QLatin1String("ALE_NOTA"))
            ActualizarControlesAlerta();
    };
    DtsGnNotas.OnStateChange = [this](TDataSource &) { ActualizarControlesAlerta(); };
    DtsGnNfile.OnStateChange = [this](TDataSource &) { ActualizarBotonesArchivos(); };

    // --- the notes ---
    QryGnNotas.FieldByName(QStringLiteral("ALE_NOTA")).OnChange = [this](TField &f) {
        if (f.IsNull())
            return;
        AlertRule::TAlertColumns actuales{valor(QryGnNotas, "CUM_ALER"), valor(QryGnNotas, "FEC_ALER"),
                                          valor(QryGnNotas, "PRI_ALER"), valor(QryGnNotas, "COR_ALER"),
                                          valor(QryGnNotas, "MOS_NOTA")};
        const AlertRule::TAlertColumns r = AlertRule::AlCambiarAlerta(f.AsString().trimmed(), actuales);
        poner(QryGnNotas, "CUM_ALER", r.cumAler);
        poner(QryGnNotas, "FEC_ALER", r.fecAler);
        poner(QryGnNotas, "PRI_ALER", r.priAler);
        poner(QryGnNotas, "COR_ALER", r.corAler);
        poner(QryGnNotas, "MOS_NOTA", r.mosNota);
    };
    QryGnNotas.OnNewRecord = [this](TDataSet &ds) {
        // Read once, so that FEC_NOTA and ACT_HORA of a new note hold the same moment.
        const QDateTime ahora = QDateTime::currentDateTime();
        // Goes before MOS_NOTA, because the OnChange handler of ALE_NOTA writes MOS_NOTA too; in
        // the other order the rule's value could replace the "S".
        poner(ds, "ALE_NOTA", Variant(QStringLiteral("N")));
        poner(ds, "MOS_NOTA", Variant(QStringLiteral("S")));
        poner(ds, "USU_NOTA", Variant(FUsuario));
        poner(ds, "USU_ALTE", Variant(FUsuario));
        poner(ds, "FOR_NOTA", Variant(FNombreForma));
        poner(ds, "FEC_NOTA", Variant(ahora));
        poner(ds, "TIP_ALER", Variant(QStringLiteral("U")));
        poner(ds, "ACT_USUA", Variant(FUsuario));
        poner(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
        poner(ds, "ACT_HORA", Variant(ahora));
        if (!FNombreCampo.isEmpty())
            poner(ds, "CAM_NOTA", Variant(FNombreCampo));
        // CON_CAMP gets the whole value and TEM_NOTA its first 50 characters, so a value of 80
        // loses 30 in the subject but none in CON_CAMP.
        if (!FTemaCampo.isEmpty()) {
            poner(ds, "TEM_NOTA", Variant(NotesText::TemaInicial(FTemaCampo)));
            poner(ds, "CON_CAMP", Variant(FTemaCampo));
        }
    };
    QryGnNotas.BeforePost = [this](TDataSet &ds) {
        const QString motivo = AlertRule::MotivoParaNoGuardar(
            {valor(ds, "ALE_NOTA"), valor(ds, "FEC_ALER"), valor(ds, "PRI_ALER"), valor(ds, "TEM_NOTA")});
        // An empty reason means that the note may be saved. Otherwise the exception stops the
        // post, with the reason as its message.
        if (!motivo.isEmpty())
            throw Exception(motivo);
        // A note gets its number at its first post; an edited one already has it and keeps its
        // key.
        if (ds.FieldByName(QStringLiteral("RMT_NOTA")).IsNull()) {
            QryTemporal.Close();
            QryTemporal.SetCommandText(NotesSql::SiguienteNumero());
            QryTemporal.ParamByName(QStringLiteral("P_FOR_NOTA")).SetAsString(texto(ds, "FOR_NOTA"));
            QryTemporal.Open();
            // No row is treated as a null maximum, which SiguienteNumeroDespuesDe takes as a
            // screen without notes.
            const Variant maximo = QryTemporal.IsEmpty() ? Variant() : valor(QryTemporal, "RMT_NOTA");
            // Closed at once, as AfterPost may hand this same query to the mail.
            QryTemporal.Close();
            poner(ds, "RMT_NOTA", Variant(NotesSql::SiguienteNumeroDespuesDe(maximo)));
        }
        // Contacts added after this post take their number from here.
        FRMT_NOTA = valor(ds, "RMT_NOTA");
    };
    // Mails the posted note when COR_ALER is "S", then marks the change and reads the details
    // again. The controls are frozen while the mail goes out and are released on both ways out,
    // since each DisableControls needs its EnableControls.
    QryGnNotas.AfterPost = [this](TDataSet &ds) {
        ds.DisableControls();
        try {
            if (texto(ds, "COR_ALER") == QLatin1String("S"))
                EnviarCorreo();
        } catch (...) {
            ds.EnableControls();
            throw;
        }
        ds.EnableControls();
        gBoModificado = true;
        // A new note has no contacts or files yet; an edited one keeps its own.
        AbrirDetalles();
    };
    // ACT_ESTA is "M" for a changed row and "A" for a new one. The time comes from the server,
    // which is asked at each edit.
    QryGnNotas.AfterEdit = [this](TDataSet &ds) {
        poner(ds, "ACT_ESTA", Variant(QStringLiteral("M")));
        poner(ds, "ACT_HORA", Variant(BuscarFechaServidor()));
    };
    // On a "no", Abort raises the silent exception that stops the delete without an error message.
    QryGnNotas.BeforeDelete = [this](TDataSet &) {
        if (!Prompt::yesNo(FTituloForma, QStringLiteral("Desea Eliminar el Registro?")))
            Abort();
    };
    QryGnNotas.AfterDelete = [this](TDataSet &) { gBoModificado = true; };
    // While a note is being entered, or when the list is empty, FRMT_NOTA keeps the last number it
    // had. The details are read again in either case, and AbrirDetalles then looks for a null
    // number.
    QryGnNotas.AfterScroll = [this](TDataSet &ds) {
        if (ds.State() == dsBrowse && !ds.IsEmpty() && !ds.FieldByName(QStringLiteral("RMT_NOTA")).IsNull())
            FRMT_NOTA = valor(ds, "RMT_NOTA");
        AbrirDetalles();
    };

    // --- the contacts ---
    auto sinEditarNota = [this](TDataSet &) {
        // A contact is stored under its note's number, and a note being entered may not have one
        // yet. Adding or changing contacts therefore waits until the note is posted or cancelled.
        if (NotaEditandose())
            Abort();
    };
    QryGnConot.BeforeInsert = sinEditarNota;
    QryGnConot.BeforeEdit = sinEditarNota;
    // COD_EMPR is not filled here: it follows from the employee code, in the OnChange of COD_EMPL.
    QryGnConot.OnNewRecord = [this](TDataSet &ds) {
        poner(ds, "FOR_NOTA", Variant(FNombreForma));
        poner(ds, "ACT_USUA", Variant(FUsuario));
        poner(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
        poner(ds, "ACT_HORA", Variant(BuscarFechaServidor()));
        poner(ds, "RMT_NOTA", FRMT_NOTA);
    };
    // Looks up an employee code. On true it leaves QryValidar open on the matching row, and the
    // callers read their columns from there, so nothing may move the query in between. With
    // soloActivos a row whose ind_acti is not "A" is passed over and the search goes on, so an
    // inactive row does not hide an active one after it.
    auto buscarEmpleado = [this](const Variant &codigo, bool soloActivos) -> bool {
        QryValidar.Close();
        QryValidar.ParamByName(QStringLiteral("P_COD_EMPL")).SetAsFloat(codigo.toDouble());
        QryValidar.Open();
        for (QryValidar.First(); !QryValidar.Eof(); QryValidar.Next()) {
            if (valor(QryValidar, "cod_empl").toDouble() != codigo.toDouble())
                continue;
            if (!soloActivos || texto(QryValidar, "ind_acti") == QLatin1String("A"))
                return true;
        }
        return false;
    };
    // A code that is unknown or has no active row leaves COD_EMPR as it was; no error is raised.
    QryGnConot.FieldByName(QStringLiteral("COD_EMPL")).OnChange = [this, buscarEmpleado](TField &f) {
        if (f.IsNull() || !buscarEmpleado(f.Value(), true))
            return;
        poner(QryGnConot, "COD_EMPR", valor(QryValidar, "cod_empr"));
    };
    // Here inactive employees count too, so a contact entered earlier keeps showing its name. A
    // code that is not found leaves the name unset.
    QryGnConot.OnCalcFields = [this, buscarEmpleado](TDataSet &ds) {
        const Variant codigo = valor(ds, "COD_EMPL");
        if (codigo.isNull() || !buscarEmpleado(codigo, false))
            return;
        poner(ds, "DtfNmbEmpleado",
              Variant(texto(QryValidar, "ape_empl") + QLatin1Char(' ') + texto(QryValidar, "nom_empl")));
    };
    // Sends the posted contact to the server at once and reads the list again. No parameter is set
    // here: the reopening relies on those AbrirDetalles bound last.
    QryGnConot.AfterPost = [this](TDataSet &) {
        QryGnConot.DisableControls();
        try {
            QryGnConot.ApplyUpdates(-1);
            QryGnConot.Close();
            QryGnConot.Open();
        } catch (...) {
            QryGnConot.EnableControls();
            throw;
        }
        QryGnConot.EnableControls();
    };

    // --- the files ---
    QryGnNfile.OnNewRecord = [this](TDataSet &ds) {
        poner(ds, "ACT_USUA", Variant(FUsuario));
        poner(ds, "ACT_HORA", Variant(BuscarFechaServidor()));
        poner(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
        // A file belongs to the note on screen, so its key is copied from the current row. The
        // scope's form name and the last number serve when the notes are closed.
        poner(ds, "FOR_NOTA", QryGnNotas.Active() ? valor(QryGnNotas, "FOR_NOTA") : Variant(FNombreForma));
        poner(ds, "RMT_NOTA", QryGnNotas.Active() ? valor(QryGnNotas, "RMT_NOTA") : FRMT_NOTA);
    };
    QryGnNfile.AfterEdit = [this](TDataSet &ds) {
        poner(ds, "ACT_USUA", Variant(FUsuario));
        poner(ds, "ACT_HORA", Variant(BuscarFechaServidor()));
        poner(ds, "ACT_ESTA", Variant(QStringLiteral("M")));
    };
    // ApplyUpdates has to come first, because AbrirDetalles closes this very dataset and reads it
    // from the server again.
    QryGnNfile.AfterPost = [this](TDataSet &) {
        QryGnNfile.ApplyUpdates(-1);
        AbrirDetalles();
    };
}

bool TFrmNotas::NotaEditandose() const
{
    return QryGnNotas.State() == dsEdit || QryGnNotas.State() == dsInsert;
}

// ---------------------------------------------------------------------------
// The public operations
// ---------------------------------------------------------------------------
void TFrmNotas::Preparar(TCustomRemoteServer *servidor, const NotesSql::TNotesScope &scope)
{
    m_servidor = servidor;
    // Has to happen before one of them opens. QryBiEmple is included because BuscarFechaServidor
    // takes the server from it; without one every time stamp would raise.
    for (SClientDataSet *ds : {&QryGnConot, &QryValidar, &QryGnNfile, &QryBiEmple, &QryUsuarios, &QryTemporal,
                               &QryGnNotas, &QryExiste})
        ds->SetRemoteServer(servidor);
    // These four outlive the call: new notes take their defaults from them, AbrirDetalles falls
    // back on the form name, and the printing hands them on.
    FNombreForma = scope.forma;
    FUsuario = scope.usuario;
    FNombreCampo = scope.campo;
    FTemaCampo = scope.valor;
}

// Opens the notes with a statement. The text is set before the callback runs, so that it fills the
// parameters of this statement and not those of the one before.
void TFrmNotas::AbrirNotas(const QString &sql, const std::function<void(TParams &)> &params)
{
    QryGnNotas.Close();
    QryGnNotas.SetCommandText(sql);
    params(QryGnNotas.Params());
    QryGnNotas.Open();
    // Called here as well as from AfterScroll, so that the contacts and files are opened for an
    // empty list too.
    AbrirDetalles();
}

// Binds the contacts and the files to the current note and reads both again. With the notes
// closed, empty, or in insert or edit state the number is null; a comparison with null matches no
// row in SQL, so both lists then come up empty.
void TFrmNotas::AbrirDetalles()
{
    const bool hayNota = QryGnNotas.Active() && !QryGnNotas.IsEmpty() && QryGnNotas.State() == dsBrowse;
    const Variant forma = hayNota ? valor(QryGnNotas, "FOR_NOTA") : Variant(FNombreForma);
    const Variant numero = hayNota ? valor(QryGnNotas, "RMT_NOTA") : Variant();
    QryGnConot.Close();
    QryGnConot.ParamByName(QStringLiteral("FOR_NOTA")).SetValue(forma);
    QryGnConot.ParamByName(QStringLiteral("RMT_NOTA")).SetValue(numero);
    QryGnConot.Open();
    QryGnNfile.Close();
    QryGnNfile.SetCommandText(NotesSql::Archivos());
    QryGnNfile.ParamByName(QStringLiteral("P_FOR_NOTA")).SetValue(forma);
    QryGnNfile.ParamByName(QStringLiteral("P_RMT_NOTA")).SetValue(numero);
    QryGnNfile.Open();
    ActualizarBotonesArchivos();
}

void TFrmNotas::MostrarModal()
{
    StatusPanels[0]->setText(FUsuario);
    // The locale's short date and short time: the panel is narrow.
    StatusPanels[2]->setText(FormatDateTime(QStringLiteral("ddddd t"), QDateTime::currentDateTime()));
    exec();
    // Closed here as well as in closeEvent, so that the notes do not stay open whichever way exec
    // ended.
    QryGnNotas.Close();
}

// Shows the notes of a screen, or of one record when pNombreCampo is given. The statement and its
// parameters have to come from the same scope: PorRegistro chooses the text, and AsignarAlcance
// fills the names that go with it.
void TFrmNotas::PGenerarNotas(QObject *, TCustomRemoteServer *pDCServidor, const QString &pCodigoUsuario,
                              const QString &pNombreForma, const QString &pTituloForma, const QString &pNombreCampo,
                              const QString &pTituloCampo, const QString &pTemaCampo)
{
    const NotesSql::TNotesScope scope{pNombreForma, pCodigoUsuario, pNombreCampo, pTemaCampo};
    Preparar(pDCServidor, scope);
    FTituloForma = pTituloForma;
    AbrirNotas(NotesSql::ListaNotas(scope.PorRegistro()),
               [&scope](TParams &p) { NotesSql::AsignarAlcance(p, scope); });
    setWindowTitle(NotesText::Titulo(NotesText::TOperacion::GenerarNotas, pTituloForma, pNombreForma, pNombreCampo,
                                     pTituloCampo, pTemaCampo));
    MostrarModal();
}

// Shows one note by its number, among those of the user. pNombreCampo and pTemaCampo do not narrow
// the search; they go into the caption and into the defaults that Preparar keeps.
void TFrmNotas::PGenerarNotaUnica(QObject *, TCustomRemoteServer *pDCServidor, const QString &pCodigoUsuario,
                                  const QString &pNombreForma, const QString &pTituloForma,
                                  const QString &pNombreCampo, const QString &pTituloCampo,
                                  const QString &pTemaCampo, int pRmtNota)
{
    Preparar(pDCServidor, {pNombreForma, pCodigoUsuario, pNombreCampo, pTemaCampo});
    FTituloForma = pTituloForma;
    AbrirNotas(NotesSql::NotaUnica(), [&](TParams &p) {
        p.ParamByName(QStringLiteral("P_FOR_NOTA")).SetAsString(pNombreForma);
        p.ParamByName(QStringLiteral("P_USU_NOTA")).SetAsString(pCodigoUsuario);
        p.ParamByName(QStringLiteral("P_RMT_NOTA")).SetAsInteger(pRmtNota);
    });
    setWindowTitle(NotesText::Titulo(NotesText::TOperacion::NotaUnica, pTituloForma, pNombreForma, pNombreCampo,
                                     pTituloCampo, pTemaCampo));
    // Moving and inserting make no sense with a single note, so the navigator is left with delete,
    // edit, post and cancel.
    ZNvgNotas->SetVisibleButtons(NavButton(nbDelete) | NavButton(nbEdit) | NavButton(nbPost) | NavButton(nbCancel));
    MostrarModal();
}

// Answers from a count, without showing the window. It still replaces the form's server and scope
// through Preparar, and the alias kept here is the one SpdImprimirClick hands to the library.
bool TFrmNotas::PExistenNotas(QObject *, TCustomRemoteServer *pDCServidor, const QString &pCodigoUsuario,
                              const QString &pNombreForma, const QString &pNombreCampo, const QString &pTemaCampo,
                              const QString &pAliasName)
{
    const NotesSql::TNotesScope scope{pNombreForma, pCodigoUsuario, pNombreCampo, pTemaCampo};
    Preparar(pDCServidor, scope);
    FAliasName = pAliasName;
    QryExiste.Close();
    QryExiste.SetCommandText(NotesSql::ContarNotas(scope.PorRegistro()));
    NotesSql::AsignarAlcance(QryExiste.Params(), scope);
    QryExiste.Open();
    const int existe = QryExiste.IsEmpty() ? 0 : QryExiste.FieldByName(QStringLiteral("EXISTE")).AsInteger();
    QryExiste.Close();
    return existe > 0;
}

QString TFrmNotas::PVerNota(QObject *, TCustomRemoteServer *pDCServidor, const QString &pCodUsua,
                            const QString &pStForNota, int pInRmtNota)
{
    // The user takes no part in this search and serves for the stamps on new rows. With no field
    // and no value, a new note gets no CAM_NOTA, subject or CON_CAMP.
    Preparar(pDCServidor, {pStForNota, pCodUsua, QString(), QString()});
    AbrirNotas(NotesSql::NotaPorClave(), [&](TParams &p) {
        p.ParamByName(QStringLiteral("FOR_NOTA")).SetAsString(pStForNota);
        p.ParamByName(QStringLiteral("RMT_NOTA")).SetAsInteger(pInRmtNota);
    });
    setWindowTitle(NotesText::Titulo(NotesText::TOperacion::VerNota, QString(), pStForNota, QString(), QString(),
                                     QString()));
    MostrarModal();
    // showEvent clears the flag, and a post or a delete sets it, so "S" tells the caller that
    // notes changed while the window was open.
    return gBoModificado ? QStringLiteral("S") : QStringLiteral("N");
}

// ---------------------------------------------------------------------------
// Showing and closing
// ---------------------------------------------------------------------------
void TFrmNotas::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    PageControl1->setCurrentIndex(0);
    PnlVistas->setCurrentWidget(PageControl1);
    // The focus starts on the first field of the note.
    QWidget *pagina = PageControl1->currentWidget();
    // The focus chain is a ring, so the walk ends on coming back to pagina. Controls outside this
    // page, out of reach of the Tab key, disabled or hidden are passed over.
    for (QWidget *w = pagina->nextInFocusChain(); w && w != pagina; w = w->nextInFocusChain())
        if (pagina->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
            w->setFocus(Qt::OtherFocusReason);
            break;
        }
    // The users are read again at each showing, and DBLCUSU_ALTE reloads its list after the query
    // is open.
    Application().guard([this] {
        QryUsuarios.Close();
        QryUsuarios.Open();
        DBLCUSU_ALTE->ReloadList();
    }, this);
    // Comes last, so that nothing done while opening counts as a change.
    gBoModificado = false;
}

void TFrmNotas::closeEvent(QCloseEvent *event)
{
    QryGnNotas.Close();
    QDialog::closeEvent(event);
}

void TFrmNotas::SpdGrillaClick()
{
    const bool grilla = PnlVistas->currentWidget() != DBGNotas;
    // The cast gives both branches one pointer type, which the conditional operator needs.
    PnlVistas->setCurrentWidget(grilla ? static_cast<QWidget *>(DBGNotas) : PageControl1);
}

// ---------------------------------------------------------------------------
// Alert controls and the priority combo
// ---------------------------------------------------------------------------
void TFrmNotas::ActualizarControlesAlerta()
{
    // The tests go in this order so that ALE_NOTA is read only when the notes are open and have a
    // row.
    const bool alerta = QryGnNotas.Active() && !QryGnNotas.IsEmpty()
                        && AlertRule::ControlesDeAlertaHabilitados(valor(QryGnNotas, "ALE_NOTA"));
    for (QWidget *w : std::initializer_list<QWidget *>{DBCBCUM_ALER, DBEFEC_ALER, ZsFecha1, DBCBCOR_ALER, DBCPRI_ALER,
                                                       DBCBMOS_NOTA})
        w->setEnabled(alerta);
    // While the alert is off, the date box takes the button colour as its background, so that it
    // looks disabled; the window's normal base colour comes back with the alert.
    QPalette p = DBEFEC_ALER->palette();
    p.setColor(QPalette::Base, alerta ? palette().color(QPalette::Base) : palette().color(QPalette::Button));
    DBEFEC_ALER->setPalette(p);
}

void TFrmNotas::DibujarPrioridad(int index, QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setPen(QPen(DBCPRI_ALER->palette().color(QPalette::Base), 1, Qt::SolidLine));
    painter.setBrush(DBCPRI_ALER->palette().color(QPalette::Base));
    // A one-pixel outline reaches one pixel past the rectangle at the right and the bottom, hence
    // the -1 on those sides.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    const QIcon icon = PriorityIcons::Icono(index);
    // The icon takes at most 16 pixels and the text starts at 22, which leaves a gap of 6. In a
    // row 12 pixels high the icon shrinks to 12.
    const int lado = qMin(16, rect.height());
    icon.paint(&painter, QRect(rect.topLeft(), QSize(lado, lado)));
    painter.setPen(DBCPRI_ALER->palette().color(QPalette::Text));
    const QStringList items = DBCPRI_ALER->Items();
    // With index -1 nothing is written, and Icono gives a null icon, so just the background is
    // painted.
    if (index >= 0 && index < items.size())
        painter.drawText(rect.adjusted(22, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, items[index]);
    painter.restore();
}

// ---------------------------------------------------------------------------
// Delete
// ---------------------------------------------------------------------------
void TFrmNotas::SpbBorrarClick()
{
    // Refuses with a message where the navigator's BeforeAction raises. The contacts are checked
    // first, so a note with both kinds of detail reports the contacts.
    if (QryGnConot.Active() && !QryGnConot.IsEmpty()) {
        Prompt::show(QStringLiteral("Existen detalles de correo que deben ser eliminados antes de eliminar la nota."));
        return;
    }
    if (QryGnNfile.Active() && !QryGnNfile.IsEmpty()) {
        Prompt::show(QStringLiteral("Existen archivos asociados a la nota que deben ser eliminados antes de continuar."));
        return;
    }
    if (Prompt::yesNo(windowTitle(), QStringLiteral("Desea Eliminar el Registro?")))
        QryGnNotas.Delete();
}

// ---------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------
void TFrmNotas::ActualizarBotonesArchivos()
{
    // Without buttons there is nothing to update.
    if (!SpbArchivos[0])
        return;
    const TDataSetState s = QryGnNfile.State();
    const bool abierto = QryGnNfile.Active();
    const bool editando = s == dsEdit || s == dsInsert;
    for (int i = 0; i < 5; ++i) {
        // Browsing enables insert, delete and edit (0 to 2); editing or inserting enables post and
        // cancel (3 and 4). A closed dataset disables all five.
        const bool deEdicion = i >= 3;   // post, cancel
        SpbArchivos[i]->setEnabled(abierto && (deEdicion ? editando : !editando));
    }
}

// Lets the user choose a file and writes its path into the current row. The row is left in edit or
// insert state, so the path is stored when the user posts it.
void TFrmNotas::DBGArchivosEditButtonClick()
{
    try {
        TField &ruta = QryGnNfile.FieldByName(QStringLiteral("RUT_FILE"));
        const QString actual = QryGnNfile.Active() && !ruta.IsNull() ? ruta.AsString().trimmed() : QString();
        const QString elegido = Prompt::current().openFileName(QStringLiteral("Archivo a Adicionar"),
                                                               QStringLiteral("Todos (*.*)|*.*"), QString(), actual);
        // An empty answer leaves the row and its state as they were.
        if (elegido.trimmed().isEmpty())
            return;
        // A row already being edited takes the path as it is. From browse state an empty list gets
        // a new row; otherwise the current row is edited and its path replaced.
        if (QryGnNfile.State() == dsBrowse)
            QryGnNfile.IsEmpty() ? QryGnNfile.Insert() : QryGnNfile.Edit();
        QryGnNfile.FieldByName(QStringLiteral("RUT_FILE")).SetAsString(elegido.trimmed());
    } catch (const EAbort &) {
        // An Abort raised by the dataset events is passed on and not shown as an error. This
        // clause has to stand before the one for Exception, which would catch it too.
        throw;
    } catch (const Exception &e) {
        Prompt::message(kCaptionArchivos, QStringLiteral("Error al Eliminar la Especificación del Archivo: ") + e.message(),
                        TMsgDlgType::Error);
    }
}

// Serves both the button and the grid's double click. The double click is not wrapped in the guard
// of ConectarEventos, so a failure to open is reported here.
void TFrmNotas::AbrirArchivo()
{
    if (!QryGnNfile.Active() || QryGnNfile.IsEmpty())
        return;
    TField &ruta = QryGnNfile.FieldByName(QStringLiteral("RUT_FILE"));
    if (ruta.IsNull())
        return;
    try {
        Shell::open(ruta.AsString().trimmed());
    } catch (const Exception &e) {
        Prompt::message(kCaptionArchivos, QStringLiteral("Error al Abrir el Archivo: ") + e.message(),
                        TMsgDlgType::Error);
    }
}

// ---------------------------------------------------------------------------
// Server time, mail, printing
// ---------------------------------------------------------------------------
QDateTime TFrmNotas::BuscarFechaServidor()
{
    // Preparar sets this server; before that there is no clock to ask, and the call raises. Each
    // use is a call to the server.
    TCustomRemoteServer *servidor = QryBiEmple.RemoteServer();
    if (!servidor)
        throw EDatabaseError(QStringLiteral("QryBiEmple: Missing data provider or data packet"));
    VariantArray args;
    return servidor->GetServer().Call(QStringLiteral("BuscarFechaServidor"), args).toDateTime();
}

// Gathers the current note and its files into one entry and hands it to AlertMail. AfterPost calls
// it, so the note's fields hold what was just posted.
void TFrmNotas::EnviarCorreo()
{
    AlertMail::TEntrada e;
    e.usuario = FUsuario;
    e.tituloForma = FTituloForma;
    e.usuarioAlterno = texto(QryGnNotas, "USU_ALTE");
    e.nota.tema = texto(QryGnNotas, "TEM_NOTA");
    e.nota.fecAler = valor(QryGnNotas, "FEC_ALER");
    // The mail gets the priority as the text the combo shows, not as the code in PRI_ALER; with
    // nothing chosen it stays empty.
    e.nota.prioridad = DBCPRI_ALER->currentIndex() >= 0 ? DBCPRI_ALER->currentText() : QString();
    // lineas[0] to lineas[4] take DES_NOT1 to DES_NOT5, hence the i + 1.
    for (int i = 0; i < 5; ++i)
        e.nota.lineas[i] = QryGnNotas.FieldByName(QStringLiteral("DES_NOT%1").arg(i + 1)).Value();
    e.nota.texto = valor(QryGnNotas, "LIT_NOTA");
    if (QryGnNfile.Active())
        for (int i = 0; i < QryGnNfile.RecordCount(); ++i) {
            // While the reader lives, texto reads row i; it is made anew in each turn of the loop.
            TDataSet::RecordReader reader(QryGnNfile, i);
            e.archivos << AlertMailText::TArchivoCorreo{texto(QryGnNfile, "RUT_FILE"), texto(QryGnNfile, "DES_FILE")};
        }
    // Keeps the user from editing or closing the note while the mail goes out. Both ways out
    // enable the window again, or it would stay locked after a failure.
    setEnabled(false);
    try {
        AlertMail::Enviar(QryTemporal, e);
    } catch (...) {
        setEnabled(true);
        throw;
    }
    setEnabled(true);
}

// Built from the text and parameters AbrirNotas set last, so the library prints the notes the
// window was opened with. The short date format is the one date literals are written in.
QString TFrmNotas::SentenciaImpresa() const
{
    // The library reads the notes again on its own: the statement goes with
    // its values written in, as the call carries no parameters.
    return NotesSql::ConValores(QryGnNotas.CommandText(), QryGnNotas.Params().ToList(),
                                FormatSettings().ShortDateFormat);
}

void TFrmNotas::SpdImprimirClick()
{
    Libraries::THandle lib = Libraries::tryLoad(QStringLiteral("ZOpNota.dll"));
    auto imprimir = Libraries::resolveAs<ZPImprimirNotaFn>(lib, "PImprimirNota");
    // Without the library, or without its function, the button does nothing.
    if (!imprimir)
        return;
    // The library gets bare pointers into these strings. They end with this method, so the library
    // must not keep the pointers after it returns.
    const std::u16string usr = FUsuario.toStdU16String(), frm = FNombreForma.toStdU16String(),
                         fld = FNombreCampo.toStdU16String(), val = FTemaCampo.toStdU16String(),
                         alias = FAliasName.toStdU16String(), sql = SentenciaImpresa().toStdU16String();
    // The owner window is the application's handle when there is one, and otherwise the window
    // this form belongs to.
    imprimir(Application().Handle ? Application().Handle : HostChannel::windowIdOf(window()),
             static_cast<ZCompanionObject>(QryGnNotas.RemoteServer()), usr.c_str(), frm.c_str(), fld.c_str(),
             val.c_str(), alias.c_str(), sql.c_str());
}
