/*
 * Takes apart a launch condition such as "AND|CAS_CONT=12|AND|COD_FLUJ=7|AND|COD_EMPL=3" and
 * builds new conditions and SQL text from the pieces. The functions run no query and keep no state
 * that changes between calls. Apart from the search for COD_FLUJ=, the condition readers count
 * bars and equals signs instead of looking up field names, so parts in another order give other
 * values without an error. The Sql functions insert integers only and need no quoting, while
 * registration values go through Citar.
 */
#include "framework/WorkflowRules.h"

#include <QRegularExpression>

namespace WfLinkage {

bool EsNumerico(const QString &text)
{
    // Trimming serves only this blank test; the loop sees the text as given, so " 12" is rejected,
    // and so is "-5".
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

namespace {

// The number after the "=" of a marker, when it is a number.
std::optional<qint64> NumeroDeMarca(const QString &part)
{
    const int eq = part.indexOf(QLatin1Char('='));
    if (eq < 0)
        return std::nullopt;
    const QString text = part.mid(eq + 1);
    if (!EsNumerico(text))
        return std::nullopt;
    // Digits alone can still exceed qint64: 9223372036854775808 passes EsNumerico but fails here,
    // and the marker then counts as absent.
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Counts from 1, and gives -1 when the text holds fewer than n occurrences.
int NthIndex(const QString &text, QChar c, int n)
{
    int at = -1;
    for (int i = 0; i < n; ++i) {
        at = text.indexOf(c, at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}

QString Citar(const QString &text)
{
    QString t = text;
    // A quote inside the value is doubled so that it does not end the SQL literal: O'Neil becomes
    // 'O''Neil'.
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

}  // namespace

TMarcas LeerMarcas(const QString &condicion)
{
    TMarcas m;
    m.Completa = condicion;
    // The split keeps empty parts, so an index depends only on the number of bars before it: in
    // AND|CAS_CONT=12|AND|COD_FLUJ=7, index 3 is COD_FLUJ=7.
    const QStringList parts = condicion.split(QLatin1Char('|'));
    if (parts.size() >= 4)
        m.CodFluj = NumeroDeMarca(parts[3]);
    if (parts.size() == 6)
        m.CodEmpl = NumeroDeMarca(parts[5]);
    const int at = condicion.indexOf(QLatin1String("COD_FLUJ="));
    // The 5 is the length of "|AND|". With COD_FLUJ= at 20 in AND|CAS_CONT=12|AND|COD_FLUJ=7, the
    // first 15 characters remain, AND|CAS_CONT=12. The max matters because left() with a negative
    // length returns the whole text.
    m.Cortada = at < 0 ? condicion : condicion.left(std::max(0, at - 5));
    return m;
}

QString Aplicable(const QString &condicion)
{
    QString t = condicion.trimmed();
    t.replace(QLatin1Char('|'), QLatin1Char(' '));
    return t;
}

QString CasoDeCondicion(const QString &completa)
{
    const int eq = completa.indexOf(QLatin1Char('='));
    const int bar = NthIndex(completa, QLatin1Char('|'), 2);
    if (eq < 0)
        return {};
    // For AND|CAS_CONT=12|AND|COD_FLUJ=7 the "=" is at 12 and the second bar at 15, so two
    // characters are taken, "12". Without a second bar the value runs to the end.
    return bar < 0 ? completa.mid(eq + 1) : completa.mid(eq + 1, bar - eq - 1);
}

QString CondicionDependiente(const QString &completa, qint64 casoDependiente)
{
    // The tail keeps its leading bar, so case 45 turns AND|CAS_CONT=12|AND|COD_FLUJ=7 into
    // AND|CAS_CONT=45|AND|COD_FLUJ=7.
    const int bar = NthIndex(completa, QLatin1Char('|'), 2);
    return QStringLiteral("AND|CAS_CONT=") + QString::number(casoDependiente)
           + (bar < 0 ? QString() : completa.mid(bar));
}

QString CondicionRegistro(const QString &c, const std::vector<TValorRegistro> &valores)
{
    // The false condition makes the query match no record, where an empty text would leave it
    // unrestricted.
    if (valores.empty())
        return QStringLiteral(" AND 1=0");
    const int third = NthIndex(c, QLatin1Char('='), 3);
    QString out = QStringLiteral(" AND COD_EMPL = ") + (third < 0 ? QString() : c.mid(third + 1));
    for (const TValorRegistro &v : valores) {
        // Skipped types still count as values above: a list without any "E" gives the employee
        // condition alone.
        if (v.Tipo != QLatin1String("E"))
            continue;
        // A comma is always a separator here. "A,B" gives IN ('A','B'), with each item quoted
        // separately and its blanks kept.
        if (v.Valor.contains(QLatin1Char(','))) {
            QStringList quoted;
            for (const QString &item : v.Valor.split(QLatin1Char(',')))
                quoted << Citar(item);
            out += QStringLiteral(" AND ") + v.Campo + QStringLiteral(" IN (") + quoted.join(QLatin1Char(','))
                   + QLatin1Char(')');
        } else {
            out += QStringLiteral(" AND ") + v.Campo + QStringLiteral(" = ") + Citar(v.Valor);
        }
    }
    return out;
}

std::vector<std::pair<QString, QString>> Pares(const QString &condicion)
{
    static const QRegularExpression andWord(QStringLiteral("AND"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression upperWord(QStringLiteral("UPPER"), QRegularExpression::CaseInsensitiveOption);
    std::vector<std::pair<QString, QString>> out;
    const QRegularExpressionMatch first = andWord.match(condicion);
    if (!first.hasMatch())
        return out;
    // Everything up to and including the first AND is dropped. Bars are not removed later, so they
    // should already be blanks, as Aplicable leaves them.
    const QStringList pairs = condicion.mid(first.capturedEnd()).split(andWord);
    for (QString pair : pairs) {
        pair.remove(QLatin1Char(' '));
        const int eq = pair.indexOf(QLatin1Char('='));
        QString field = eq < 0 ? pair : pair.left(eq);
        QString value = eq < 0 ? QString() : pair.mid(eq + 1);
        // Strips the wrapping of a case-insensitive comparison: UPPER(NOM_SIND) = UPPER('abc')
        // yields the pair NOM_SIND and abc.
        field.remove(upperWord).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        value.remove(upperWord).remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('\''));
        out.emplace_back(field, value);
    }
    return out;
}

bool NombraControl(const QString &controlName, const QString &codCamp)
{
    const QString name = controlName.toUpper();
    const QString campo = codCamp.trimmed().toUpper();
    // Every text contains the empty text, so a blank field would otherwise match every control.
    if (campo.isEmpty())
        return false;
    QString sinGuiones = campo;
    sinGuiones.remove(QLatin1Char('_'));
    // COD_EMPL matches a control named EdtCodEmpl through CODEMPL. The emptiness test covers a
    // field made only of underscores.
    return name.contains(campo) || (!sinGuiones.isEmpty() && name.contains(sinGuiones));
}

QString SqlRegExis(qint64 codFluj)
{
    return QStringLiteral("SELECT REG_EXIS FROM WF_NFLUJ WHERE COD_FLUJ = %1").arg(codFluj);
}

QString SqlTareaActual(qint64 casCont)
{
    return QStringLiteral(" SELECT A.COD_FLUJ, A.COD_PROC, B.NOM_FLUJ, C.NOM_PROC, A.OBS_ERVA  FROM WF_NTARE A, "
                          "WF_NFLUJ B, WF_NPROC C  WHERE A.COD_FLUJ = B.COD_FLUJ    AND A.COD_FLUJ = C.COD_FLUJ    "
                          "AND A.COD_PROC = C.COD_PROC    AND A.CAS_CONT = %1")
        .arg(casCont);
}

QString SqlInicioFlujo(qint64 codFluj)
{
    // The column order differs from SqlTareaActual: here the flow's name comes before the process
    // code, so the two results cannot be read by the same positions.
    return QStringLiteral(" SELECT A.COD_FLUJ, A.NOM_FLUJ, B.COD_PROO, C.NOM_PROC  FROM WF_NFLUJ A, WF_NTRAN B, "
                          "WF_NPROC C  WHERE A.COD_FLUJ = B.COD_FLUJ    AND B.COD_FLUJ = C.COD_FLUJ    AND B.COD_PROO "
                          "= C.COD_PROC    AND A.COD_FLUJ = %1   AND B.TIP_TRAN = 'I'")
        .arg(codFluj);
}

QString SqlPermisos(qint64 codFluj, qint64 codProc)
{
    // Each arg() fills the lowest-numbered marker left, so the flow must be passed before the
    // process.
    return QStringLiteral("SELECT COD_TDOC, VER_FILE, LEC_FILE, CAR_FILE, ELI_FILE FROM WF_NPROC WHERE COD_FLUJ = %1  "
                          "AND COD_PROC = %2")
        .arg(codFluj)
        .arg(codProc);
}

QString SqlModosCampo(qint64 codFluj, qint64 codProc)
{
    return QStringLiteral("SELECT COD_CAMP, MOD_DATO FROM WF_NPCAM WHERE COD_FLUJ = %1 AND COD_PROC = %2")
        .arg(codFluj)
        .arg(codProc);
}

QString SqlValoresFijosCaso(qint64 casCont)
{
    // Gives the same three columns as SqlValoresFijosProceso, but finds the flow and process
    // through the case's WF_NTARE row.
    return QStringLiteral(" SELECT B.COD_CAMP, B.CAL_VRMT, B.CAM_VRMT  FROM WF_NTARE A, WF_NPCAM B  WHERE A.COD_FLUJ = "
                          "B.COD_FLUJ    AND A.COD_PROC = B.COD_PROC    AND A.CAS_CONT = %1")
        .arg(casCont);
}

QString SqlValoresFijosProceso(qint64 codFluj, qint64 codProc)
{
    return QStringLiteral(" SELECT B.COD_CAMP, B.CAL_VRMT, B.CAM_VRMT  FROM WF_NPCAM B  WHERE B.COD_FLUJ = %1   AND "
                          "B.COD_PROC = %2")
        .arg(codFluj)
        .arg(codProc);
}

QString SqlCasoDependiente(qint64 caso)
{
    return QStringLiteral("SELECT CAS_CONT FROM WF_NTARX WHERE CAS_DEPE = %1").arg(caso);
}

QString SqlValoresRegistro(qint64 codFluj)
{
    // The columns come in the order of the TValorRegistro fields.
    return QStringLiteral("SELECT B.COD_CAMP, B.TIP_VALO, B.VAL_VALO FROM WF_NTRAN A, WF_NTREG B WHERE A.COD_FLUJ = "
                          "B.COD_FLUJ AND A.COD_PROO = B.COD_PROO   AND A.COD_PROD = B.COD_PROD AND A.COD_FLUJ = %1  "
                          "AND A.TIP_TRAN = 'I'")
        .arg(codFluj);
}

}  // namespace WfLinkage
