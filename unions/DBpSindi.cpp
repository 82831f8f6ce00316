/*
 * Holds the client side of the unions data: a master dataset, the details that depend on it and
 * three datasets for ad hoc queries. The constructor sets up names, parameters, fields and events,
 * and from then on the events do the work. Moving to another union reloads its details, and its
 * branches and periods reload their own in turn; new and edited rows get audit stamps, and
 * BeforePost fills in keys. Calculated fields fetch names through QryTemporal, which every lookup
 * closes and reopens, so a result must be copied out before the next one.
 */
#include "unions/DBpSindi.h"

#include "platform/Application.h"
#include "platform/Exceptions.h"
#include "unions/BpSindiFlags.h"
#include "unions/BpSindiRules.h"

namespace {

constexpr TFieldType kTexto = TFieldType::ftString;
constexpr TFieldType kFijo = TFieldType::ftFixedChar;
constexpr TFieldType kCorto = TFieldType::ftSmallint;
constexpr TFieldType kEntero = TFieldType::ftInteger;
constexpr TFieldType kReal = TFieldType::ftFloat;
constexpr TFieldType kFecha = TFieldType::ftDateTime;
constexpr TFieldType kMemo = TFieldType::ftMemo;
constexpr TFieldType kBinario = TFieldType::ftBlob;
// Si and No fill the `required` column of the field tables below; they have nothing to do with the
// S and N letters stored in the flag fields.
constexpr bool Si = true;
constexpr bool No = false;

// One row of a dataset's field table, a plain aggregate so that a whole layout can be written as a
// brace list. `size` is a length for the text types and 0 for numbers, dates, memos and blobs.
// Labels contain accents and are decoded as UTF-8, while names are read as Latin-1.
struct Campo {
    const char *name;
    TFieldType type;
    int size;
    bool required;
    const char *label;   // UTF-8; null: the field name is shown
};

// Declares the audit columns and the company (labelled only where the
// dataset labels them), then the table's own fields. Fields whose names begin
// with "Dtf" are calculated.
void declarar(TDataSet &ds, bool etiquetas, std::initializer_list<Campo> campos)
{
    auto add = [&ds](const Campo &c) {
        const QString name = QString::fromLatin1(c.name);
        // The prefix test is case-sensitive: DtfNmbEntid becomes a calculated field, while a name
        // starting with DTF would be declared as a stored column.
        const bool calculado = name.startsWith(QLatin1String("Dtf"));
        TField &f = ds.AddField(name, c.type, c.size, calculado ? fkCalculated : fkData);
        f.SetRequired(c.required);
        if (c.label)
            f.SetDisplayLabel(QString::fromUtf8(c.label));
    };
    // All four are required, which is why NuevoRegistro fills each of them as soon as a row is
    // created.
    add({"ACT_USUA", kTexto, 8, Si, etiquetas ? "Usuario" : nullptr});
    add({"ACT_HORA", kFecha, 0, Si, etiquetas ? "Fecha" : nullptr});
    add({"ACT_ESTA", kFijo, 1, Si, etiquetas ? "Estado" : nullptr});
    add({"COD_EMPR", kCorto, 0, Si, etiquetas ? "Empresa" : nullptr});
    for (const Campo &c : campos)
        add(c);
}

// A text value inside SQL: quoted, with embedded quotes doubled.
QString entreComillas(const QString &text)
{
    QString t = text;
    // The inner quotes are doubled before the outer ones are added, otherwise the outer pair would
    // be doubled too: D'Arc becomes 'D''Arc'.
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// A number inside SQL, in plain decimal notation whatever the locale says.
QString numero(const Variant &v)
{
    // Employee codes are float fields, so code 12345 arrives as the double 12345.0 and has to be
    // written as 12345. The comparison sends only values without a fraction down this path.
    if (v.type() == Variant::Type::Double) {
        const double d = v.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        // Format 'f' keeps exponents out of the SQL, and the shortest precision writes just the
        // digits that read back as the same double, so 12.5 stays 12.5.
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
    // Callers test for null before they come here, since there is no number to write for a missing
    // value.
    return QString::number(v.toInt64());
}

// Sets a parameter by the type its name's prefix declares.
void asignar(TParam &p, const Variant &v)
{
    // PSM_COD_EMPR is set as a smallint, PIN_RMT_SIND as an integer, PFL_COD_EMPL as a float and
    // PST_NRO_CONT as a string. With any other prefix the type stays unknown and the value is
    // passed on as it comes, so a parameter added to a query should carry one of these four
    // prefixes.
    const QString n = p.Name().toUpper();
    TFieldType type = TFieldType::ftUnknown;
    if (n.startsWith(QLatin1String("PSM_")))
        type = TFieldType::ftSmallint;
    else if (n.startsWith(QLatin1String("PIN_")))
        type = TFieldType::ftInteger;
    else if (n.startsWith(QLatin1String("PFL_")))
        type = TFieldType::ftFloat;
    else if (n.startsWith(QLatin1String("PST_")))
        type = TFieldType::ftString;
    if (v.isNull()) {
        // A null is still given its declared type first, so that the parameter goes out as an
        // empty number or text and not as one of unknown type.
        if (type != TFieldType::ftUnknown)
            p.SetDataType(type);
        p.Clear();
        return;
    }
    switch (type) {
    case TFieldType::ftSmallint: p.SetAsSmallInt(v.toInt()); break;
    case TFieldType::ftInteger: p.SetAsInteger(v.toInt()); break;
    case TFieldType::ftFloat: p.SetAsFloat(v.toDouble()); break;
    case TFieldType::ftString: p.SetAsString(v.toString()); break;
    default: p.SetValue(v); break;
    }
}

bool editando(const TDataSet &ds)
{
    // HandleUnionPost relies on this before it posts the objectives and logo, and the associate's
    // change handler before it assigns a branch.
    return ds.State() == dsEdit || ds.State() == dsInsert;
}

Variant valor(const TDataSet &ds, const char *field)
{
    return ds.FieldByName(QString::fromLatin1(field)).Value();
}

bool nulo(const TDataSet &ds, const char *field)
{
    return ds.FieldByName(QString::fromLatin1(field)).IsNull();
}

void poner(TDataSet &ds, const char *field, const Variant &v)
{
    ds.FieldByName(QString::fromLatin1(field)).SetValue(v);
}

// A detail that could not be loaded: the text names the detail. Not a
// database error of the dataset being opened, whose open (the union's, the
// branch's or the period's) only led to the detail's.
class ECargaDetalle : public Exception {
public:
    using Exception::Exception;
    const char *className() const override { return "ECargaDetalle"; }
};

// Opens a detail and turns a failure into a text that names it. Opening QryBpSindr or QryBpSindv
// fires their AfterOpen, which opens the next level through this same function, so calls can nest.
void abrirDetalle(SClientDataSet &ds)
{
    // The handlers run from special to general and must stay in that order. An EAbort is a silent
    // stop and has to remain one. An ECargaDetalle already names the detail that failed: if
    // QryBpSinds fails while QryBpSindr is opening, the user reads about QryBpSinds alone and not
    // about both, one wrapped in the other.
    try {
        ds.Open();
    } catch (const EAbort &) {
        throw;
    } catch (const ECargaDetalle &) {
        throw;   // a detail of this detail
    } catch (const Exception &e) {
        throw ECargaDetalle(BpSindiRules::CargaDetalle(ds.Name(), ds.ProviderName(), e.message()));
    }
}

// Shared by NombreEmpleado, which returns the two names apart, and NombreCompleto, which joins
// them. The column names must stay as they are, because both read the result by name.
const QString kSqlEmpleado = QStringLiteral(
    "SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :PSM_COD_EMPR AND COD_EMPL = :PFL_COD_EMPL");

// The text stops right after "A.COD_EMPR = ", so a caller must append the company first and then
// the conditions that pick one node. CalcularSinda appends parameters, CalcularSinds literal
// values. The two tables are matched on all six key columns; the name comes from GN_NIVEL, while
// the conditions apply to GN_ANIVE.
const QString kSqlNodoCondiciones = QStringLiteral(
    "SELECT B.NOM_NIVE FROM GN_ANIVE A, GN_NIVEL B WHERE A.COD_EMPR = B.COD_EMPR   AND A.COD_ARBO = B.COD_ARBO   "
    "AND A.IDE_ARBO = B.IDE_ARBO   AND A.NUM_NIVE = B.NUM_NIVE   AND A.COD_NIVE = B.COD_NIVE   "
    "AND A.IDE_NIVE = B.IDE_NIVE   AND A.COD_EMPR = ");

} // namespace

TDtmBpSindi::TDtmBpSindi()
{
    struct Definicion {
        SClientDataSet &ds;
        const char *name;
        const char *provider;
    };
    // The last three share one provider but have to be separate datasets: AsignarRegional reads
    // QryTempEmple and QrySeccionales side by side, while name lookups keep reopening QryTemporal.
    const Definicion definiciones[] = {
        {QryBpSindi, "QryBpSindi", "DtsPBpSindi"}, {QryBpSindo, "QryBpSindo", "DtsPBpSindo"},
        {QryBpSindl, "QryBpSindl", "DtsPBpSindl"}, {QryBpSindr, "QryBpSindr", "DtsPBpSindr"},
        {QryBpSinda, "QryBpSinda", "DtsPBpSinda"}, {QryBpSindv, "QryBpSindv", "DtsPBpSindv"},
        {QryBpSindc, "QryBpSindc", "DtsPBpSindc"}, {QryBpSinds, "QryBpSinds", "DtsPBpSinds"},
        {QryBpSindn, "QryBpSindn", "DtsPBpSindn"}, {QryBpSinde, "QryBpSinde", "DtsPBpSinde"},
        {QryTemporal, "QryTemporal", "DtsPTemporal"}, {QryTempEmple, "QryTempEmple", "DtsPTemporal"},
        {QrySeccionales, "QrySeccionales", "DtsPTemporal"},
    };
    for (const Definicion &d : definiciones) {
        d.ds.SetName(QString::fromLatin1(d.name));
        d.ds.SetProviderName(QString::fromLatin1(d.provider));
        d.ds.SetSAuditFields(true);
    }
    QryBpSindi.SetCommandText(QStringLiteral("SELECT * FROM BP_SINDI\r\n"));
    QryBpSindi.SetSMainTable(QStringLiteral("BP_SINDI"));
    QryBpSindr.SetSMainTable(QStringLiteral("BP_SINDR"));

    // The detail providers run their own queries; the client sends only the
    // parameters of the parent row.
    for (SClientDataSet *ds : {&QryBpSindo, &QryBpSindl, &QryBpSindr, &QryBpSinda, &QryBpSindv, &QryBpSindc,
                               &QryBpSinds, &QryBpSindn, &QryBpSinde}) {
        // These names carry none of the prefixes that `asignar` understands, so their types are
        // fixed here, and the loading methods set them with the matching SetAsSmallInt and
        // SetAsInteger.
        ds->Params().CreateParam(QStringLiteral("CODEMPR"), TFieldType::ftSmallint);
        ds->Params().CreateParam(QStringLiteral("RMTSIND"), TFieldType::ftInteger);
    }
    // The second level needs one more key: QryBpSinds is narrowed by branch, QryBpSindn and
    // QryBpSinde by period.
    QryBpSinds.Params().CreateParam(QStringLiteral("RMTREGI"), TFieldType::ftInteger);
    QryBpSindn.Params().CreateParam(QStringLiteral("RMTVIGE"), TFieldType::ftInteger);
    QryBpSinde.Params().CreateParam(QStringLiteral("RMTVIGE"), TFieldType::ftInteger);

    // Fields come before events, because EnlazarEventos looks up COD_EMPL and NRO_CONT in
    // QryBpSinda to attach their change handlers.
    DeclararCampos();
    EnlazarEventos();
}

TDtmBpSindi::~TDtmBpSindi() = default;

void TDtmBpSindi::DeclararCampos()
{
    // COD_EMPL, AUT_EMPL and the pair TIP_ENTI with COD_ENTI each have a Dtf companion that
    // CalcularSindi fills. Employee codes are declared as floats in every table here, in line with
    // the PFL_ prefix of the employee parameter.
    declarar(QryBpSindi, true,
             {{"RMT_SIND", kEntero, 0, Si, "Código"},
              {"TIP_ENTI", kTexto, 3, Si, "Tipo Entidad"},
              {"COD_ENTI", kCorto, 0, Si, "Código Entidad"},
              {"FEC_CONS", kFecha, 0, No, "Fecha Constitución"},
              {"DtfNmbEntid", kTexto, 250, No, "Nombre Entidad"},
              {"CAS_CONT", kEntero, 0, No, "Secuencial Flujo"},
              {"RES_CREA", kTexto, 50, No, "Resolución Creación"},
              {"AUT_FUNC", kTexto, 50, No, "Autorización de Funcionamiento"},
              {"COD_EMPL", kReal, 0, No, "Identif. Empleado que Valida"},
              {"DtfNmbEmple", kTexto, 250, No, "Nombre Empleado que Valida"},
              {"AUT_EMPL", kReal, 0, No, "Identif. Empleado que Autoriza"},
              {"DtfNmbAutor", kTexto, 250, No, "Nombres Empleado que Autoriza"},
              {"DIR_SIND", kTexto, 150, No, "Dirección"},
              {"CIU_SIND", kTexto, 50, No, "Ciudad"}});
    // Objectives and logo each live in a dataset of their own, keyed by the union, so the union
    // row is posted without them and HandleUnionPost sends them on afterwards.
    declarar(QryBpSindo, false, {{"RMT_SIND", kEntero, 0, Si, nullptr}, {"SIN_OBJE", kMemo, 0, No, nullptr}});
    declarar(QryBpSindl, false, {{"RMT_SIND", kEntero, 0, Si, nullptr}, {"SIN_LOGO", kBinario, 0, No, nullptr}});
    declarar(QryBpSindr, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_REGI", kEntero, 0, Si, nullptr},
              {"NOM_REGI", kTexto, 150, Si, nullptr},
              {"COD_EMPL", kReal, 0, No, "Identif. Empleado que Valida"},
              {"DtfNmbEmple", kTexto, 250, No, "Nombre Empleado que Valida"},
              {"AUT_EMPL", kReal, 0, No, "Identif. Empleado que Autoriza"},
              {"DtfNmbAutor", kTexto, 250, No, "Nombres Empleado que Autoriza"},
              {"DIR_REGI", kTexto, 150, No, "Dirección"},
              {"CIU_REGI", kTexto, 50, No, "Ciudad"}});
    // AsignarRegional fills COD_ARBO, IDE_ARBO and RMT_NIVE from the contract, and RMT_REGI from
    // the node they describe. The node may stay empty, but RMT_REGI is required, so an associate
    // for whom no branch is found needs one from elsewhere before it can be saved.
    declarar(QryBpSinda, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_REGI", kEntero, 0, Si, nullptr},
              {"COD_EMPL", kReal, 0, Si, nullptr},
              {"NRO_CONT", kTexto, 12, Si, nullptr},
              {"EST_VIGE", kFijo, 1, Si, nullptr},
              {"DtfNmbEmple", kTexto, 250, No, nullptr},
              {"DtfApeEmple", kTexto, 250, No, nullptr},
              {"DtfFecInic", kTexto, 20, No, nullptr},
              {"DtfNmbCargo", kTexto, 250, No, nullptr},
              {"DtfNmbRegio", kTexto, 250, No, nullptr},
              {"COD_ARBO", kCorto, 0, No, "Arbol"},
              {"IDE_ARBO", kTexto, 2, No, "Ident. Arbol"},
              {"RMT_NIVE", kEntero, 0, No, "Rmt Dependecia"},
              {"DtfNmbDepen", kTexto, 250, No, nullptr},
              {"MAN_FUEF", kFijo, 1, No, "Fuero Fundador"},
              {"FFI_FUEF", kFecha, 0, No, "Fecha Final Fuero Fundador"}});
    // Both dates must stay required: FechasVigencia lets a missing date through and counts on this
    // flag to refuse it.
    declarar(QryBpSindv, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_VIGE", kEntero, 0, Si, nullptr},
              {"FEC_INIC", kFecha, 0, Si, nullptr},
              {"FEC_FINA", kFecha, 0, Si, nullptr},
              {"EST_VIGE", kFijo, 1, Si, nullptr}});
    // FEC_NOMB, RES_NOMB, FEC_POSE and RES_POSE are not null in the table;
    // the client leaves that to the server.
    declarar(QryBpSindn, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_VIGE", kEntero, 0, Si, nullptr},
              {"COD_EMPL", kReal, 0, Si, nullptr},
              {"RMT_CARG", kCorto, 0, Si, nullptr},
              {"MAN_FUER", kFijo, 1, Si, nullptr},
              {"FEC_NOMB", kFecha, 0, No, nullptr},
              {"RES_NOMB", kTexto, 12, No, nullptr},
              {"FEC_POSE", kFecha, 0, No, nullptr},
              {"RES_POSE", kTexto, 12, No, nullptr},
              {"DtfNmbCargo", kTexto, 250, No, nullptr},
              {"DtfNmbEmple", kTexto, 250, No, nullptr},
              {"DtfApeEmple", kTexto, 250, No, nullptr}});
    declarar(QryBpSindc, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_CARG", kCorto, 0, Si, nullptr},
              {"NOM_CARG", kTexto, 150, Si, nullptr}});
    // Much like QryBpSindn, but each row also belongs to a branch, hence the required RMT_REGI and
    // the extra DtfNmbRegio.
    declarar(QryBpSinde, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_VIGE", kEntero, 0, Si, nullptr},
              {"RMT_REGI", kEntero, 0, Si, nullptr},
              {"COD_EMPL", kReal, 0, Si, nullptr},
              {"RMT_CARG", kCorto, 0, Si, nullptr},
              {"MAN_FUER", kFijo, 1, Si, nullptr},
              {"FEC_NOMB", kFecha, 0, No, nullptr},
              {"RES_NOMB", kTexto, 12, No, nullptr},
              {"FEC_POSE", kFecha, 0, No, nullptr},
              {"RES_POSE", kTexto, 12, No, nullptr},
              {"DtfNmbCargo", kTexto, 250, No, nullptr},
              {"DtfNmbEmple", kTexto, 250, No, nullptr},
              {"DtfApeEmple", kTexto, 250, No, nullptr},
              {"DtfNmbRegio", kTexto, 250, No, nullptr}});
    declarar(QryBpSinds, false,
             {{"RMT_SIND", kEntero, 0, Si, nullptr},
              {"RMT_REGI", kEntero, 0, Si, nullptr},
              {"COD_ARBO", kCorto, 0, Si, nullptr},
              {"IDE_ARBO", kTexto, 2, Si, nullptr},
              {"RMT_NIVE", kEntero, 0, Si, nullptr},
              {"DtfNmbSecci", kTexto, 250, No, nullptr}});

    // The flag texts are attached to existing fields, so this has to follow the declarations. Code
    // in this class goes on writing the stored letters, as NuevoRegistro does with "A"; the words
    // are for display and entry.
    BpSindiFlags::EnlazarEstado(QryBpSinda.FieldByName(QStringLiteral("EST_VIGE")));
    BpSindiFlags::EnlazarEstado(QryBpSindv.FieldByName(QStringLiteral("EST_VIGE")));
    BpSindiFlags::EnlazarFueroFundador(QryBpSinda.FieldByName(QStringLiteral("MAN_FUEF")));
    BpSindiFlags::EnlazarFuero(QryBpSindn.FieldByName(QStringLiteral("MAN_FUER")));
    BpSindiFlags::EnlazarFuero(QryBpSinde.FieldByName(QStringLiteral("MAN_FUER")));
}

