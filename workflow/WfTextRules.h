#pragma once
// The texts the workflow panel reads from the service and builds for it:
// the destination list, the validation list, the parameters of a validation
// call, the attachment data of a case and the SQL of the panel's lookups.

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace WfText {

// A code text is numeric when it is not blank and every character is a digit.
bool EsNumerico(const QString &text);

// The destination list "proc|x|esta|caption,proc|x|esta|caption": the captions
// in list order and, for each, its process and state joined by "_". Entries
// that do not have exactly four parts are skipped.
struct TDestinos {
    QStringList Captions;
    QStringList ProcEsta;
};
TDestinos LeerDestinos(const QString &answer);

// "proc_esta" split into its process and state codes.
std::pair<QString, QString> PartirProcEsta(const QString &procEsta);

// The validation list "code;p1,p2|code;p3": each code with its parameter names.
struct TValidacion {
    QString Codigo;
    QStringList Parametros;
};
std::vector<TValidacion> LeerValidaciones(const QString &answer);

// Kinds of field values the renderings tell apart.
enum class TClaseCampo { Fecha, Flotante, Entero, Texto, Otro };

// A field of the record as the renderings need it.
struct TCampo {
    TClaseCampo Clase = TClaseCampo::Otro;
    bool Nulo = true;
    QDateTime Fecha;  // for Fecha
    QString Texto;    // the field's value in text form
};
using TBuscarCampo = std::function<std::optional<TCampo>(const QString &name)>;

// One parameter of a validation call: a field of the record as "type|value",
// an expression with ":FIELD" placeholders replaced by the fields' literals,
// or the name itself. `separadorFecha` is the locale's date separator.
// An expression whose substitutions do not come to an end raises
// EConvertError.
QString RenderParametro(const QString &name, const TBuscarCampo &campo, QChar separadorFecha);

// One attachment row of GN_ARCHI.
struct TAdjunto {
    QString Nombre;   // NOM_PRAR, the name shown
    QString Archivo;  // NOM_ARCH, the stored file
    QString Numero;   // RMT_ARCH
};
// "name;;file;;number||name;;file;;number".
QString DatosAdjuntos(const std::vector<TAdjunto> &rows);
// The entries of attachment data; missing parts are empty; empty data: none.
std::vector<TAdjunto> LeerAdjuntos(const QString &data);

// The act of a case's applicant that "Ver Documento" shows: the folder of the
// GN_WEBSE row of type A followed by "Acto_N_<number>.pdf". A folder that is
// an http or https address is the workflow service's documents (the file is
// fetched with the session's token; a missing final "/" is added); any other
// folder is opened as it is written.
struct TDocumento {
    QString Nombre;      // the file's name
    QString Direccion;   // where it is
    bool DelServicio = false;
};
TDocumento DocumentoActo(const QString &carpeta, const QString &numero);

// Text in single quotes, embedded quotes doubled.
QString Citar(const QString &text);

// The panel's SQL.
QString SqlEndpoint(int company);
QString SqlEmpleadoUsuario(const QString &userCode);
QString SqlMensajeValidacion(qint64 codFluj, qint64 codProc, qint32 codVali);
QString SqlSolicitante(qint64 casCont);
QString SqlUbicacionDocumentos();
QString SqlAdjuntos(int company, qint64 casCont);
QString SqlBorrarEncadenado(qint64 newCase);
QString SqlEncadenar(const QString &userCode, qint64 recordCase, qint64 newCase);

}  // namespace WfText
