#include "server/workflow/WfServiceCore.h"

#include "platform/PrivateFiles.h"
#include "server/ServerSql.h"
#include "server/SqlDialect.h"
#include "server/workflow/WfDocuments.h"
#include "server/workflow/WfPdf.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// The service's validation functions: the fields each one takes and its check
// of their "type|value" renderings.
struct TFuncion {
    int codigo;
    const char *parametros;
    bool (*valida)(const QStringList &);
};

QString ValorDe(const QString &rendering)
{
    const int bar = rendering.indexOf(QLatin1Char('|'));
    return bar < 0 ? rendering : rendering.mid(bar + 1);
}

const TFuncion kFunciones[] = {
    // 1: the union's resolution of creation is given.
    {1, "RES_CREA", [](const QStringList &p) { return !p.isEmpty() && !ValorDe(p[0]).trimmed().isEmpty(); }},
    // 2: the constitution date is given and not in the future.
    {2, "FEC_CONS",
     [](const QStringList &p) {
         const QDate d = p.isEmpty() ? QDate() : QDate::fromString(ValorDe(p[0]), QStringLiteral("ddMMyyyy"));
         return d.isValid() && d <= QDate::currentDate();
     }},
    // 3: the operating authorisation is given.
    {3, "AUT_FUNC", [](const QStringList &p) { return !p.isEmpty() && !ValorDe(p[0]).trimmed().isEmpty(); }},
};

const TFuncion *Funcion(int codigo)
{
    for (const TFuncion &f : kFunciones)
        if (f.codigo == codigo)
            return &f;
    return nullptr;
}

QString Numero(double v)
{
    return v == double(qint64(v)) ? QString::number(qint64(v)) : QString::number(v, 'f', 2);
}

}  // namespace

TWfServiceCore::TWfServiceCore(QSqlDatabase db, QString documents, QString user, int company)
    : m_db(std::move(db)), m_documents(std::move(documents)), m_user(std::move(user)), m_company(company)
{
}

TWfServiceCore::TTarea TWfServiceCore::Tarea(int casCont)
{
    QSqlQuery q = ServerSql::run(m_db, QStringLiteral("SELECT COD_FLUJ, COD_PROC, COD_EMPR, OBS_ERVA FROM WF_NTARE "
                                                      "WHERE CAS_CONT = :PIN_CASO"),
                                 {{QStringLiteral("PIN_CASO"), casCont}});
    if (!q.next())
        throw EWfRefused(QStringLiteral("El caso %1 no existe.").arg(casCont));
    TTarea t{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString()};
    if (t.empresa != m_company)
        throw EWfRefused(QStringLiteral("El caso %1 no es de la empresa %2.").arg(casCont).arg(m_company));
    return t;
}

QString TWfServiceCore::getSiguientesProcesosTarea(int codEmpr, double, int casCont, int codFluj, int codProc)
{
    if (codEmpr != m_company)
        throw EWfRefused(QStringLiteral("La sesión no trabaja en la empresa %1.").arg(codEmpr));
    QSqlQuery q;
    int origen = codProc;
    if (casCont == 0 && codProc == 0) {
        q = ServerSql::run(m_db, QStringLiteral("SELECT COD_PROD, COD_PROO, COD_ESTA, NOM_TRAN FROM WF_NTRAN WHERE "
                                                "COD_FLUJ = :PIN_FLUJ AND TIP_TRAN = 'I' ORDER BY COD_PROD"),
                           {{QStringLiteral("PIN_FLUJ"), codFluj}});
    } else {
        if (casCont != 0) {
            const TTarea t = Tarea(casCont);
            codFluj = t.flujo;
            if (origen == 0)
                origen = t.proceso;
        }
        q = ServerSql::run(m_db, QStringLiteral("SELECT COD_PROD, COD_PROO, COD_ESTA, NOM_TRAN FROM WF_NTRAN WHERE "
                                                "COD_FLUJ = :PIN_FLUJ AND COD_PROO = :PIN_PROC AND TIP_TRAN <> 'I' "
                                                "ORDER BY COD_PROD"),
                           {{QStringLiteral("PIN_FLUJ"), codFluj}, {QStringLiteral("PIN_PROC"), origen}});
    }
    QStringList entries;
    while (q.next()) {
        QString caption = q.value(3).toString();
        caption.remove(QLatin1Char(',')).remove(QLatin1Char('|'));
        entries << QStringLiteral("%1|%2|%3|%4").arg(q.value(0).toInt()).arg(q.value(1).toInt())
                       .arg(q.value(2).toInt()).arg(caption);
    }
    // A case whose process leads nowhere can be closed.
    if (entries.isEmpty() && casCont != 0)
        entries << QStringLiteral("A|%1|0|Cerrar el caso").arg(origen);
    return entries.join(QLatin1Char(','));
}

