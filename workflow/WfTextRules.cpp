#include "workflow/WfTextRules.h"

#include "platform/Exceptions.h"

namespace WfText {

bool EsNumerico(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

TDestinos LeerDestinos(const QString &answer)
{
    TDestinos d;
    for (const QString &entry : answer.split(QLatin1Char(','))) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        if (parts.size() != 4)
            continue;
        d.Captions << parts[3];
        d.ProcEsta << parts[0] + QLatin1Char('_') + parts[2];
    }
    return d;
}

std::pair<QString, QString> PartirProcEsta(const QString &procEsta)
{
    const int at = procEsta.indexOf(QLatin1Char('_'));
    if (at < 0)
        return {procEsta, QString()};
    return {procEsta.left(at), procEsta.mid(at + 1)};
}

std::vector<TValidacion> LeerValidaciones(const QString &answer)
{
    std::vector<TValidacion> out;
    if (answer.trimmed().isEmpty())
        return out;
    for (const QString &item : answer.split(QLatin1Char('|'))) {
        const int at = item.indexOf(QLatin1Char(';'));
        TValidacion v;
        v.Codigo = at < 0 ? item : item.left(at);
        if (at >= 0) {
            const QString list = item.mid(at + 1);
            if (!list.isEmpty())
                v.Parametros = list.split(QLatin1Char(','));
        }
        out.push_back(v);
    }
    return out;
}

QString Citar(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

namespace {

QString Literal(const std::optional<TCampo> &c, QChar sep)
{
    if (!c)
        return {};
    switch (c->Clase) {
    case TClaseCampo::Fecha:
        if (c->Nulo)
            return {};
        return QLatin1Char('[') + c->Fecha.toString(QStringLiteral("dd")) + sep + c->Fecha.toString(QStringLiteral("MM"))
               + sep + c->Fecha.toString(QStringLiteral("yyyy")) + QLatin1Char(']');
    case TClaseCampo::Flotante: {
        QString t = c->Texto;
        return t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    case TClaseCampo::Texto:
        return Citar(c->Texto);
    case TClaseCampo::Entero:
    case TClaseCampo::Otro:
        return c->Texto;
    }
    return c->Texto;
}

QChar Letra(TClaseCampo clase)
{
    switch (clase) {
    case TClaseCampo::Fecha: return QLatin1Char('D');
    case TClaseCampo::Flotante: return QLatin1Char('F');
    case TClaseCampo::Entero: return QLatin1Char('I');
    default: return QLatin1Char('S');
    }
}

}  // namespace

QString RenderParametro(const QString &name, const TBuscarCampo &campo, QChar separadorFecha)
{
    if (const std::optional<TCampo> c = campo(name)) {
        QString out = QString(Letra(c->Clase)) + QLatin1Char('|');
        if (!c->Nulo)
            out += c->Clase == TClaseCampo::Fecha ? c->Fecha.toString(QStringLiteral("ddMMyyyy")) : c->Texto;
        return out;
    }
    if (!name.contains(QLatin1Char(':')))
        return name;
    // Substituted values may hold further placeholders; a value that names
    // itself would grow for ever, so the substitutions are bounded.
    QString text = name;
    constexpr int kMaxPasos = 1000;
    for (int paso = 0; text.contains(QLatin1Char(':')); ++paso) {
        if (paso >= kMaxPasos || text.size() > 100000)
            throw EConvertError(QStringLiteral("Validaciones de WorkFlow: la expresión [%1] no se puede completar; "
                                               "revise los campos que nombra.")
                                    .arg(name));
        const int from = text.indexOf(QLatin1Char(':')) + 1;
        int to = text.indexOf(QLatin1Char(' '), from);
        if (to < 0)
            to = int(text.size());
        const QString field = text.mid(from, to - from);
        text.replace(QLatin1Char(':') + field, Literal(campo(field), separadorFecha));
    }
    return text;
}

QString DatosAdjuntos(const std::vector<TAdjunto> &rows)
{
    QStringList entries;
    for (const TAdjunto &a : rows)
        entries << a.Nombre + QStringLiteral(";;") + a.Archivo + QStringLiteral(";;") + a.Numero;
    return entries.join(QStringLiteral("||"));
}

std::vector<TAdjunto> LeerAdjuntos(const QString &data)
{
    std::vector<TAdjunto> out;
    if (data.isEmpty())
        return out;
    for (const QString &entry : data.split(QStringLiteral("||"))) {
        const QStringList p = entry.split(QStringLiteral(";;"));
        out.push_back({p.value(0), p.value(1), p.value(2)});
    }
    return out;
}

TDocumento DocumentoActo(const QString &carpeta, const QString &numero)
{
    TDocumento d;
    d.Nombre = QStringLiteral("Acto_N_") + numero + QStringLiteral(".pdf");
    const QString folder = carpeta.trimmed();
    const QString scheme = folder.section(QLatin1Char(':'), 0, 0).toLower();
    d.DelServicio = folder.contains(QStringLiteral("://"))
                    && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    if (!d.DelServicio) {
        d.Direccion = carpeta + d.Nombre;
        return d;
    }
    d.Direccion = folder.endsWith(QLatin1Char('/')) ? folder + d.Nombre : folder + QLatin1Char('/') + d.Nombre;
    return d;
}

QString SqlEndpoint(int company)
{
    return QStringLiteral("SELECT WES_URLU FROM GN_WEBSE WHERE COD_EMPR = %1 AND TIP_SERV = 'W'").arg(company);
}

QString SqlEmpleadoUsuario(const QString &userCode)
{
    return QStringLiteral(" SELECT COD_EMPL FROM GN_USUAR  WHERE COD_USUA = ") + Citar(userCode);
}

QString SqlMensajeValidacion(qint64 codFluj, qint64 codProc, qint32 codVali)
{
    return QStringLiteral("SELECT * FROM WF_NPPVA WHERE COD_FLUJ = %1 AND COD_PROC = %2 AND COD_VALI = %3")
        .arg(codFluj)
        .arg(codProc)
        .arg(codVali);
}

QString SqlSolicitante(qint64 casCont)
{
    return QStringLiteral("SELECT COD_EMPL FROM WF_NTARE WHERE CAS_CONT = %1").arg(casCont);
}

QString SqlUbicacionDocumentos()
{
    return QStringLiteral(" SELECT WUE_URLU FROM GN_WEBSE  WHERE TIP_SERV = 'A' ");
}

QString SqlAdjuntos(int company, qint64 casCont)
{
    return QStringLiteral("SELECT COD_EMPR, COD_EMPL, COD_PROG, RMT_ARCH, NOM_PRAR, NOM_ARCH FROM GN_ARCHI WHERE "
                          "COD_EMPR = %1  AND RMT_REGI = %2  AND COD_MODU = 'WF'")
        .arg(company)
        .arg(casCont);
}

QString SqlBorrarEncadenado(qint64 newCase)
{
    return QStringLiteral("DELETE FROM WF_NTARX WHERE CAS_DEPE = %1").arg(newCase);
}

QString SqlEncadenar(const QString &userCode, qint64 recordCase, qint64 newCase)
{
    return QStringLiteral("INSERT INTO WF_NTARX (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, CAS_DEPE) VALUES (")
           + Citar(userCode) + QStringLiteral(",:ACTHORA,'A',%1,%2)").arg(recordCase).arg(newCase);
}

}  // namespace WfText