// The three query datasets are left out on purpose. The events wired over this list stamp audit
// columns, and the results of those queries have none.
std::vector<SClientDataSet *> TDtmBpSindi::DatasetsDeTabla()
{
    return {&QryBpSindi, &QryBpSindo, &QryBpSindl, &QryBpSindr, &QryBpSinda,
            &QryBpSindv, &QryBpSindc, &QryBpSinds, &QryBpSindn, &QryBpSinde};
}

void TDtmBpSindi::SetRemoteServer(TCustomRemoteServer *server)
{
    // The pointer is kept as well as handed on, because BuscarFechaServidor calls the server
    // directly and not through a dataset.
    m_remote = server;
    for (SClientDataSet *ds : DatasetsDeTabla())
        ds->SetRemoteServer(server);
    for (SClientDataSet *ds : {&QryTemporal, &QryTempEmple, &QrySeccionales})
        ds->SetRemoteServer(server);
}

void TDtmBpSindi::SetCodUsua(const QString &code)
{
    m_codUsua = code;
}

// The callback wins when one is set; the code stored by SetCodUsua is only the fallback. It is
// asked again on each call, so a change of user shows in the next row that is stamped.
QString TDtmBpSindi::Usuario() const
{
    return CodigoUsuario ? CodigoUsuario() : m_codUsua;
}