bool TWfServiceCore::newTarea(int casCont, double codEmplTransicion, int codFluj, int codProd, int codEsta,
                              const QString &observaciones, int codEmpr, double codEmpl, const QString &nroCont)
{
    if (codEmpr != m_company)
        throw EWfRefused(QStringLiteral("La sesión no trabaja en la empresa %1.").arg(codEmpr));
    QSqlQuery inicio = ServerSql::run(m_db, QStringLiteral("SELECT COUNT(*) FROM WF_NTRAN WHERE COD_FLUJ = :PIN_FLUJ "
                                                           "AND COD_PROD = :PIN_PROC AND TIP_TRAN = 'I'"),
                                      {{QStringLiteral("PIN_FLUJ"), codFluj}, {QStringLiteral("PIN_PROC"), codProd}});
    if (!inicio.next() || inicio.value(0).toInt() == 0)
        throw EWfRefused(QStringLiteral("El proceso %1 no es un inicio del flujo %2.").arg(codProd).arg(codFluj));
    QSqlQuery existe = ServerSql::run(m_db, QStringLiteral("SELECT COUNT(*) FROM WF_NTARE WHERE CAS_CONT = :PIN_CASO"),
                                      {{QStringLiteral("PIN_CASO"), casCont}});
    if (existe.next() && existe.value(0).toInt() > 0)
        throw EWfRefused(QStringLiteral("El caso %1 ya existe.").arg(casCont));
    const QVariant ahora = SqlDialect::toDb(ServerSql::serverTime(m_db), ColType::DateTime, SqlDialect::engineOf(m_db));
    ServerSql::run(m_db,
                   QStringLiteral("INSERT INTO WF_NTARE (ACT_USUA, ACT_HORA, ACT_ESTA, CAS_CONT, COD_FLUJ, COD_PROC, "
                                  "COD_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, EMP_USUA, FEC_TARE, OBS_ERVA) VALUES "
                                  "(:PST_USUA, :PDT_HORA, 'A', :PIN_CASO, :PIN_FLUJ, :PIN_PROC, :PIN_ESTA, :PSM_EMPR, "
                                  ":PFL_EMPL, :PST_CONT, :PFL_USUA, :PDT_FECH, :PST_OBSE)"),
                   {{QStringLiteral("PST_USUA"), m_user},
                    {QStringLiteral("PDT_HORA"), ahora},
                    {QStringLiteral("PIN_CASO"), casCont},
                    {QStringLiteral("PIN_FLUJ"), codFluj},
                    {QStringLiteral("PIN_PROC"), codProd},
                    {QStringLiteral("PIN_ESTA"), codEsta},
                    {QStringLiteral("PSM_EMPR"), codEmpr},
                    {QStringLiteral("PFL_EMPL"), codEmpl},
                    {QStringLiteral("PST_CONT"), nroCont.isEmpty() ? QVariant() : QVariant(nroCont.left(12))},
                    {QStringLiteral("PFL_USUA"), codEmplTransicion},
                    {QStringLiteral("PDT_FECH"), ahora},
                    {QStringLiteral("PST_OBSE"), observaciones}});
    return true;
}

bool TWfServiceCore::setTransicion(int casCont, double codEmplTransicion, int codProd, int codEsta,
                                   const QString &observaciones)
{
    const TTarea t = Tarea(casCont);
    if (codProd != 0) {
        QSqlQuery paso = ServerSql::run(m_db, QStringLiteral("SELECT COUNT(*) FROM WF_NTRAN WHERE COD_FLUJ = :PIN_FLUJ "
                                                             "AND COD_PROO = :PIN_ORIG AND COD_PROD = :PIN_DEST"),
                                        {{QStringLiteral("PIN_FLUJ"), t.flujo},
                                         {QStringLiteral("PIN_ORIG"), t.proceso},
                                         {QStringLiteral("PIN_DEST"), codProd}});
        if (!paso.next() || paso.value(0).toInt() == 0)
            throw EWfRefused(QStringLiteral("El flujo %1 no pasa del proceso %2 al %3.")
                                 .arg(t.flujo).arg(t.proceso).arg(codProd));
    }
    const QVariant ahora = SqlDialect::toDb(ServerSql::serverTime(m_db), ColType::DateTime, SqlDialect::engineOf(m_db));
    ServerSql::run(m_db,
                   QStringLiteral("UPDATE WF_NTARE SET ACT_USUA = :PST_USUA, ACT_HORA = :PDT_HORA, ACT_ESTA = 'M', "
                                  "COD_PROC = :PIN_PROC, COD_ESTA = :PIN_ESTA, EMP_USUA = :PFL_USUA, FEC_TARE = :PDT_FECH, "
                                  "OBS_ERVA = :PST_OBSE WHERE CAS_CONT = :PIN_CASO"),
                   {{QStringLiteral("PST_USUA"), m_user},
                    {QStringLiteral("PDT_HORA"), ahora},
                    {QStringLiteral("PIN_PROC"), codProd != 0 ? codProd : t.proceso},
                    {QStringLiteral("PIN_ESTA"), codEsta},
                    {QStringLiteral("PFL_USUA"), codEmplTransicion},
                    {QStringLiteral("PDT_FECH"), ahora},
                    {QStringLiteral("PST_OBSE"), observaciones},
                    {QStringLiteral("PIN_CASO"), casCont}});
    return true;
}

