#include "notes/NotesSql.h"

#include "data/DB.h"

namespace NotesSql {

QString ListaNotas(bool porRegistro)
{
    if (porRegistro)
        return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA  AND     USU_NOTA LIKE :P_USU_NOTA ")
               + QStringLiteral(" AND    CAM_NOTA LIKE :P_CAM_NOTA ")
               + QStringLiteral(" AND    CON_CAMP LIKE :P_CON_CAMP) ")
               + QStringLiteral(" OR     (TIP_ALER LIKE 'G' ")
               + QStringLiteral(" AND     FOR_NOTA LIKE :P_FOR_NOTA ")
               + QStringLiteral(" AND     CAM_NOTA LIKE :P_CAM_NOTA ")
               + QStringLiteral(" AND     CON_CAMP LIKE :P_CON_CAMP) ");
    return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA  AND     USU_NOTA LIKE :P_USU_NOTA ")
           + QStringLiteral(" AND    CAM_NOTA IS NULL) ")
           + QStringLiteral(" OR     (TIP_ALER LIKE 'G' ")
           + QStringLiteral(" AND     FOR_NOTA LIKE :P_FOR_NOTA AND ")
           + QStringLiteral("         CAM_NOTA IS NULL) ");
}

QString ContarNotas(bool porRegistro)
{
    if (porRegistro)
        return QStringLiteral(" SELECT COUNT(*) AS EXISTE FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA AND  USU_NOTA LIKE :P_USU_NOTA ")
               + QStringLiteral(" AND    CAM_NOTA LIKE :P_CAM_NOTA  ")
               + QStringLiteral(" AND    CON_CAMP LIKE :P_CON_CAMP) ")
               + QStringLiteral(" OR     (TIP_ALER LIKE 'G'       ")
               + QStringLiteral(" AND     FOR_NOTA LIKE :P_FOR_NOTA ")
               + QStringLiteral(" AND     CAM_NOTA LIKE :P_CAM_NOTA ")
               + QStringLiteral(" AND     CON_CAMP LIKE :P_CON_CAMP) ");
    return QStringLiteral(" SELECT COUNT(*) AS EXISTE FROM GN_NOTAS  WHERE  (FOR_NOTA LIKE :P_FOR_NOTA AND  USU_NOTA LIKE :P_USU_NOTA ")
           + QStringLiteral(" AND CAM_NOTA IS NULL) ")
           + QStringLiteral(" OR (TIP_ALER LIKE 'G' ")
           + QStringLiteral(" AND FOR_NOTA LIKE :P_FOR_NOTA AND CAM_NOTA IS NULL) ");
}

QString NotaUnica()
{
    return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE  FOR_NOTA like :P_FOR_NOTA AND  USU_NOTA like :P_USU_NOTA AND  "
                          "RMT_NOTA = :P_RMT_NOTA ");
}

QString NotaPorClave()
{
    return QStringLiteral(" SELECT * FROM GN_NOTAS  WHERE FOR_NOTA = :FOR_NOTA  AND RMT_NOTA = :RMT_NOTA");
}

QString SiguienteNumero()
{
    return QStringLiteral(" select max(RMT_NOTA) AS RMT_NOTA from GN_NOTAS  where (FOR_NOTA = :P_FOR_NOTA or FOR_NOTA "
                          "like :P_FOR_NOTA) ");
}

QString Archivos()
{
    return QStringLiteral(" SELECT * FROM GN_NFILE  WHERE FOR_NOTA = :P_FOR_NOTA   AND RMT_NOTA = :P_RMT_NOTA ");
}

QString Contactos()
{
    return QStringLiteral(" SELECT  * FROM GN_CONOT  WHERE  FOR_NOTA  = :FOR_NOTA  AND      RMT_NOTA = :RMT_NOTA ");
}

QString EmpleadoConContrato()
{
    return QStringLiteral(" select   a.cod_empr,a.cod_empl,a.nom_empl,a.ape_empl,ind_acti  from      bi_emple a , "
                          "nm_contr b  where   a.cod_empr =  b.cod_empr  and       a.cod_empl =  b.cod_empl  and    "
                          "   a.cod_empl = :P_COD_EMPL ");
}

QString Usuarios()
{
    return QStringLiteral("select cod_usua,nom_usua from gn_usuar");
}

QString Remitente()
{
    return QStringLiteral(" SELECT NOM_USUA, USU_MBOX, PAS_MBOX  FROM GN_USUAR  WHERE (UPPER (COD_USUA) = UPPER "
                          "(:P_COD_USUA)) ");
}

QString Destinatario()
{
    return QStringLiteral(" select usu_mbox  from gn_usuar  where (cod_usua = :P_COD_USUA) ");
}

int SiguienteNumeroDespuesDe(const Variant &maximo)
{
    return maximo.isNull() ? 1 : maximo.toInt() + 1;
}

void AsignarAlcance(TParams &params, const TNotesScope &scope)
{
    params.ParamByName(QStringLiteral("P_FOR_NOTA")).SetAsString(scope.forma);
    params.ParamByName(QStringLiteral("P_USU_NOTA")).SetAsString(scope.usuario);
    if (scope.PorRegistro()) {
        params.ParamByName(QStringLiteral("P_CAM_NOTA")).SetAsString(scope.campo);
        params.ParamByName(QStringLiteral("P_CON_CAMP")).SetAsString(scope.valor);
    }
}

} // namespace NotesSql