// Works like Usuario, except that the fallback is the application's Tag, which must then hold the
// company number.
int TDtmBpSindi::Empresa() const
{
    return CodigoEmpresa ? CodigoEmpresa() : Application().Tag;
}

// ---------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------
void TDtmBpSindi::EnlazarEventos()
{
    // Closing the union can share the loader with opening it, because CargarDetalle closes the
    // details first and stops there when the union is not active.
    auto detalle = [this](TDataSet &) { CargarDetalle(); };
    QryBpSindi.AfterOpen = detalle;
    QryBpSindi.AfterClose = detalle;
    QryBpSindi.AfterInsert = detalle;
    QryBpSindi.AfterScroll = [this](TDataSet &) { HandleUnionScroll(); };
    QryBpSindi.AfterCancel = [this](TDataSet &) {
        // Edits of the objectives and logo belong to the union being cancelled. They are dropped
        // before CargarDetalle closes and reopens both datasets.
        QryBpSindo.Cancel();
        QryBpSindl.Cancel();
        CargarDetalle();
    };
    QryBpSindi.AfterDelete = [this](TDataSet &) {
        // The server deleted the union's objectives and logo (and every other
        // detail) together with the union: a pending edit of either is
        // dropped here, and no delete of their rows is sent after it.
        QryBpSindo.Cancel();
        QryBpSindl.Cancel();
        CargarDetalle();
    };
    QryBpSindi.AfterPost = [this](TDataSet &) { HandleUnionPost(); };

    auto regional = [this](TDataSet &) { CargarDetalleRegional(); };
    QryBpSindr.AfterOpen = regional;
    QryBpSindr.AfterClose = regional;
    QryBpSindr.AfterInsert = regional;
    QryBpSindr.AfterCancel = regional;
    QryBpSindr.AfterDelete = regional;
    QryBpSindr.AfterScroll = [this](TDataSet &ds) {
        // A scroll to the branch whose sections are already loaded does nothing, which saves a
        // second fetch when an open or insert reports both its own event and a scroll. With {1, 5,
        // 2} loaded, moving to branch 3 gives {1, 5, 3} and reloads. The key says nothing about
        // whether the sections are still open, so that is tested too.
        const Row clave{valor(ds, "COD_EMPR"), valor(ds, "RMT_SIND"), valor(ds, "RMT_REGI")};
        if (m_regionalDe && *m_regionalDe == clave && QryBpSinds.Active())
            return;
        CargarDetalleRegional();
    };

    auto vigencias = [this](TDataSet &) { CargarDetalleVigencias(); };
    QryBpSindv.AfterOpen = vigencias;
    QryBpSindv.AfterClose = vigencias;
    QryBpSindv.AfterInsert = vigencias;
    QryBpSindv.AfterCancel = vigencias;
    QryBpSindv.AfterDelete = vigencias;
    QryBpSindv.AfterPost = vigencias;
    QryBpSindv.AfterScroll = [this](TDataSet &ds) {
        // The union's company is part of the key next to the period's own, because
        // CargarDetalleVigencias sends the union's company to the provider. A change in either one
        // has to cause a reload.
        const Row clave{valor(QryBpSindi, "COD_EMPR"), valor(ds, "COD_EMPR"), valor(ds, "RMT_SIND"),
                        valor(ds, "RMT_VIGE")};
        if (m_vigenciasDe && *m_vigenciasDe == clave && QryBpSindn.Active() && QryBpSinde.Active())
            return;
        CargarDetalleVigencias();
    };

    for (SClientDataSet *ds : DatasetsDeTabla()) {
        // The handler keeps a copy of the pointer, and NuevoRegistro tells the datasets apart by
        // that address.
        ds->OnNewRecord = [this, ds](TDataSet &) { NuevoRegistro(*ds); };
        ds->AfterEdit = [this, ds](TDataSet &) { EntrarEdicion(*ds); };
    }

    // Keys and parent links.
    QryBpSindi.BeforePost = [this](TDataSet &ds) {
        // An edited union keeps its number; only a new one is given one.
        if (ds.State() != dsInsert)
            return;
        // Numbers run within the company. If the highest is 41 the new union gets 42; in a company
        // without unions MAX returns null, m becomes 0 and the number is 1. The number is taken at
        // posting time, so RMT_SIND stays null while the user fills in a new union, and other
        // methods check for dsInsert because of it.
        const Variant maximo =
            Buscar(QStringLiteral("SELECT MAX(RMT_SIND) MAXIMO FROM BP_SINDI WHERE COD_EMPR = :PSM_COD_EMPR"),
                   {{"PSM_COD_EMPR", Variant(Empresa())}}, "MAXIMO");
        const int m = maximo.isNull() ? 0 : maximo.toInt();
        poner(ds, "RMT_SIND", Variant(m == 0 ? 1 : m + 1));
    };
    // The link is copied when the detail is posted, not when it is created, because a new union
    // has no number until its own BeforePost has run.
    auto sindicato = [this](TDataSet &ds) { poner(ds, "RMT_SIND", valor(QryBpSindi, "RMT_SIND")); };
    QryBpSindo.BeforePost = sindicato;
    QryBpSindl.BeforePost = sindicato;
    // Makes a BeforePost handler for a detail that is numbered within its union. The link to the
    // union is rewritten on every post, but a number is drawn only on insert, so an edited row
    // keeps its identity. The handler stores `column` as a bare pointer, so it must be given a
    // string literal or something else that outlives the datasets.
    auto numerado = [this](const char *column, const QString &sql) {
        return [this, column, sql](TDataSet &ds) {
            const Variant sind = valor(QryBpSindi, "RMT_SIND");
            poner(ds, "RMT_SIND", sind);
            if (ds.State() == dsInsert)
                poner(ds, column, Variant(SiguienteNumero(sql, sind)));
        };
    };
    QryBpSindr.BeforePost =
        numerado("RMT_REGI", QStringLiteral("SELECT MAX(RMT_REGI) AS MAXIMO FROM BP_SINDR WHERE RMT_SIND = :PIN_RMT_SIND"));
    QryBpSindc.BeforePost =
        numerado("RMT_CARG", QStringLiteral("SELECT MAX(RMT_CARG) AS MAXIMO FROM BP_SINDC WHERE RMT_SIND = :PIN_RMT_SIND"));
    QryBpSindv.BeforePost = [numerar = numerado("RMT_VIGE", QStringLiteral("SELECT MAX(RMT_VIGE) AS MAXIMO FROM "
                                                                        "BP_SINDV WHERE RMT_SIND = :PIN_RMT_SIND"))](
                                TDataSet &ds) {
        // The dates are checked before the numbering, so a refused period stops here without
        // asking the server for a number.
        const QString error = BpSindiRules::FechasVigencia(valor(ds, "FEC_INIC"), valor(ds, "FEC_FINA"));
        if (!error.isEmpty())
            throw EDatabaseError(error);
        numerar(ds);
    };
    // Union and period both come from the current row of QryBpSindv, which replaces the union
    // number set by NuevoRegistro. The period has to be posted first, since it gets its RMT_VIGE
    // only in its own BeforePost.
    auto vigencia = [this](TDataSet &ds) {
        poner(ds, "RMT_SIND", valor(QryBpSindv, "RMT_SIND"));
        poner(ds, "RMT_VIGE", valor(QryBpSindv, "RMT_VIGE"));
    };
    QryBpSindn.BeforePost = vigencia;
    QryBpSinde.BeforePost = vigencia;

    // Calculated fields.
    QryBpSindi.OnCalcFields = [this](TDataSet &ds) { CalcularSindi(ds); };
    // QryBpSindo, QryBpSindl, QryBpSindv and QryBpSindc declare no Dtf fields and so need no
    // handler here.
    QryBpSindr.OnCalcFields = [this](TDataSet &ds) { CalcularSindr(ds); };
    QryBpSinda.OnCalcFields = [this](TDataSet &ds) { CalcularSinda(ds); };
    QryBpSindn.OnCalcFields = [this](TDataSet &ds) { CalcularSindn(ds); };
    QryBpSinde.OnCalcFields = [this](TDataSet &ds) { CalcularSinde(ds); };
    QryBpSinds.OnCalcFields = [this](TDataSet &ds) { CalcularSinds(ds); };

    // An associate's employee or contract places it in a regional branch.
    auto asignar = [this](TField &) {
        // A contract is found by employee and contract number together, so on a new row the first
        // of the two to be entered does nothing and the second starts the assignment. Inside this
        // method the lambda hides the parameter helper of the same name.
        if (editando(QryBpSinda) && !nulo(QryBpSinda, "COD_EMPL") && !nulo(QryBpSinda, "NRO_CONT"))
            AsignarRegional();
    };
    QryBpSinda.FieldByName(QStringLiteral("COD_EMPL")).OnChange = asignar;
    QryBpSinda.FieldByName(QStringLiteral("NRO_CONT")).OnChange = asignar;
}

