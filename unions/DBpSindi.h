#pragma once
// The union data module: every dataset of the unions screen, their fields,
// and what keeps them consistent — the detail datasets follow the current
// union, regional branch and validity period; new and edited rows get the
// audit stamps, the company and their defaults; sequence numbers are the
// maximum plus one; the calculated name fields come from single-row lookups;
// the one-letter flags are shown and entered as words; and an associate is
// placed in the regional branch of the section its contract belongs to.
//
// Everything runs in dataset events. The server is reached only through the
// datasets' remote server (providers and the BuscarFechaServidor method).

#include "data/USClientDataSet.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <initializer_list>
#include <optional>
#include <tuple>
#include <utility>

class TDtmBpSindi {
public:
    TDtmBpSindi();
    ~TDtmBpSindi();
    TDtmBpSindi(const TDtmBpSindi &) = delete;
    TDtmBpSindi &operator=(const TDtmBpSindi &) = delete;

    // Unions (main dataset of the screen) and their details.
    SClientDataSet QryBpSindi;
    SClientDataSet QryBpSindo;   // objectives
    SClientDataSet QryBpSindl;   // logo
    SClientDataSet QryBpSindr;   // regional branches
    SClientDataSet QryBpSinda;   // associates
    SClientDataSet QryBpSindv;   // validity periods
    SClientDataSet QryBpSindc;   // positions
    SClientDataSet QryBpSinds;   // sections of the current branch
    SClientDataSet QryBpSindn;   // national directors of the current period
    SClientDataSet QryBpSinde;   // regional directors of the current period
    // Work datasets: lookups and keys, a contract's tree position, tree levels.
    SClientDataSet QryTemporal;
    SClientDataSet QryTempEmple;
    SClientDataSet QrySeccionales;

    // The connection every dataset reaches the server through.
    void SetRemoteServer(TCustomRemoteServer *server);
    TCustomRemoteServer *RemoteServer() const { return m_remote; }

    // Session values the handlers read. The user code defaults to the one
    // given to SetCodUsua; the company defaults to the application's Tag.
    std::function<QString()> CodigoUsuario;
    std::function<int()> CodigoEmpresa;
    void SetCodUsua(const QString &code);
    // Hands the union's workflow case number (CAS_CONT) to the screen's
    // workflow linkage; empty until a screen sets it.
    std::function<void(const Variant &casCont)> EnlaceFlujo;

    // Loading of the details of the current union, branch and period.
    void CargarDetalle();
    void CargarDetalleRegional();
    void CargarDetalleVigencias();

    // The application server's date and time.
    QDateTime BuscarFechaServidor();

    // Places the current associate (being edited) in the regional branch
    // whose sections hold its contract's tree position.
    void AsignarRegional();

    // Every table dataset, in declaration order (without the work datasets).
    std::vector<SClientDataSet *> DatasetsDeTabla();

private:
    using Parametro = std::pair<const char *, Variant>;

    void DeclararCampos();
    void EnlazarEventos();

    QString Usuario() const;
    int Empresa() const;

    // Closes the work dataset, sets its SQL and parameters (typed by their
    // prefix) and opens it.
    void AbrirConsulta(SClientDataSet &ds, const QString &sql, std::initializer_list<Parametro> params = {});
    // AbrirConsulta on QryTemporal, then the named column of the first row
    // (null when there is no row).
    Variant Buscar(const QString &sql, std::initializer_list<Parametro> params, const char *column);
    QString BuscarTexto(const QString &sql, std::initializer_list<Parametro> params, const char *column);
    // NOM_EMPL and APE_EMPL of an employee (both empty when there is none).
    std::pair<QString, QString> NombreEmpleado(const Variant &company, const Variant &employee);
    QString NombreCompleto(const Variant &company, const Variant &employee);
    int SiguienteNumero(const QString &sql, const Variant &union_);

    void NuevoRegistro(SClientDataSet &ds);
    void EntrarEdicion(SClientDataSet &ds);
    void HandleUnionScroll();
    void HandleUnionPost();

    void CalcularSindi(TDataSet &ds);
    void CalcularSindr(TDataSet &ds);
    void CalcularSinda(TDataSet &ds);
    void CalcularSindn(TDataSet &ds);
    void CalcularSinde(TDataSet &ds);
    void CalcularSinds(TDataSet &ds);

    void PasarCaso();

    TCustomRemoteServer *m_remote = nullptr;
    QString m_codUsua;
    // Parent keys the open details were loaded for, so that the scroll the
    // engine reports right after an open, insert, cancel or delete does not
    // load the same details a second time.
    std::optional<Row> m_detalleDe;
    std::optional<Row> m_regionalDe;
    std::optional<Row> m_vigenciasDe;
};
