/*
 * Describes the server's database as C++ data and turns that description into SQL for SQLite and
 * PostgreSQL. Three lists, each built once on first use, hold the tables, the owner-to-detail
 * links and the references between tables; the lookups hand out pointers into them. createSchema
 * runs the generated statements in one transaction, and each column's type and each table's
 * foreign keys come from the same lists that the lookups read. The order of the lists matters:
 * tables are created in list order and dropped in reverse, so a table must stand after those it
 * references. On SQLite, references hold only on connections that enforceReferences has prepared.
 */
#include "server/Schema.h"
#include "server/StatementError.h"

#include "platform/Exceptions.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QRegularExpression>

namespace Schema {
namespace {

// Names for the last field of Column, so that the lists below read as "required" or "optional"
// instead of true and false. A builder called with neither gives a column that may be null.
constexpr bool Req = true;
constexpr bool Opt = false;

// The size is both the VARCHAR length and, on SQLite, the limit in the column's CHECK. The other
// builders pass 0, because columnSql reads the size for Text alone.
Column txt(const char *name, int size, bool required = Opt) { return {QString::fromLatin1(name), ColType::Text, size, required}; }
Column memo(const char *name, bool required = Opt) { return {QString::fromLatin1(name), ColType::Memo, 0, required}; }
Column sml(const char *name, bool required = Opt) { return {QString::fromLatin1(name), ColType::SmallInt, 0, required}; }
Column num(const char *name, bool required = Opt) { return {QString::fromLatin1(name), ColType::Integer, 0, required}; }
Column flt(const char *name, bool required = Opt) { return {QString::fromLatin1(name), ColType::Float, 0, required}; }
Column dtm(const char *name, bool required = Opt) { return {QString::fromLatin1(name), ColType::DateTime, 0, required}; }
Column blob(const char *name) { return {QString::fromLatin1(name), ColType::Blob, 0, false}; }
// Marked required although columnSql writes no NOT NULL for it: the database numbers the row
// itself when an insert leaves the column out.
Column identity(const char *name) { return {QString::fromLatin1(name), ColType::Identity, 0, true}; }

// The audit columns every union and personnel table begins with, then the company.
std::vector<Column> audited(std::initializer_list<Column> rest, bool withCompany = true)
{
    // With the company the caller's columns start at the fifth place. BP_SINDO, for example,
    // becomes ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_SIND, SIN_OBJE. All four leading columns
    // are NOT NULL, so an insert has to supply them.
    std::vector<Column> cols{txt("ACT_USUA", 8, Req), dtm("ACT_HORA", Req), txt("ACT_ESTA", 1, Req)};
    if (withCompany)
        cols.push_back(sml("COD_EMPR", Req));
    cols.insert(cols.end(), rest);
    return cols;
}

// Builds one table from its columns and the names of its primary key. The key names are not
// compared with the columns here; a misspelt one shows up when the database runs the CREATE TABLE.
Table tab(const char *name, std::vector<Column> cols, std::initializer_list<const char *> key)
{
    Table t;
    t.name = QString::fromLatin1(name);
    t.columns = std::move(cols);
    for (const char *k : key)
        t.key << QString::fromLatin1(k);
    return t;
}

// The order of the entries is the order of creation. PostgreSQL refuses a foreign key to a table
// that does not exist yet, so a new table goes after each parent that buildReferences gives it:
// BP_SINDA, for instance, after BP_SINDR, BI_EMPLE, NM_CONTR and GN_ANIVE. Names are written in
// upper case, which dropSchema and schemaExists rely on when they compare them with
// existingTables.
std::vector<Table> buildTables()
{
    std::vector<Table> t;

    // Companies and users.
    t.push_back(tab("GN_EMPRE",
                    {sml("COD_EMPR", Req), txt("INI_EMPR", 10, Req), txt("NOM_EMPR", 80, Req), blob("BMP_REPO"),
                     flt("NIT_EMPR", Req), sml("PAI_EMPR")},
                    {"COD_EMPR"}));
    t.push_back(tab("GN_USUAR",
                    {txt("COD_USUA", 8, Req), txt("NOM_USUA", 40, Req), txt("TIP_USUA", 1, Req),
                     txt("EST_USUA", 1, Req), sml("COD_EMPR"), flt("COD_EMPL"), txt("USU_MBOX", 100),
                     txt("PAS_MBOX", 100), txt("PAS_HASH", 255)},
                    {"COD_USUA"}));
    t.push_back(tab("GN_UEMPR", {txt("COD_USUA", 8, Req), sml("COD_EMPR", Req)}, {"COD_USUA", "COD_EMPR"}));
    // A user's nine rights on one program, in the order of the profile string.
    t.push_back(tab("GN_UPROG",
                    {txt("COD_USUA", 8, Req), txt("COD_PROG", 10, Req), txt("PER_MODI", 1, Req),
                     txt("PER_ADIC", 1, Req), txt("PER_BORR", 1, Req), txt("PER_CONS", 1, Req),
                     txt("PER_IMPR", 1, Req), txt("PER_ACRE", 1, Req), txt("PER_ACGE", 1, Req),
                     txt("PER_BORE", 1, Req), txt("PER_BOGE", 1, Req)},
                    {"COD_USUA", "COD_PROG"}));
    t.push_back(tab("GN_PROGR", {txt("COD_PROG", 10, Req), txt("NOM_PROG", 100, Req), txt("RTF_HELP", 250)},
                    {"COD_PROG"}));

    // Organisation trees.
    t.push_back(tab("GN_NIVEL",
                    audited({sml("COD_ARBO", Req), txt("IDE_ARBO", 2, Req), sml("NUM_NIVE", Req),
                             num("COD_NIVE", Req), txt("IDE_NIVE", 2, Req), txt("NOM_NIVE", 150, Req)}),
                    {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE", "IDE_NIVE"}));
    // Sections and associates refer to this table's key, with their RMT_NIVE standing for
    // RMT_ANIV. A change to the key therefore needs the same change in nodeKey and nodeOfRow in
    // buildReferences.
    t.push_back(tab("GN_ANIVE",
                    audited({sml("COD_ARBO", Req), txt("IDE_ARBO", 2, Req), num("RMT_ANIV", Req),
                             sml("NUM_NIVE", Req), num("COD_NIVE", Req), txt("IDE_NIVE", 2, Req),
                             num("RMT_PADR")}),
                    {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "RMT_ANIV"}));
    t.push_back(tab("GN_INFSC",
                    audited({sml("COD_ARBO", Req), txt("IDE_ARBO", 2, Req), sml("NUM_NIVE", Req),
                             num("COD_NIVE", Req)}),
                    {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "NUM_NIVE", "COD_NIVE"}));

    // Personnel and payroll.
    t.push_back(tab("BI_CARGO", audited({txt("COD_CARG", 10, Req), txt("NOM_CARG", 250, Req)}),
                    {"COD_EMPR", "COD_CARG"}));
    // COD_EMPL is a Float, which holds whole numbers exactly up to 2^53, well past the 2147483647
    // of an Integer. The columns that reference it, AUT_EMPL included, have the same type, so that
    // key values compare equal.
    t.push_back(tab("BI_EMPLE",
                    audited({flt("COD_EMPL", Req), txt("NOM_EMPL", 60, Req), txt("APE_EMPL", 60, Req),
                             txt("TIP_DOCU", 3), txt("COD_INTE", 20), txt("SEX_EMPL", 1), txt("NAC_IONA", 30),
                             dtm("FEC_NACI"), txt("EST_CIVI", 1), txt("DIR_EMPL", 150), txt("CIU_EMPL", 50),
                             txt("BOX_MAIL", 50)}),
                    {"COD_EMPR", "COD_EMPL"}));
    t.push_back(tab("NM_CONTR",
                    audited({flt("COD_EMPL", Req), txt("NRO_CONT", 12, Req), dtm("FEC_INGR", Req), dtm("FEC_RETI"),
                             txt("IND_ACTI", 1, Req), txt("COD_CARG", 10), num("COD_CCOS"), num("COD_CENP"),
                             num("COD_AREA"), num("COD_GPRO"), num("COD_TNOM"), txt("TIP_CONT", 3),
                             txt("TIP_SALA", 3), txt("FOR_PAGO", 3), sml("COD_ARBO"), txt("IDE_ARBO", 2),
                             num("COD_NIV1"), num("COD_NIV2"), num("COD_NIV3"), num("COD_NIV4"), num("COD_NIV5"),
                             num("COD_NIV6"), num("COD_NIV7"), num("RMT_NIVE"), flt("SAL_BASI")}),
                    {"COD_EMPR", "COD_EMPL", "NRO_CONT"}));
    t.push_back(tab("NM_ENTID",
                    audited({txt("TIP_ENTI", 3, Req), sml("COD_ENTI", Req), sml("COD_SUCU", Req),
                             txt("NOM_ENTI", 250, Req), txt("OBS_ERVA", 250), flt("NIT_ENTI")}),
                    {"COD_EMPR", "TIP_ENTI", "COD_ENTI", "COD_SUCU"}));
    // COD_ENTI is required but not part of the key, so a contract has at most one row for each
    // TIP_ENTI. A second entity of the same type is refused as a duplicate.
    t.push_back(tab("NM_CUENT",
                    audited({flt("COD_EMPL", Req), txt("NRO_CONT", 12, Req), txt("TIP_ENTI", 3, Req),
                             sml("COD_ENTI", Req), dtm("FEC_AFIL")}),
                    {"COD_EMPR", "COD_EMPL", "NRO_CONT", "TIP_ENTI"}));

    // Unions.
    t.push_back(tab("BP_SINDI",
                    audited({num("RMT_SIND", Req), txt("TIP_ENTI", 3, Req), sml("COD_ENTI", Req), dtm("FEC_CONS"),
                             num("CAS_CONT"), txt("RES_CREA", 50), txt("AUT_FUNC", 50), flt("COD_EMPL"),
                             flt("AUT_EMPL"), txt("DIR_SIND", 150), txt("CIU_SIND", 50)}),
                    {"COD_EMPR", "RMT_SIND"}));
    // Keyed by the union alone, like BP_SINDL below, so a union has at most one row in each.
    // Keeping the memo and the image out of BP_SINDI lets a union be read without them.
    t.push_back(tab("BP_SINDO", audited({num("RMT_SIND", Req), memo("SIN_OBJE")}), {"COD_EMPR", "RMT_SIND"}));
    t.push_back(tab("BP_SINDL", audited({num("RMT_SIND", Req), blob("SIN_LOGO")}), {"COD_EMPR", "RMT_SIND"}));
    t.push_back(tab("BP_SINDR",
                    audited({num("RMT_SIND", Req), num("RMT_REGI", Req), txt("NOM_REGI", 150, Req), flt("COD_EMPL"),
                             flt("AUT_EMPL"), txt("DIR_REGI", 150), txt("CIU_REGI", 50)}),
                    {"COD_EMPR", "RMT_SIND", "RMT_REGI"}));
    // The branch RMT_REGI is required but left out of the key. One contract can therefore appear
    // once in a union, whatever the branch: moving it to another branch is an update, and a second
    // row for it is a duplicate. The same contract may still appear in another union.
    t.push_back(tab("BP_SINDA",
                    audited({num("RMT_SIND", Req), num("RMT_REGI", Req), flt("COD_EMPL", Req),
                             txt("NRO_CONT", 12, Req), txt("EST_VIGE", 1, Req), sml("COD_ARBO"), txt("IDE_ARBO", 2),
                             num("RMT_NIVE"), txt("MAN_FUEF", 1), dtm("FFI_FUEF")}),
                    {"COD_EMPR", "RMT_SIND", "COD_EMPL", "NRO_CONT"}));
    t.push_back(tab("BP_SINDV",
                    audited({num("RMT_SIND", Req), num("RMT_VIGE", Req), dtm("FEC_INIC", Req), dtm("FEC_FINA", Req),
                             txt("EST_VIGE", 1, Req)}),
                    {"COD_EMPR", "RMT_SIND", "RMT_VIGE"}));
    t.push_back(tab("BP_SINDC", audited({num("RMT_SIND", Req), sml("RMT_CARG", Req), txt("NOM_CARG", 150, Req)}),
                    {"COD_EMPR", "RMT_SIND", "RMT_CARG"}));
    t.push_back(tab("BP_SINDN",
                    audited({num("RMT_SIND", Req), num("RMT_VIGE", Req), flt("COD_EMPL", Req), sml("RMT_CARG", Req),
                             txt("MAN_FUER", 1, Req), dtm("FEC_NOMB", Req), txt("RES_NOMB", 12, Req),
                             dtm("FEC_POSE", Req), txt("RES_POSE", 12, Req)}),
                    {"COD_EMPR", "RMT_SIND", "RMT_VIGE", "COD_EMPL", "RMT_CARG"}));
    // Unlike BP_SINDN, the key includes the branch, so one employee may hold the same position in
    // two branches during one period. The appointment and possession columns may be null here,
    // whereas BP_SINDN requires them.
    t.push_back(tab("BP_SINDE",
                    audited({num("RMT_SIND", Req), num("RMT_VIGE", Req), num("RMT_REGI", Req), flt("COD_EMPL", Req),
                             sml("RMT_CARG", Req), txt("MAN_FUER", 1, Req), dtm("FEC_NOMB"), txt("RES_NOMB", 12),
                             dtm("FEC_POSE"), txt("RES_POSE", 12)}),
                    {"COD_EMPR", "RMT_SIND", "RMT_VIGE", "RMT_REGI", "COD_EMPL", "RMT_CARG"}));
    t.push_back(tab("BP_SINDS",
                    audited({num("RMT_SIND", Req), num("RMT_REGI", Req), sml("COD_ARBO", Req), txt("IDE_ARBO", 2, Req),
                             num("RMT_NIVE", Req)}),
                    {"COD_EMPR", "RMT_SIND", "RMT_REGI", "COD_ARBO", "IDE_ARBO", "RMT_NIVE"}));

    // Notes.
    t.push_back(tab("GN_NOTAS",
                    {txt("FOR_NOTA", 20, Req), num("RMT_NOTA", Req), txt("CAM_NOTA", 8), txt("CON_CAMP", 255),
                     txt("ALE_NOTA", 1), txt("TIP_ALER", 1), dtm("FEC_ALER"), txt("CUM_ALER", 1),
                     txt("TEM_NOTA", 50, Req), txt("PRI_ALER", 1), txt("COR_ALER", 1), txt("USU_NOTA", 8),
                     txt("USU_ALTE", 8), dtm("FEC_NOTA"), txt("DES_NOT1", 50), txt("DES_NOT2", 50),
                     txt("DES_NOT3", 50), txt("DES_NOT4", 50), txt("DES_NOT5", 50), txt("MOS_NOTA", 1),
                     memo("LIT_NOTA"), txt("ACT_USUA", 8), dtm("ACT_HORA"), txt("ACT_ESTA", 1)},
                    {"FOR_NOTA", "RMT_NOTA"}));
    // The audit columns are spelled out instead of coming from audited(), because here they may be
    // null and audited() makes them required. GN_NFILE and the WF_ tables that carry them do the
    // same.
    t.push_back(tab("GN_CONOT",
                    {txt("ACT_USUA", 8), dtm("ACT_HORA"), txt("ACT_ESTA", 1), txt("FOR_NOTA", 20, Req),
                     num("RMT_NOTA", Req), sml("COD_EMPR", Req), flt("COD_EMPL", Req)},
                    {"FOR_NOTA", "RMT_NOTA", "COD_EMPR", "COD_EMPL"}));
    t.push_back(tab("GN_NFILE",
                    {txt("ACT_USUA", 8), dtm("ACT_HORA"), txt("ACT_ESTA", 1), txt("FOR_NOTA", 20, Req),
                     num("RMT_NOTA", Req), txt("RUT_FILE", 250, Req), txt("DES_FILE", 255)},
                    {"FOR_NOTA", "RMT_NOTA", "RUT_FILE"}));

    // Audit trail of edits and deletes: the writers fill the first eight
    // columns by position; the ninth numbers the rows.
    t.push_back(tab("GN_LOGBO",
                    {txt("OPE_LOGB", 1, Req), txt("USU_LOGB", 8), dtm("FEC_LOGB"), txt("TAB_LOGB", 30),
                     memo("DES_LOGB"), txt("IPS_LOGB", 255), txt("EQU_LOGB", 100), flt("COD_EMPL"),
                     identity("RMT_LOGB")},
                    {"RMT_LOGB"}));

    // The server's history of the business tables, written by the
    // database's triggers (AuditTrail.h): table, key text, operation, the
    // row before and after as JSON, who, from where, when, the company.
    // No index on the key: keeping one doubles the cost of every change
    // (bench_server_audit); a record's history is read far less often.
    t.push_back(tab("GN_HISTO",
                    {identity("RMT_HIST"), txt("TAB_HIST", 30, Req), txt("CLA_HIST", 255, Req),
                     txt("OPE_HIST", 1, Req), memo("ANT_HIST"), memo("NUE_HIST"), txt("USU_HIST", 8),
                     txt("IPS_HIST", 255), dtm("FEC_HIST", Req), sml("COD_EMPR", Req)},
                    {"RMT_HIST"}));

    // Stored reports, graphs and Word merges of a program.
    t.push_back(tab("GN_DREPO",
                    {txt("FOR_DREP", 20, Req), num("RMT_DREP", Req), txt("NOM_DREP", 100, Req), memo("SQL_DREP"),
                     blob("DEF_DREP"), txt("ACT_USUA", 8), dtm("ACT_HORA")},
                    {"FOR_DREP", "RMT_DREP"}));
    t.push_back(tab("GN_DGRAF",
                    {txt("FOR_DGRA", 20, Req), num("RMT_DGRA", Req), txt("NOM_DGRA", 100, Req), memo("SQL_DGRA"),
                     blob("DEF_DGRA"), txt("ACT_USUA", 8), dtm("ACT_HORA")},
                    {"FOR_DGRA", "RMT_DGRA"}));
    t.push_back(tab("GN_CWORD",
                    {txt("FOR_CWOR", 20, Req), num("RMT_CWOR", Req), txt("NOM_CWOR", 100, Req), memo("SQL_CWOR"),
                     blob("DEF_CWOR"), txt("ACT_USUA", 8), dtm("ACT_HORA")},
                    {"FOR_CWOR", "RMT_CWOR"}));

    // Services, attached files and sequence numbers.
    t.push_back(tab("GN_WEBSE",
                    {sml("COD_EMPR", Req), txt("TIP_SERV", 1, Req), txt("WES_URLU", 250), txt("WUE_URLU", 250)},
                    {"COD_EMPR", "TIP_SERV"}));
    t.push_back(tab("GN_ARCHI",
                    audited({txt("COD_MODU", 2, Req), num("RMT_REGI", Req), num("RMT_ARCH", Req), flt("COD_EMPL"),
                             txt("COD_PROG", 10), txt("NOM_PRAR", 250), txt("NOM_ARCH", 250)}),
                    {"COD_EMPR", "COD_MODU", "RMT_REGI", "RMT_ARCH"}));
    t.push_back(tab("GN_CORMT",
                    {sml("COD_EMPR", Req), txt("NOM_TABL", 30, Req), txt("NOM_CAMP", 30, Req), num("VAL_CORM", Req)},
                    {"COD_EMPR", "NOM_TABL", "NOM_CAMP"}));

    // Workflow.
    t.push_back(tab("WF_NFLUJ", {num("COD_FLUJ", Req), txt("NOM_FLUJ", 100, Req), txt("REG_EXIS", 1, Req)},
                    {"COD_FLUJ"}));
    t.push_back(tab("WF_NPROC",
                    {num("COD_FLUJ", Req), num("COD_PROC", Req), txt("NOM_PROC", 100, Req), num("COD_TDOC"),
                     txt("VER_FILE", 1), txt("LEC_FILE", 1), txt("CAR_FILE", 1), txt("ELI_FILE", 1)},
                    {"COD_FLUJ", "COD_PROC"}));
    t.push_back(tab("WF_NTRAN",
                    {num("COD_FLUJ", Req), num("COD_PROO", Req), num("COD_PROD", Req), txt("TIP_TRAN", 1, Req),
                     num("COD_ESTA"), txt("NOM_TRAN", 100)},
                    {"COD_FLUJ", "COD_PROO", "COD_PROD"}));
    t.push_back(tab("WF_NTREG",
                    {num("COD_FLUJ", Req), num("COD_PROO", Req), num("COD_PROD", Req), txt("COD_CAMP", 30, Req),
                     txt("TIP_VALO", 1, Req), txt("VAL_VALO", 250)},
                    {"COD_FLUJ", "COD_PROO", "COD_PROD", "COD_CAMP"}));
    t.push_back(tab("WF_NPCAM",
                    {num("COD_FLUJ", Req), num("COD_PROC", Req), txt("COD_CAMP", 30, Req), txt("MOD_DATO", 1),
                     txt("CAL_VRMT", 250), txt("CAM_VRMT", 30)},
                    {"COD_FLUJ", "COD_PROC", "COD_CAMP"}));
    t.push_back(tab("WF_NTARE",
                    {txt("ACT_USUA", 8), dtm("ACT_HORA"), txt("ACT_ESTA", 1), num("CAS_CONT", Req),
                     num("COD_FLUJ", Req), num("COD_PROC", Req), num("COD_ESTA"), sml("COD_EMPR"), flt("COD_EMPL"),
                     txt("NRO_CONT", 12), flt("EMP_USUA"), dtm("FEC_TARE"), memo("OBS_ERVA")},
                    {"CAS_CONT"}));
    // CAS_DEPE alone is the key: one CAS_CONT can have several rows, but a given CAS_DEPE belongs
    // to a single CAS_CONT.
    t.push_back(tab("WF_NTARX",
                    {txt("ACT_USUA", 8), dtm("ACT_HORA"), txt("ACT_ESTA", 1), num("CAS_CONT", Req),
                     num("CAS_DEPE", Req)},
                    {"CAS_DEPE"}));
    t.push_back(tab("WF_NPPVA",
                    {num("COD_FLUJ", Req), num("COD_PROC", Req), num("COD_VALI", Req), txt("MEN_VALI", 250)},
                    {"COD_FLUJ", "COD_PROC", "COD_VALI"}));
    return t;
}

// Writes one column's definition. PostgreSQL enforces lengths, ranges and types by itself;
// SQLite's ordinary tables accept a value of another type or a longer text, so there a CHECK makes
// up the difference and both engines refuse the same kinds of value. Memo and Blob get no CHECK.
QString columnSql(const Column &c, Engine engine)
{
    const bool pg = engine == Engine::Postgres;
    QString type;
    QString check;
    switch (c.type) {
    case ColType::Text:
        type = QStringLiteral("VARCHAR(%1)").arg(c.size);
        // SQLite reads VARCHAR(8) as plain text affinity and ignores the 8, so the length has to
        // be tested. The typeof test keeps out blobs, which text affinity does not convert.
        if (!pg)
            check = QStringLiteral("length(%1) <= %2 AND typeof(%1) = 'text'").arg(c.name).arg(c.size);
        break;
    case ColType::Memo:
        type = QStringLiteral("TEXT");
        break;
    case ColType::SmallInt:
        type = pg ? QStringLiteral("SMALLINT") : QStringLiteral("INTEGER");
        // SQLite integers hold up to 64 bits, so the range of PostgreSQL's SMALLINT is written
        // out: 32767 is accepted and 32768 refused on both engines.
        if (!pg)
            check = QStringLiteral("typeof(%1) = 'integer' AND %1 BETWEEN -32768 AND 32767").arg(c.name);
        break;
    case ColType::Integer:
        type = QStringLiteral("INTEGER");
        if (!pg)
            check = QStringLiteral("typeof(%1) = 'integer' AND %1 BETWEEN -2147483648 AND 2147483647").arg(c.name);
        break;
    case ColType::Float:
        type = pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE");
        // The name DOUBLE gives the column REAL affinity, so a whole number such as 5 is turned
        // into 5.0 and passes. Text that is not a number stays text and is refused.
        if (!pg)
            check = QStringLiteral("typeof(%1) = 'real'").arg(c.name);
        break;
    case ColType::DateTime:
        type = pg ? QStringLiteral("TIMESTAMP") : QStringLiteral("TEXT");
        // SQLite has no date type, so dates are kept as text in one of two forms, and midnight has
        // only the short one: '2024-03-05' and '2024-03-05 08:30:00' pass, '2024-03-05 00:00:00'
        // does not. Position 12 is where the time starts, after ten characters of date and a
        // space. With a single spelling for each moment, comparing and sorting the text gives the
        // same result as comparing the dates.
        if (!pg)
            check = QStringLiteral(
                        "(length(%1) = 10 AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]') OR "
                        "(length(%1) = 19 AND %1 GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9] "
                        "[0-2][0-9]:[0-5][0-9]:[0-5][0-9]' AND substr(%1, 12) <> '00:00:00')")
                        .arg(c.name);
        break;
    case ColType::Blob:
        type = pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        break;
    case ColType::Identity:
        // Returns at once, without NOT NULL or CHECK. On SQLite a column declared exactly INTEGER
        // that is the table's whole primary key becomes the row id, and the engine numbers it;
        // another type name or a second key column would end that. On PostgreSQL, BY DEFAULT still
        // lets an insert give its own number.
        return pg ? c.name + QStringLiteral(" INTEGER GENERATED BY DEFAULT AS IDENTITY")
                  : c.name + QStringLiteral(" INTEGER");
    }
    QString sql = c.name + QLatin1Char(' ') + type;
    if (c.required)
        sql += QStringLiteral(" NOT NULL");
    // The null branch is needed because typeof(NULL) is 'null': without it, an optional column
    // left empty would fail its type test. Whether null is allowed is left to NOT NULL, so a
    // missing value is reported as such and not as a failed CHECK.
    if (!check.isEmpty())
        sql += QStringLiteral(" CHECK (%1 IS NULL OR (%2))").arg(c.name, check);
    return sql;
}

// Runs a statement that returns no rows. The SQL goes along with the driver's text, so the error
// shows which of the many generated statements failed.
void exec(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        StatementError::raise(q.lastError().text(), sql);
}

// Lists which tables belong to which owner. The key columns have the same names in the owner and
// in the detail, so one list serves both. RMT_VIGE or RMT_REGI is added for the second level,
// since the union's key alone would take in the rows of its other periods or branches.
std::vector<Detail> buildDetails()
{
    const QStringList byUnion{QStringLiteral("COD_EMPR"), QStringLiteral("RMT_SIND")};
    auto owned = [](const char *owner, const char *table, QStringList key) {
        return Detail{QString::fromLatin1(owner), QString::fromLatin1(table), std::move(key)};
    };
    // A union's rows go in this order: a table whose rows others name (see
    // buildReferences) after those others, so that the database never sees a
    // row that names a deleted one.
    return {
        // A union's objectives, logo, periods (with their directors),
        // associates, positions and branches (with their sections).
        owned("BP_SINDI", "BP_SINDO", byUnion),
        owned("BP_SINDI", "BP_SINDL", byUnion),
        owned("BP_SINDI", "BP_SINDV", byUnion),
        owned("BP_SINDI", "BP_SINDA", byUnion),
        owned("BP_SINDI", "BP_SINDC", byUnion),
        owned("BP_SINDI", "BP_SINDR", byUnion),
        // A period's national and regional directors.
        owned("BP_SINDV", "BP_SINDN", byUnion + QStringList{QStringLiteral("RMT_VIGE")}),
        owned("BP_SINDV", "BP_SINDE", byUnion + QStringList{QStringLiteral("RMT_VIGE")}),
        // A branch's sections. Its associates and regional directors are not
        // its own: while there are any, the branch cannot be deleted.
        owned("BP_SINDR", "BP_SINDS", byUnion + QStringList{QStringLiteral("RMT_REGI")}),
    };
}

// Lists the foreign keys. Columns and parent columns pair up by position, and the parent columns
// are the parent's whole primary key, because a foreign key must point at something unique. When
// one of a row's reference columns is null the database does not check that reference: an
// associate without COD_ARBO needs no node. The order within a table also numbers its constraints,
// see createTableSql.
std::vector<Reference> buildReferences()
{
    auto ref = [](const char *table, std::initializer_list<const char *> columns, const char *parent,
                  std::initializer_list<const char *> parentColumns) {
        Reference r{QString::fromLatin1(table), {}, QString::fromLatin1(parent), {}};
        for (const char *c : columns)
            r.columns << QString::fromLatin1(c);
        for (const char *c : parentColumns)
            r.parentColumns << QString::fromLatin1(c);
        return r;
    };
    // These are initializer lists over arrays that live only as long as this function. ref copies
    // the names into its own string lists, so the static result keeps nothing of them.
    const auto unionKey = {"COD_EMPR", "RMT_SIND"};
    const auto employeeKey = {"COD_EMPR", "COD_EMPL"};
    const auto branchKey = {"COD_EMPR", "RMT_SIND", "RMT_REGI"};
    const auto periodKey = {"COD_EMPR", "RMT_SIND", "RMT_VIGE"};
    const auto positionKey = {"COD_EMPR", "RMT_SIND", "RMT_CARG"};
    const auto contractKey = {"COD_EMPR", "COD_EMPL", "NRO_CONT"};
    const auto nodeKey = {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "RMT_ANIV"};
    // The same as nodeKey but for the last name: the row's RMT_NIVE is matched with the node's
    // RMT_ANIV.
    const auto nodeOfRow = {"COD_EMPR", "COD_ARBO", "IDE_ARBO", "RMT_NIVE"};
    return {
        // The union's validating and authorising employees.
        ref("BP_SINDI", employeeKey, "BI_EMPLE", employeeKey),
        ref("BP_SINDI", {"COD_EMPR", "AUT_EMPL"}, "BI_EMPLE", employeeKey),
        ref("BP_SINDO", unionKey, "BP_SINDI", unionKey),
        ref("BP_SINDL", unionKey, "BP_SINDI", unionKey),
        // A branch: its union and employees.
        ref("BP_SINDR", unionKey, "BP_SINDI", unionKey),
        ref("BP_SINDR", employeeKey, "BI_EMPLE", employeeKey),
        ref("BP_SINDR", {"COD_EMPR", "AUT_EMPL"}, "BI_EMPLE", employeeKey),
        // A section: its branch and its node of the organisation tree.
        ref("BP_SINDS", branchKey, "BP_SINDR", branchKey),
        ref("BP_SINDS", nodeOfRow, "GN_ANIVE", nodeKey),
        // An associate: its branch (of its union), employee, contract and node.
        ref("BP_SINDA", branchKey, "BP_SINDR", branchKey),
        ref("BP_SINDA", employeeKey, "BI_EMPLE", employeeKey),
        ref("BP_SINDA", contractKey, "NM_CONTR", contractKey),
        ref("BP_SINDA", nodeOfRow, "GN_ANIVE", nodeKey),
        ref("BP_SINDV", unionKey, "BP_SINDI", unionKey),
        ref("BP_SINDC", unionKey, "BP_SINDI", unionKey),
        // Directors: their period, position and employee; a regional
        // director also its branch.
        ref("BP_SINDN", periodKey, "BP_SINDV", periodKey),
        ref("BP_SINDN", positionKey, "BP_SINDC", positionKey),
        ref("BP_SINDN", employeeKey, "BI_EMPLE", employeeKey),
        ref("BP_SINDE", periodKey, "BP_SINDV", periodKey),
        ref("BP_SINDE", branchKey, "BP_SINDR", branchKey),
        ref("BP_SINDE", positionKey, "BP_SINDC", positionKey),
        ref("BP_SINDE", employeeKey, "BI_EMPLE", employeeKey),
    };
}

} // namespace

// Built at the first call, which C++ guarantees happens once even with several threads, and
// unchanged afterwards. Pointers into the list, such as those of detailsOf, stay valid until the
// program ends. references() and tables() work the same way.
const std::vector<Detail> &details()
{
    static const std::vector<Detail> all = buildDetails();
    return all;
}

const std::vector<Reference> &references()
{
    static const std::vector<Reference> all = buildReferences();
    return all;
}

// The references a table's own rows make, in list order; createTableSql numbers the constraints by
// that order. The result is empty for a table without references and for an unknown name.
std::vector<const Reference *> referencesFrom(const QString &table)
{
    std::vector<const Reference *> out;
    for (const Reference &r : references())
        if (r.table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            out.push_back(&r);
    return out;
}

// The opposite direction: which tables name rows of `parent`. For BP_SINDV it gives the period
// references of BP_SINDN and BP_SINDE. A table appears twice when it has two references to the
// parent, as BP_SINDI does for BI_EMPLE.
std::vector<const Reference *> referencesTo(const QString &parent)
{
    std::vector<const Reference *> out;
    for (const Reference &r : references())
        if (r.parent.compare(parent.trimmed(), Qt::CaseInsensitive) == 0)
            out.push_back(&r);
    return out;
}

// Gives one level only, in the order in which the rows must be deleted. For BP_SINDI that is six
// tables; the directors are found by asking again for BP_SINDV, and the sections for BP_SINDR.
std::vector<const Detail *> detailsOf(const QString &owner)
{
    std::vector<const Detail *> out;
    for (const Detail &d : details())
        if (d.owner.compare(owner.trimmed(), Qt::CaseInsensitive) == 0)
            out.push_back(&d);
    return out;
}

const std::vector<Table> &tables()
{
    static const std::vector<Table> all = buildTables();
    return all;
}

// Ignores case and surrounding spaces, so a name as PostgreSQL reports it, in lower case, is found
// too. Returns null for a table the schema does not have.
const Table *table(const QString &name)
{
    for (const Table &t : tables())
        if (t.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// The pointer leads into `t` itself, so it lasts only as long as that table does. For a table
// taken from tables() that is the life of the program.
const Column *column(const Table &t, const QString &name)
{
    for (const Column &c : t.columns)
        if (c.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Null means either that the table is unknown or that it has no such column; a caller that must
// tell them apart has to ask table() first.
const Column *column(const QString &tableName, const QString &name)
{
    const Table *t = table(tableName);
    return t ? column(*t, name) : nullptr;
}

QString createTableSql(const Table &t, Engine engine)
{
    QStringList parts;
    for (const Column &c : t.columns)
        parts << columnSql(c, engine);
    if (!t.key.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(t.key.join(QStringLiteral(", ")));
    int n = 0;
    // The names follow the order of buildReferences: BP_SINDS gets BP_SINDS_FK1 for its branch and
    // BP_SINDS_FK2 for its node. No ON DELETE is given, so the database refuses to delete a row
    // that others name; the details have to be deleted first, in the order detailsOf gives.
    for (const Reference *r : referencesFrom(t.name))
        parts << QStringLiteral("CONSTRAINT %1_FK%2 FOREIGN KEY (%3) REFERENCES %4 (%5)")
                     .arg(t.name)
                     .arg(++n)
                     .arg(r->columns.join(QStringLiteral(", ")), r->parent, r->parentColumns.join(QStringLiteral(", ")));
    return QStringLiteral("CREATE TABLE %1 (\n  %2\n)").arg(t.name, parts.join(QStringLiteral(",\n  ")));
}

// The tables come first, then the indexes, which need their tables to exist. None of the
// statements has IF NOT EXISTS, so they are meant for a database without these tables.
QStringList createStatements(Engine engine)
{
    QStringList out;
    for (const Table &t : tables())
        out << createTableSql(t, engine);
    // Lookups that the screens and the associate load run by employee and by entity.
    out << QStringLiteral("CREATE INDEX NM_CONTR_EMPL ON NM_CONTR (COD_EMPR, COD_EMPL)")
        << QStringLiteral("CREATE INDEX NM_CUENT_ENTI ON NM_CUENT (COD_EMPR, COD_ENTI, TIP_ENTI)")
        << QStringLiteral("CREATE INDEX BP_SINDA_EMPL ON BP_SINDA (COD_EMPR, COD_EMPL)")
        << QStringLiteral("CREATE INDEX GN_NOTAS_CAMP ON GN_NOTAS (FOR_NOTA, CAM_NOTA, CON_CAMP)");
    return out;
}

void enforceReferences(QSqlDatabase &db)
{
    if (SqlDialect::engineOf(db) == Engine::Sqlite)
        exec(db, QStringLiteral("PRAGMA foreign_keys = ON"));
}

// Creates everything or nothing: both engines can roll back CREATE TABLE, so a failure halfway,
// for example on a table that already exists, leaves the database as it was and passes the error
// on. `engine` must match the connection, since the statements are written for it.
void createSchema(QSqlDatabase &db, Engine engine)
{
    enforceReferences(db);
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        for (const QString &sql : createStatements(engine))
            exec(db, sql);
    } catch (...) {
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
}

// Gives the names in upper case whatever the engine. PostgreSQL folds the unquoted names of the
// CREATE statements to lower case, so without this none would match the names in tables(). Only
// the connection's current schema is looked at, which is the one usePrivateSchema has set; views
// are left out.
QStringList existingTables(const QSqlDatabase &db)
{
    QStringList out;
    if (SqlDialect::engineOf(db) == Engine::Postgres) {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT table_name FROM information_schema.tables "
                                   "WHERE table_schema = current_schema() AND table_type = 'BASE TABLE'")))
            throw EDatabaseError(q.lastError().text());
        while (q.next())
            out << q.value(0).toString().toUpper();
    } else {
        for (const QString &t : db.tables())
            if (!t.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) // the engine's own (statistics)
                out << t.toUpper();
    }
    return out;
}

// Makes this connection work in a schema of its own, created if needed. The search path belongs to
// the session, so call this on each connection, before createSchema or existingTables. These
// statements exist in PostgreSQL only.
void usePrivateSchema(QSqlDatabase &db, const QString &name)
{
    // An identifier cannot be sent as a bound value, so the name goes into the SQL text and is
    // held to a plain form first. One character and up to 62 more make 63, PostgreSQL's limit for
    // a name, and lower case keeps the unquoted name from being folded into a different one.
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,62}$"));
    if (!plain.match(name).hasMatch())
        throw EDatabaseError(QStringLiteral("Invalid schema name: %1").arg(name));
    exec(db, QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(name));
    exec(db, QStringLiteral("SET search_path TO %1").arg(name));
}

// Drops the tables of tables() that are present and leaves others alone; one that is absent is
// skipped, so a partly created schema can be dropped too.
void dropSchema(QSqlDatabase &db, Engine engine)
{
    const QStringList present = existingTables(db);
    const auto &all = tables();
    // Goes backwards so that a table is dropped before the ones it references. SQLite, when
    // enforcing references, deletes a table's rows on DROP and would fail while other rows still
    // name them. CASCADE also removes constraints that tables outside this list may hold on
    // PostgreSQL.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (present.contains(it->name))
            exec(db, QStringLiteral("DROP TABLE %1%2")
                         .arg(it->name, engine == Engine::Postgres ? QStringLiteral(" CASCADE") : QString()));
}

// True only when each table of the list is there; one missing table gives false, as an empty
// database does. Names alone are compared, not columns or indexes, so true does not tell whether
// the tables have the columns described here.
bool schemaExists(const QSqlDatabase &db)
{
    const QStringList present = existingTables(db);
    for (const Table &t : tables())
        if (!present.contains(t.name))
            return false;
    return true;
}

} // namespace Schema