void TDtmBpSindi::PasarCaso()
{
    // The callback is optional. It receives CAS_CONT as it stands, which may be null because the
    // field is not required.
    if (EnlaceFlujo)
        EnlaceFlujo(valor(QryBpSindi, "CAS_CONT"));
}

void TDtmBpSindi::HandleUnionScroll()
{
    PasarCaso();
    // The engine reports a scroll after an open, an insert, a cancel or a
    // delete whose own event has just loaded the details of this union.
    if (m_detalleDe && QryBpSindi.Active()) {
        // The reload is skipped only if the key matches and all six details are open.
        // CargarDetalle clears the key when it starts and sets it when it ends, so a load that
        // failed halfway is not mistaken for a finished one and the next scroll tries again.
        const Row clave{valor(QryBpSindi, "COD_EMPR"), valor(QryBpSindi, "RMT_SIND")};
        bool abiertos = true;
        for (SClientDataSet *ds : {&QryBpSindo, &QryBpSindl, &QryBpSindr, &QryBpSinda, &QryBpSindv, &QryBpSindc})
            abiertos = abiertos && ds->Active();
        if (abiertos && *m_detalleDe == clave)
            return;
    }
    CargarDetalle();
}

void TDtmBpSindi::HandleUnionPost()
{
    // The union row must exist on the server before its objectives and logo.
    int rechazados = 0;
    try {
        // The argument 0 means that no refused row is tolerated; the result is the number of rows
        // refused, which decides below whether the details may follow.
        rechazados = QryBpSindi.ApplyUpdates(0);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        // The dataset name goes in front of the server's text, as in "QryBpSindi: ...". An EAbort
        // is passed on untouched above, because it is meant to stop the work without a message.
        throw Exception(QryBpSindi.Name() + QStringLiteral(": ") + e.message());
    }
    // Refused, the union is back in editing (the reconcile handling told the
    // user once): its objectives and logo wait for it, instead of going to
    // the server without their union and being refused as well.
    if (rechazados > 0 && editando(QryBpSindi))
        return;
    // Posting runs their BeforePost, which copies the number the union has received by now. This
    // must come before CargarDetalle, which closes both datasets and reads them again.
    for (SClientDataSet *ds : {&QryBpSindo, &QryBpSindl})
        if (editando(*ds))
            ds->Post();
    CargarDetalle();
    // Posting can change CAS_CONT without any scroll taking place, so the case is handed over
    // again here.
    PasarCaso();
}

