#pragma once
// The texts of the master form's workflow linkage, from plain values: the
// markers of a launch condition, the condition that registers a record for
// a flow, the field-value pairs of a condition, the match of a control's
// name with a workflow field, and the linkage's SQL.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace WfLinkage {

// Not blank after trimming, and every character of the text a digit.
bool EsNumerico(const QString &text);

// The markers of AND|field=value|AND|COD_FLUJ=flow|AND|field=employee.
struct TMarcas {
    std::optional<qint64> CodFluj;   // the fourth part's number
    std::optional<qint64> CodEmpl;   // the sixth part's number (exactly six parts)
    QString Completa;                // the condition as given
    QString Cortada;                 // cut before the "|AND|" that precedes COD_FLUJ=
};
// Only for a condition that contains "COD_FLUJ=".
TMarcas LeerMarcas(const QString &condicion);

// A condition as the query takes it: trimmed, every "|" a blank.
QString Aplicable(const QString &condicion);

// The case number of a full condition: between its first "=" and its second "|".
QString CasoDeCondicion(const QString &completa);
// "AND|CAS_CONT=" + the dependent case + the full condition from its second "|".
QString CondicionDependiente(const QString &completa, qint64 casoDependiente);

// One registration value of WF_NTREG.
struct TValorRegistro {
    QString Campo;   // COD_CAMP
    QString Tipo;    // TIP_VALO
    QString Valor;   // VAL_VALO
};
// The registration condition of launch condition `c`: " AND 1=0" without
// values; else " AND COD_EMPL = " + the employee after the third "=" and, for
// every value of type "E", the field equal to it (or IN the comma-separated
// values), each value quoted.
QString CondicionRegistro(const QString &c, const std::vector<TValorRegistro> &valores);

// The field-value pairs of a condition (after its first AND, one per AND).
std::vector<std::pair<QString, QString>> Pares(const QString &condicion);

// Whether a workflow field (COD_CAMP) names the control: the field, trimmed
// and upper-cased, or the field without its underscores, occurs in the
// control's upper-cased name.
bool NombraControl(const QString &controlName, const QString &codCamp);

QString SqlRegExis(qint64 codFluj);
QString SqlTareaActual(qint64 casCont);
QString SqlInicioFlujo(qint64 codFluj);
QString SqlPermisos(qint64 codFluj, qint64 codProc);
QString SqlModosCampo(qint64 codFluj, qint64 codProc);
QString SqlValoresFijosCaso(qint64 casCont);
QString SqlValoresFijosProceso(qint64 codFluj, qint64 codProc);
QString SqlCasoDependiente(qint64 caso);
QString SqlValoresRegistro(qint64 codFluj);

}  // namespace WfLinkage