QString TWfServiceCore::getValidacionesQuenda(int codFluj, int codProc, const QString &evento)
{
    // The process's validations are checked before its step is taken.
    if (evento != QLatin1String("B"))
        return {};
    QSqlQuery q = ServerSql::run(m_db, QStringLiteral("SELECT COD_VALI FROM WF_NPPVA WHERE COD_FLUJ = :PIN_FLUJ AND "
                                                      "COD_PROC = :PIN_PROC ORDER BY COD_VALI"),
                                 {{QStringLiteral("PIN_FLUJ"), codFluj}, {QStringLiteral("PIN_PROC"), codProc}});
    QStringList out;
    while (q.next())
        if (const TFuncion *f = Funcion(q.value(0).toInt()))
            out << QStringLiteral("%1;%2").arg(f->codigo).arg(QString::fromLatin1(f->parametros));
    return out.join(QLatin1Char('|'));
}

bool TWfServiceCore::validarFuncionString(double, int codigoFuncion, const QStringList &parametros)
{
    const TFuncion *f = Funcion(codigoFuncion);
    if (!f)
        throw EWfRefused(QStringLiteral("La función de validación %1 no existe.").arg(codigoFuncion));
    return f->valida(parametros);
}

bool TWfServiceCore::genDocumento(int codFluj, int codProc)
{
    QSqlQuery q = ServerSql::run(m_db, QStringLiteral("SELECT COD_TDOC FROM WF_NPROC WHERE COD_FLUJ = :PIN_FLUJ AND "
                                                      "COD_PROC = :PIN_PROC"),
                                 {{QStringLiteral("PIN_FLUJ"), codFluj}, {QStringLiteral("PIN_PROC"), codProc}});
    return q.next() && !q.value(0).isNull();
}

QString TWfServiceCore::DocumentoCaso(int casCont) const
{
    return QDir(WfDocuments::CompanyFolder(m_documents, m_company)).filePath(QStringLiteral("Caso_%1.pdf").arg(casCont));
}

QString TWfServiceCore::DocumentoActo(double codEmplSolicitante) const
{
    return QDir(WfDocuments::CompanyFolder(m_documents, m_company))
        .filePath(QStringLiteral("Acto_N_%1.pdf").arg(Numero(codEmplSolicitante)));
}

bool TWfServiceCore::existsDocumento(int casCont)
{
    Tarea(casCont);
    return QFile::exists(DocumentoCaso(casCont));
}

void TWfServiceCore::Escribir(const QString &file, const QString &title, const QStringList &lines)
{
    // Owner-only folders: the documents carry the cases' data.
    CreatePrivateFolder(QFileInfo(file).absolutePath());
    if (!WfPdf::Write(file, title, lines))
        throw Exception(QStringLiteral("No se pudo escribir el documento %1.").arg(file));
}

void TWfServiceCore::newDocumento(int casCont, double codEmplLogin)
{
    const TTarea t = Tarea(casCont);
    Escribir(DocumentoCaso(casCont), QStringLiteral("Caso %1").arg(casCont),
             {QStringLiteral("Flujo: %1").arg(t.flujo), QStringLiteral("Proceso: %1").arg(t.proceso),
              QStringLiteral("Empleado: %1").arg(Numero(codEmplLogin)),
              QStringLiteral("Observaciones: %1").arg(t.observaciones)});
}

void TWfServiceCore::generarDocumento(int casCont, int codEmpr, double codEmplLogin, double codEmplSolicitante)
{
    if (codEmpr != m_company)
        throw EWfRefused(QStringLiteral("La sesión no trabaja en la empresa %1.").arg(codEmpr));
    const TTarea t = Tarea(casCont);
    Escribir(DocumentoActo(codEmplSolicitante), QStringLiteral("Acto del caso %1").arg(casCont),
             {QStringLiteral("Flujo: %1, proceso: %2").arg(t.flujo).arg(t.proceso),
              QStringLiteral("Solicitante: %1").arg(Numero(codEmplSolicitante)),
              QStringLiteral("Generado por: %1").arg(Numero(codEmplLogin)),
              QStringLiteral("Observaciones: %1").arg(t.observaciones)});
}