void TDtmBpSindi::NuevoRegistro(SClientDataSet &ds)
{
    // A detail row needs a current union (or one being inserted); a section
    // needs a current branch.
    const bool deSindicato = &ds == &QryBpSindo || &ds == &QryBpSindl || &ds == &QryBpSindr || &ds == &QryBpSinda
                             || &ds == &QryBpSindv || &ds == &QryBpSindc;
    // Abort drops the insert without an error message, before a single field is filled. The
    // dsInsert test is needed because a union still being entered has a null RMT_SIND as well, yet
    // may already receive details.
    if (deSindicato && nulo(QryBpSindi, "RMT_SIND") && QryBpSindi.State() != dsInsert)
        Abort();
    if (&ds == &QryBpSinds && nulo(QryBpSindr, "RMT_SIND") && QryBpSindr.State() != dsInsert)
        Abort();

    poner(ds, "ACT_USUA", Variant(Usuario()));
    // The time comes from the server, so rows entered on different machines follow one clock.
    // Without a remote server this call raises, and the new row fails with it.
    poner(ds, "ACT_HORA", Variant(BuscarFechaServidor()));
    poner(ds, "ACT_ESTA", Variant(QStringLiteral("A")));
    // COD_EMPR is a smallint column, so the company number has to fit in 16 bits, 32767 at most.
    poner(ds, "COD_EMPR", Variant(qint16(Empresa())));

    // Defaults are stored letters, not the words shown on screen. The associate gets its union
    // number here because, unlike the other direct details of the union, it has no BeforePost
    // handler in this class that would copy it.
    if (&ds == &QryBpSinda) {
        poner(ds, "EST_VIGE", Variant(QStringLiteral("A")));
        poner(ds, "RMT_SIND", valor(QryBpSindi, "RMT_SIND"));
        poner(ds, "MAN_FUEF", Variant(QStringLiteral("N")));
    } else if (&ds == &QryBpSindv) {
        poner(ds, "EST_VIGE", Variant(QStringLiteral("A")));
    } else if (&ds == &QryBpSinds) {
        // Sections have no BeforePost handler here either, so their link to the branch is fixed at
        // the moment the row is created.
        poner(ds, "RMT_SIND", valor(QryBpSindr, "RMT_SIND"));
        poner(ds, "RMT_REGI", valor(QryBpSindr, "RMT_REGI"));
    } else if (&ds == &QryBpSindn || &ds == &QryBpSinde) {
        poner(ds, "MAN_FUER", Variant(QStringLiteral("S")));
        // This is a first value only; the BeforePost handler of both datasets overwrites it with
        // the union number of the current period.
        poner(ds, "RMT_SIND", valor(QryBpSindi, "RMT_SIND"));
    }
}

void TDtmBpSindi::EntrarEdicion(SClientDataSet &ds)
{
    // A row the server has not created yet (its insert was refused and the
    // user corrects it) is still a new row when it is sent again.
    TUpdateKind pendiente = TUpdateKind::ukModify;
    // CurrentUpdate tells whether the row has a change still waiting for the server, and of which
    // kind. A row whose insert was refused reports ukInsert and keeps "A"; a row that came from
    // the server unchanged has nothing pending and is marked "M".
    const bool nueva = ds.CurrentUpdate(pendiente) && pendiente == TUpdateKind::ukInsert;
    poner(ds, "ACT_USUA", Variant(Usuario()));
    poner(ds, "ACT_HORA", Variant(BuscarFechaServidor()));
    poner(ds, "ACT_ESTA", Variant(nueva ? QStringLiteral("A") : QStringLiteral("M")));
}

// ---------------------------------------------------------------------------
// Loading the details
// ---------------------------------------------------------------------------
void TDtmBpSindi::CargarDetalle()
{
    // Details are closed and opened in this order. Opening QryBpSindr also loads the sections of
    // its current branch, and opening QryBpSindv loads the two lists of its current period, both
    // through their AfterOpen handlers.
    SClientDataSet *const detalles[] = {&QryBpSindo, &QryBpSindl, &QryBpSindr,
                                        &QryBpSinda, &QryBpSindv, &QryBpSindc};
    // Forgotten before anything is closed and set again only after the last open, so an exception
    // in between leaves no key behind that would suppress the next reload.
    m_detalleDe.reset();
    for (SClientDataSet *ds : detalles)
        ds->Close();
    // With the union closed, or no company on its current row, the details simply stay closed and
    // no key is recorded.
    if (!QryBpSindi.Active() || nulo(QryBpSindi, "COD_EMPR"))
        return;
    const Variant empresa = valor(QryBpSindi, "COD_EMPR");
    const Variant sindicato = valor(QryBpSindi, "RMT_SIND");
    for (SClientDataSet *ds : detalles) {
        // The company is read from the union row and not from Empresa(), so the details follow the
        // row on display.
        ds->ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(empresa.toInt());
        // A union being inserted has no number yet: its details come back empty.
        ds->ParamByName(QStringLiteral("RMTSIND")).SetAsInteger(sindicato.isNull() ? 0 : sindicato.toInt());
        abrirDetalle(*ds);
    }
    m_detalleDe = Row{empresa, sindicato};
}

void TDtmBpSindi::CargarDetalleRegional()
{
    m_regionalDe.reset();
    QryBpSinds.Close();
    // A branch being inserted has no RMT_REGI until it is posted, so its sections stay closed.
    // This differs from CargarDetalle, which opens the details of an unnumbered union with 0.
    if (!QryBpSindr.Active() || nulo(QryBpSindr, "COD_EMPR") || nulo(QryBpSindr, "RMT_SIND")
        || nulo(QryBpSindr, "RMT_REGI"))
        return;
    // The positions matter: the calls below read company, union and branch as 0, 1 and 2, and the
    // AfterScroll handler of QryBpSindr builds its key in the same order for the comparison.
    const Row clave{valor(QryBpSindr, "COD_EMPR"), valor(QryBpSindr, "RMT_SIND"), valor(QryBpSindr, "RMT_REGI")};
    QryBpSinds.ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(clave[0].toInt());
    QryBpSinds.ParamByName(QStringLiteral("RMTSIND")).SetAsInteger(clave[1].toInt());
    QryBpSinds.ParamByName(QStringLiteral("RMTREGI")).SetAsInteger(clave[2].toInt());
    abrirDetalle(QryBpSinds);
    m_regionalDe = clave;
}

void TDtmBpSindi::CargarDetalleVigencias()
{
    // As in the other loaders, the key is cleared first and set last. If QryBpSindn opens and
    // QryBpSinde then fails, no key remains and the next scroll loads both again.
    m_vigenciasDe.reset();
    QryBpSindn.Close();
    QryBpSinde.Close();
    if (!QryBpSindv.Active() || nulo(QryBpSindv, "COD_EMPR") || nulo(QryBpSindv, "RMT_SIND")
        || nulo(QryBpSindv, "RMT_VIGE"))
        return;
    // Index 1, the period's own company, serves only the comparison in AfterScroll; the parameters
    // use 0, 2 and 3. Adding or moving an entry means changing that handler and these indexes
    // together.
    const Row clave{valor(QryBpSindi, "COD_EMPR"), valor(QryBpSindv, "COD_EMPR"), valor(QryBpSindv, "RMT_SIND"),
                    valor(QryBpSindv, "RMT_VIGE")};
    for (SClientDataSet *ds : {&QryBpSindn, &QryBpSinde}) {
        ds->ParamByName(QStringLiteral("CODEMPR")).SetAsSmallInt(clave[0].toInt());
        ds->ParamByName(QStringLiteral("RMTSIND")).SetAsInteger(clave[2].toInt());
        ds->ParamByName(QStringLiteral("RMTVIGE")).SetAsInteger(clave[3].toInt());
        abrirDetalle(*ds);
    }
    m_vigenciasDe = clave;
}

// ---------------------------------------------------------------------------
// Server access
// ---------------------------------------------------------------------------
QDateTime TDtmBpSindi::BuscarFechaServidor()
{
    // Every new or edited row asks for this time, so without a server the user meets this error on
    // the first insert or edit.
    if (!m_remote)
        throw EDatabaseError(QStringLiteral("Missing data provider or data packet"));
    VariantArray args;
    return m_remote->GetServer().Call(QStringLiteral("BuscarFechaServidor"), args).toDateTime();
}

void TDtmBpSindi::AbrirConsulta(SClientDataSet &ds, const QString &sql, std::initializer_list<Parametro> params)
{
    // The dataset is closed before its text changes. The text has to be set before the parameters,
    // because the constructor creates none for the query datasets and ParamByName can only find
    // those named in the SQL.
    ds.Close();
    ds.SetCommandText(sql);
    for (const Parametro &p : params)
        asignar(ds.ParamByName(QString::fromLatin1(p.first)), p.second);
    ds.Open();
}

// Returns the column from the first row, or null when there is none. Callers cannot tell a missing
// row from a null column: MAX over no rows yields one row holding null, and the result is the
// same.
Variant TDtmBpSindi::Buscar(const QString &sql, std::initializer_list<Parametro> params, const char *column)
{
    AbrirConsulta(QryTemporal, sql, params);
    if (QryTemporal.IsEmpty())
        return Variant();
    return QryTemporal.FieldByName(QString::fromLatin1(column)).Value();
}

// The text version of Buscar, for names shown in calculated fields; no matching row gives an empty
// text.
QString TDtmBpSindi::BuscarTexto(const QString &sql, std::initializer_list<Parametro> params, const char *column)
{
    AbrirConsulta(QryTemporal, sql, params);
    if (QryTemporal.IsEmpty())
        return QString();
    return QryTemporal.FieldByName(QString::fromLatin1(column)).AsString();
}

// Both names are copied into the pair before the method returns, so the caller may run another
// lookup straight away. An unknown employee gives two empty texts.
std::pair<QString, QString> TDtmBpSindi::NombreEmpleado(const Variant &company, const Variant &employee)
{
    AbrirConsulta(QryTemporal, kSqlEmpleado, {{"PSM_COD_EMPR", company}, {"PFL_COD_EMPL", employee}});
    if (QryTemporal.IsEmpty())
        return {};
    return {QryTemporal.FieldByName(QStringLiteral("NOM_EMPL")).AsString(),
            QryTemporal.FieldByName(QStringLiteral("APE_EMPL")).AsString()};
}

// Puts one space between first name and surname. An unknown employee returns early with an empty
// text, where the concatenation would leave a lone space.
QString TDtmBpSindi::NombreCompleto(const Variant &company, const Variant &employee)
{
    AbrirConsulta(QryTemporal, kSqlEmpleado, {{"PSM_COD_EMPR", company}, {"PFL_COD_EMPL", employee}});
    if (QryTemporal.IsEmpty())
        return QString();
    return QryTemporal.FieldByName(QStringLiteral("NOM_EMPL")).AsString() + QLatin1Char(' ')
           + QryTemporal.FieldByName(QStringLiteral("APE_EMPL")).AsString();
}

// The query must return its result under the name MAXIMO and take the union as PIN_RMT_SIND. A
// highest number of 7 gives 8; a union without rows gives null from MAX and so 1.
int TDtmBpSindi::SiguienteNumero(const QString &sql, const Variant &union_)
{
    const Variant maximo = Buscar(sql, {{"PIN_RMT_SIND", union_}}, "MAXIMO");
    return (maximo.isNull() ? 0 : maximo.toInt()) + 1;
}

// ---------------------------------------------------------------------------
// Calculated fields
// ---------------------------------------------------------------------------
void TDtmBpSindi::CalcularSindi(TDataSet &ds)
{
    // A row can cost three queries here, for the entity, the validating employee and the
    // authorising one, and each is skipped if its code is missing. The entity is sought in the
    // company given by Empresa(), the employees in the company of the row.
    QString entidad;
    if (!nulo(ds, "TIP_ENTI") && !nulo(ds, "COD_ENTI"))
        entidad = BuscarTexto(QStringLiteral("SELECT NOM_ENTI FROM NM_ENTID WHERE COD_EMPR = ") + QString::number(Empresa())
                                  + QStringLiteral("  AND COD_ENTI = ") + numero(valor(ds, "COD_ENTI"))
                                  + QStringLiteral("  AND TIP_ENTI = ")
                                  + entreComillas(ds.FieldByName(QStringLiteral("TIP_ENTI")).AsString()),
                              {}, "NOM_ENTI");
    // The field is written even when nothing was looked up, so that a missing code shows as an
    // empty name.
    poner(ds, "DtfNmbEntid", Variant(entidad));
    const Variant empresa = valor(ds, "COD_EMPR");
    poner(ds, "DtfNmbEmple", Variant(nulo(ds, "COD_EMPL") ? QString() : NombreCompleto(empresa, valor(ds, "COD_EMPL"))));
    poner(ds, "DtfNmbAutor", Variant(nulo(ds, "AUT_EMPL") ? QString() : NombreCompleto(empresa, valor(ds, "AUT_EMPL"))));
}

void TDtmBpSindi::CalcularSindr(TDataSet &ds)
{
    // The company is taken from the current union, not from the branch row as CalcularSinda does
    // with its own row.
    const Variant empresa = valor(QryBpSindi, "COD_EMPR");
    poner(ds, "DtfNmbEmple", Variant(nulo(ds, "COD_EMPL") ? QString() : NombreCompleto(empresa, valor(ds, "COD_EMPL"))));
    poner(ds, "DtfNmbAutor", Variant(nulo(ds, "AUT_EMPL") ? QString() : NombreCompleto(empresa, valor(ds, "AUT_EMPL"))));
}

void TDtmBpSindi::CalcularSinda(TDataSet &ds)
{
    // Up to four queries run for one associate: branch, tree node, employee and contract. All of
    // them reopen QryTemporal, so every result goes into a local before the next query starts.
    const Variant empresa = valor(ds, "COD_EMPR");
    QString regional;
    if (!nulo(ds, "RMT_REGI"))
        regional = BuscarTexto(QStringLiteral("SELECT NOM_REGI FROM BP_SINDR WHERE COD_EMPR = :PSM_COD_EMPR  AND "
                                              "RMT_SIND = :PIN_RMT_SIND  AND RMT_REGI = :PIN_RMT_REGI"),
                               {{"PSM_COD_EMPR", empresa},
                                {"PIN_RMT_SIND", valor(ds, "RMT_SIND")},
                                {"PIN_RMT_REGI", valor(ds, "RMT_REGI")}},
                               "NOM_REGI");
    poner(ds, "DtfNmbRegio", Variant(regional));

    QString dependencia;
    // A node needs all three parts of its key. IDE_ARBO is trimmed for the test, so a value of
    // blanks counts as missing, but the query receives it as stored.
    if (!nulo(ds, "COD_ARBO") && !ds.FieldByName(QStringLiteral("IDE_ARBO")).AsString().trimmed().isEmpty()
        && !nulo(ds, "RMT_NIVE"))
        dependencia = BuscarTexto(kSqlNodoCondiciones
                                      + QStringLiteral(":PSM_COD_EMPR  AND A.COD_ARBO = :PSM_COD_ARBO  AND A.IDE_ARBO "
                                                       "= :PST_IDE_ARBO  AND A.RMT_ANIV = :PIN_RMT_ANIV"),
                                  {{"PSM_COD_EMPR", empresa},
                                   {"PSM_COD_ARBO", valor(ds, "COD_ARBO")},
                                   {"PST_IDE_ARBO", valor(ds, "IDE_ARBO")},
                                   {"PIN_RMT_ANIV", valor(ds, "RMT_NIVE")}},
                                  "NOM_NIVE");
    poner(ds, "DtfNmbDepen", Variant(dependencia));

    QString nombre, apellido, ingreso, cargo;
    if (!nulo(ds, "COD_EMPL")) {
        std::tie(nombre, apellido) = NombreEmpleado(empresa, valor(ds, "COD_EMPL"));
        if (!nulo(ds, "NRO_CONT")) {
            // The outer join keeps a contract whose position has no row in BI_CARGO: the entry
            // date still shows and the position name stays empty. The contract is only sought when
            // the employee is known, since its number alone does not identify it.
            AbrirConsulta(QryTemporal,
                          QStringLiteral("SELECT A.FEC_INGR, B.NOM_CARG FROM NM_CONTR A   LEFT OUTER JOIN BI_CARGO B ON "
                                         "(A.COD_EMPR = B.COD_EMPR AND A.COD_CARG = B.COD_CARG)  WHERE A.COD_EMPR = "
                                         ":PSM_COD_EMPR AND A.COD_EMPL = :PFL_COD_EMPL    AND A.NRO_CONT = :PST_NRO_CONT"),
                          {{"PSM_COD_EMPR", empresa},
                           {"PFL_COD_EMPL", valor(ds, "COD_EMPL")},
                           {"PST_NRO_CONT", valor(ds, "NRO_CONT")}});
            if (!QryTemporal.IsEmpty()) {
                // The date is kept as text in the field's own format, because DtfFecInic is a text
                // field of 20 characters.
                ingreso = QryTemporal.FieldByName(QStringLiteral("FEC_INGR")).AsString();
                cargo = QryTemporal.FieldByName(QStringLiteral("NOM_CARG")).AsString();
            }
        }
    }
    poner(ds, "DtfNmbEmple", Variant(nombre));
    poner(ds, "DtfApeEmple", Variant(apellido));
    poner(ds, "DtfFecInic", Variant(ingreso));
    poner(ds, "DtfNmbCargo", Variant(cargo));
}

namespace {

// Positions are numbered within their union.
QString cargoSql(const TDataSet &ds)
{
    // For company 1, union 5 and position 3 the conditions read COD_EMPR = 1 AND RMT_SIND = 5 AND
    // RMT_CARG = 3. Call it only after conCargo has returned true.
    return QStringLiteral("SELECT NOM_CARG FROM BP_SINDC WHERE COD_EMPR = ") + numero(valor(ds, "COD_EMPR"))
           + QStringLiteral(" AND RMT_SIND = ") + numero(valor(ds, "RMT_SIND")) + QStringLiteral(" AND RMT_CARG = ")
           + numero(valor(ds, "RMT_CARG"));
}

bool conCargo(const TDataSet &ds)
{
    // All three parts go into the SQL as literals, and a null in one of them would have no number
    // to stand for it.
    return !nulo(ds, "COD_EMPR") && !nulo(ds, "RMT_SIND") && !nulo(ds, "RMT_CARG");
}

} // namespace

void TDtmBpSindi::CalcularSindn(TDataSet &ds)
{
    QString cargo, nombre, apellido;
    if (conCargo(ds))
        cargo = BuscarTexto(cargoSql(ds), {}, "NOM_CARG");
    if (!nulo(ds, "COD_EMPR") && !nulo(ds, "COD_EMPL")) {
        // Asks the same as kSqlEmpleado with the values written into the text. Both are numbers,
        // so nothing needs quoting.
        AbrirConsulta(QryTemporal, QStringLiteral("SELECT NOM_EMPL, APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = ")
                                       + numero(valor(ds, "COD_EMPR")) + QStringLiteral(" AND COD_EMPL = ")
                                       + numero(valor(ds, "COD_EMPL")));
        if (!QryTemporal.IsEmpty()) {
            nombre = QryTemporal.FieldByName(QStringLiteral("NOM_EMPL")).AsString();
            apellido = QryTemporal.FieldByName(QStringLiteral("APE_EMPL")).AsString();
        }
    }
    poner(ds, "DtfNmbCargo", Variant(cargo));
    poner(ds, "DtfNmbEmple", Variant(nombre));
    poner(ds, "DtfApeEmple", Variant(apellido));
}

void TDtmBpSindi::CalcularSinde(TDataSet &ds)
{
    QString cargo, nombre, apellido, regional;
    if (conCargo(ds))
        cargo = BuscarTexto(cargoSql(ds), {}, "NOM_CARG");
    // The employee is read after the position name has been copied out, because this call reopens
    // QryTemporal.
    if (!nulo(ds, "COD_EMPL"))
        std::tie(nombre, apellido) = NombreEmpleado(valor(ds, "COD_EMPR"), valor(ds, "COD_EMPL"));
    // Branch numbers are counted within a union, so the union's number is needed next to RMT_REGI
    // to find the right name.
    if (!nulo(ds, "COD_EMPR") && !nulo(ds, "RMT_SIND") && !nulo(ds, "RMT_REGI"))
        regional = BuscarTexto(QStringLiteral("SELECT NOM_REGI FROM BP_SINDR WHERE COD_EMPR = ")
                                   + numero(valor(ds, "COD_EMPR")) + QStringLiteral(" AND RMT_SIND = ")
                                   + numero(valor(ds, "RMT_SIND")) + QStringLiteral(" AND RMT_REGI = ")
                                   + numero(valor(ds, "RMT_REGI")),
                               {}, "NOM_REGI");
    poner(ds, "DtfNmbCargo", Variant(cargo));
    poner(ds, "DtfNmbEmple", Variant(nombre));
    poner(ds, "DtfApeEmple", Variant(apellido));
    poner(ds, "DtfNmbRegio", Variant(regional));
}

void TDtmBpSindi::CalcularSinds(TDataSet &ds)
{
    QString seccional;
    const QString arbol = ds.FieldByName(QStringLiteral("IDE_ARBO")).AsString();
    // Only IDE_ARBO is text and has to be quoted; the rest are written as numbers. Company 1, tree
    // 2, identifier AB and node 14 give A.COD_EMPR = 1, A.COD_ARBO = 2, A.IDE_ARBO = 'AB' and
    // A.RMT_ANIV = 14.
    if (!nulo(ds, "COD_EMPR") && !nulo(ds, "COD_ARBO") && !arbol.trimmed().isEmpty() && !nulo(ds, "RMT_NIVE"))
        seccional = BuscarTexto(kSqlNodoCondiciones + numero(valor(ds, "COD_EMPR"))
                                    + QStringLiteral("  AND A.COD_ARBO = ") + numero(valor(ds, "COD_ARBO"))
                                    + QStringLiteral("  AND A.IDE_ARBO = ") + entreComillas(arbol)
                                    + QStringLiteral("  AND A.RMT_ANIV = ") + numero(valor(ds, "RMT_NIVE")),
                                {}, "NOM_NIVE");
    poner(ds, "DtfNmbSecci", Variant(seccional));
}

// ---------------------------------------------------------------------------
// Regional assignment of an associate
// ---------------------------------------------------------------------------
void TDtmBpSindi::AsignarRegional()
{
    // Works in two steps: the contract leads to a node of the organisation tree, and the node
    // leads to the branch that has it among its sections. It runs from the change handler of an
    // associate in editing and writes into that row without posting it.
    TDataSet &a = QryBpSinda;
    AbrirConsulta(QryTempEmple,
                  QStringLiteral("SELECT COD_ARBO, IDE_ARBO, COD_NIV1, COD_NIV2, COD_NIV3, COD_NIV4, COD_NIV5, COD_NIV6, "
                                 "COD_NIV7 FROM NM_CONTR WHERE COD_EMPR = :PSM_COD_EMPR   AND COD_EMPL = :PFL_COD_EMPL   "
                                 "AND NRO_CONT = :PST_NRO_CONT"),
                  {{"PSM_COD_EMPR", valor(a, "COD_EMPR")},
                   {"PFL_COD_EMPL", valor(a, "COD_EMPL")},
                   {"PST_NRO_CONT", Variant(a.FieldByName(QStringLiteral("NRO_CONT")).AsString())}});
    // A contract that is not found, or that names no tree, ends the search before anything on the
    // associate has changed.
    if (QryTempEmple.IsEmpty() || nulo(QryTempEmple, "COD_ARBO")
        || QryTempEmple.FieldByName(QStringLiteral("IDE_ARBO")).AsString().trimmed().isEmpty())
        return;

    // The inner joins keep only nodes that have matching rows in both GN_NIVEL and GN_INFSC, so
    // other nodes of the contract's tree are not candidates.
    AbrirConsulta(QrySeccionales,
                  QStringLiteral("SELECT A.COD_ARBO, A.IDE_ARBO, A.RMT_ANIV, A.NUM_NIVE, A.COD_NIVE FROM GN_ANIVE A, "
                                 "GN_NIVEL B, GN_INFSC C WHERE A.COD_EMPR = B.COD_EMPR  AND A.COD_ARBO = B.COD_ARBO  AND "
                                 "A.IDE_ARBO = B.IDE_ARBO  AND A.NUM_NIVE = B.NUM_NIVE  AND A.COD_NIVE = B.COD_NIVE  AND "
                                 "A.IDE_NIVE = B.IDE_NIVE  AND B.COD_EMPR = C.COD_EMPR  AND B.COD_ARBO = C.COD_ARBO  AND "
                                 "B.IDE_ARBO = C.IDE_ARBO  AND B.NUM_NIVE = C.NUM_NIVE  AND B.COD_NIVE = C.COD_NIVE  AND "
                                 "A.COD_EMPR = :PSM_COD_EMPR  AND A.COD_ARBO = :PSM_COD_ARBO  AND A.IDE_ARBO = "
                                 ":PST_IDE_ARBO"),
                  {{"PSM_COD_EMPR", Variant(Empresa())},
                   {"PSM_COD_ARBO", valor(QryTempEmple, "COD_ARBO")},
                   {"PST_IDE_ARBO", valor(QryTempEmple, "IDE_ARBO")}});
    // The first node, in the order the tree query gives, at which the
    // contract's position matches.
    for (QrySeccionales.First(); !QrySeccionales.Eof(); QrySeccionales.Next()) {
        if (nulo(QrySeccionales, "NUM_NIVE") || nulo(QrySeccionales, "COD_NIVE"))
            continue;
        // The node's level chooses which contract column to compare. A node of level 3 with code
        // 12 is checked against COD_NIV3 and matches if the contract holds 12 there. For a level
        // without a column in the query, such as 8, FindField returns null and the node is passed
        // over.
        const int nivel = QrySeccionales.FieldByName(QStringLiteral("NUM_NIVE")).AsInteger();
        const TField *codigo = QryTempEmple.FindField(QStringLiteral("COD_NIV") + QString::number(nivel));
        if (!codigo || codigo->IsNull()
            || codigo->AsInteger() != QrySeccionales.FieldByName(QStringLiteral("COD_NIVE")).AsInteger())
            continue;
        // These writes happen inside a change handler but do not start it again, because only
        // COD_EMPL and NRO_CONT are wired to it.
        poner(a, "COD_ARBO", valor(QrySeccionales, "COD_ARBO"));
        poner(a, "IDE_ARBO", valor(QrySeccionales, "IDE_ARBO"));
        poner(a, "RMT_NIVE", valor(QrySeccionales, "RMT_ANIV"));
        break;
    }

    // The branch search compares all three parts of the node, so it is not attempted while one is
    // missing.
    if (nulo(a, "COD_ARBO") || nulo(a, "IDE_ARBO") || nulo(a, "RMT_NIVE"))
        return;
    // BP_SINDS ties tree nodes to branches. The search stays within the current union, and if
    // several rows match, Buscar takes the first.
    const Variant regional =
        Buscar(QStringLiteral("SELECT RMT_REGI FROM BP_SINDS WHERE COD_EMPR = :PSM_COD_EMPR  AND RMT_SIND = "
                              ":PIN_RMT_SIND  AND COD_ARBO = :PSM_COD_ARBO  AND IDE_ARBO = :PST_IDE_ARBO  AND RMT_NIVE "
                              "= :PIN_RMT_NIVE"),
               {{"PSM_COD_EMPR", valor(a, "COD_EMPR")},
                {"PIN_RMT_SIND", valor(QryBpSindi, "RMT_SIND")},
                {"PSM_COD_ARBO", valor(a, "COD_ARBO")},
                {"PST_IDE_ARBO", valor(a, "IDE_ARBO")},
                {"PIN_RMT_NIVE", valor(a, "RMT_NIVE")}},
               "RMT_REGI");
    // When no section has this node, RMT_REGI is left as it is, so a branch already on the row is
    // not wiped out.
    if (!regional.isNull())
        poner(a, "RMT_REGI", regional);
}
