/*
 * Fills existing tables with a demonstration data set: two companies with their users,
 * organisation trees, employees and contracts, one detailed union, optional bulk unions, and
 * sample workflow, notes and log rows. generate() runs a Generator inside one transaction, so a
 * failure on the way rolls all its rows back, and after the commit it refreshes the planner's
 * statistics. The steps of run() share state and must keep their order: trees() fills m_nodes,
 * employees() reads it and collects m_members, and demoUnion() and notesWorkflowAndItems() build
 * on those members. A random generator with a fixed seed supplies the varying values, so its
 * sequence of draws repeats from run to run.
 */
#include "server/DemoData.h"

#include "platform/Exceptions.h"
#include "server/BatchInsert.h"
#include "server/PasswordHash.h"
#include "server/Schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>
#include <random>

namespace DemoData {
namespace {

// Goes into the ACT_USUA columns and must stay equal to the code of the first user written by
// companiesAndUsers().
const QString kUser = QStringLiteral("ADMIN");
// A fixed moment instead of the current time, so the audit columns come out the same on each run.
const QDateTime kStamp(QDate(2024, 1, 15), QTime(8, 30));

// employees() indexes this list and kFemaleNames with pick(20), so both must keep at least 20
// entries, and entries past the twentieth would not be drawn. The text is decoded with fromUtf8,
// so the source must stay UTF-8 for the accents to survive.
const char *const kMaleNames[] = {"Juan Carlos", "Andrés", "Luis Fernando", "Jorge", "Carlos Alberto", "Diego",
                                  "José Manuel", "Ricardo", "Felipe", "Santiago", "Héctor", "Óscar", "Mauricio",
                                  "Julián", "Camilo", "Alejandro", "Germán", "Iván", "Rubén", "Esteban"};
const char *const kFemaleNames[] = {"María José", "Ana María", "Luz Marina", "Carolina", "Paola", "Sandra Milena",
                                    "Claudia", "Natalia", "Diana Patricia", "Ángela", "Lucía", "Verónica",
                                    "Marcela", "Juliana", "Adriana", "Gloria Inés", "Mónica", "Catalina",
                                    "Beatriz", "Sofía"};
// Drawn twice per employee with pick(30), which ties the literal 30 to this list's length. The two
// draws are independent, so both surnames can be the same.
const char *const kSurnames[] = {"García", "Rodríguez", "Martínez", "López", "González", "Hernández", "Pérez",
                                 "Sánchez", "Ramírez", "Torres", "Díaz", "Vargas", "Castro", "Rojas", "Moreno",
                                 "Jiménez", "Muñoz", "Ortiz", "Gómez", "Suárez", "Cárdenas", "Londoño", "Ospina",
                                 "Restrepo", "Quintero", "Zapata", "Arango", "Peña", "Valencia", "Mejía"};
// The position plus one becomes the job code: entry 0 is code "1" and entry 11 is "12". Contracts
// pick a code from 1 to 12, so a change in length must reach both loops and draws that use 12.
const char *const kJobs[] = {"Operario de Planta", "Auxiliar Administrativo", "Analista de Nómina",
                             "Técnico de Mantenimiento", "Supervisor de Producción", "Asesor Comercial",
                             "Conductor", "Coordinador de Bodega", "Contador", "Ingeniero de Procesos",
                             "Jefe de Área", "Secretaria Ejecutiva"};
// The position plus one is the RMT_CARG of the union post. The boards in demoUnion() refer to
// posts 1 and 3 by number, so reordering this list changes who is president and who is secretary.
const char *const kUnionPositions[] = {"Presidente", "Vicepresidente", "Secretario General", "Tesorero", "Fiscal",
                                       "Vocal"};

// The code identifies the level-2 node and is the base of its area codes (code * 10 + 1 to 3), so
// two regions of a company need different codes for their areas to stay distinct.
struct Region {
    int code;
    const char *name;
    const char *city;
};
// trees() takes the number of rows as the literal 5, and moreUnions() draws a city with pick(5).
// The first row's city is also the home city of the company's employees, and demoUnion() names the
// codes 10 to 40 in its branches.
const Region kRegionsCompany1[] = {{10, "Regional Centro", "Bogotá"},
                                   {20, "Regional Antioquia", "Medellín"},
                                   {30, "Regional Occidente", "Cali"},
                                   {40, "Regional Caribe", "Barranquilla"},
                                   {50, "Regional Santander", "Bucaramanga"}};
// trees() takes the number of rows as the literal 2; the first city is given to the second
// company's employees.
const Region kRegionsCompany2[] = {{10, "Regional Barranquilla", "Barranquilla"},
                                   {20, "Regional Cartagena", "Cartagena"}};
// Each region gets one level-3 node per entry, through a loop fixed at 3.
const char *const kAreas[] = {"Administración", "Producción", "Comercial"};

// One row per node of a company's tree: what an employee's contract points at.
struct Node {
    int rmt;    // RMT_ANIV
    int level;  // NUM_NIVE
    int code;   // COD_NIVE
    int parent; // RMT_PADR (0 for the root)
    int region; // code of the level-2 node above (or itself)
    QString name;
};

// One generated person, kept after the rows are written so that demoUnion() and the sample notes
// can refer to the same code, contract and node.
struct Employee {
    int company;
    // Held as a double; the generated values are whole numbers far below 2^53, so they are exact
    // and can be compared or stored without rounding.
    double code;
    QString first;
    QString last;
    // A position in the vector, not RMT_ANIV: nodes are numbered from 1 in the order they are
    // added, so index 2 is the node with rmt 3.
    int node; // index into the company's node list (a level-3 node)
    // Empty when the record is first added; employees() fills it in once it has decided whether
    // the person has one contract or two.
    QString contract; // number of the latest contract
};

// Holds the state passed from step to step. run() is meant to be called once per object, since a
// second call would append to m_nodes and m_staff and write the same rows again.
class Generator {
public:
    // The seed is a constant. Adding, removing or moving a pick() or chance() call shifts the
    // sequence, and so changes the values drawn after it.
    Generator(QSqlDatabase &db, const Options &o) : m_db(db), m_options(o), m_rng(20240115u) {}
    void run();

private:
    // Gives 0 to n - 1; n must be positive, as zero would divide by zero. A plain modulo is used
    // because the standard fixes the output of mt19937 but not that of its distributions, which
    // can differ between libraries.
    int pick(int n) { return int(m_rng() % quint32(n)); }
    // pick(100) gives 0 to 99, so chance(45) is true for the 45 values 0 to 44. Each call uses up
    // one draw, whatever the answer.
    bool chance(int percent) { return pick(100) < percent; }
    // The four values stand in the order of the columns in kAudit; the two must change together,
    // because values are matched to columns by position.
    QVariantList audit(int company) const { return {kUser, kStamp, QStringLiteral("A"), company}; }
    // The list is split at each comma with nothing trimmed, so it must have no spaces and no
    // trailing comma. Rows added to the result must give their values in this same order.
    std::unique_ptr<BatchInsert> into(const char *table, const QString &columns)
    {
        return std::make_unique<BatchInsert>(m_db, QString::fromLatin1(table), columns.split(QLatin1Char(',')));
    }

    void companiesAndUsers();
    void trees();
    void jobsAndEntities();
    void employees();
    void demoUnion();
    void moreUnions();
    void notesWorkflowAndItems();

    QSqlDatabase &m_db;
    Options m_options;
    std::mt19937 m_rng;
    // Indexed by the company number itself, so the array needs a slot for the highest number in
    // use.
    std::vector<Node> m_nodes[3]; // by company 1 and 2
    // m_members and m_associates point into this vector, so it must not reallocate or shrink once
    // employees() has started to fill it.
    std::vector<Employee> m_staff;
    // Active contracts of company 1 registered with the demo union's entity.
    std::vector<const Employee *> m_members;
    // The members that are associates of the demo union from the start.
    std::vector<const Employee *> m_associates;
};

// Takes the first word of each name, joined by a dot. Decomposition splits an accented letter into
// a base letter and a combining mark, and the ASCII filter then drops the mark: "José Manuel" and
// "Muñoz Peña" give "jose.munoz". Without the decomposition the whole letter would be lost. Two
// people with the same first words get the same result.
QString mailName(const QString &first, const QString &last)
{
    QString s = (first.section(QLatin1Char(' '), 0, 0) + QLatin1Char('.') + last.section(QLatin1Char(' '), 0, 0))
                    .normalized(QString::NormalizationForm_D)
                    .toLower();
    QString out;
    for (const QChar c : s)
        if (c.unicode() < 128)
            out += c;
    return out;
}

const QStringList kAuditCols = {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA"),
                                QStringLiteral("COD_EMPR")};
// Ends in a comma so that a table's own columns can be appended directly; a table with no further
// columns would need it removed.
const QString kAudit = QStringLiteral("ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,");

// Writes the fixed rows that do not depend on the options: companies, the module, and the users
// with their companies and rights. It draws no random numbers.
void Generator::companiesAndUsers()
{
    auto emp = into("GN_EMPRE", QStringLiteral("COD_EMPR,INI_EMPR,NOM_EMPR,NIT_EMPR,PAI_EMPR"));
    emp->add({kCompany, QStringLiteral("INDANDINA"), QStringLiteral("Industrias Andinas S.A."), 860012345.0, 57});
    emp->add({kSecondCompany, QStringLiteral("SERCARIBE"), QStringLiteral("Servicios del Caribe Ltda."),
              890101234.0, 57});
    emp->finish();

    auto prog = into("GN_PROGR", QStringLiteral("COD_PROG,NOM_PROG,RTF_HELP"));
    prog->add({QString::fromLatin1(kModule), QStringLiteral("Bienestar de Personal - Sindicatos"),
               QStringLiteral("Bienestar/Sindicatos.html")});
    prog->finish();

    // The users share one password, read once here; the rows receive only what PasswordHash::hash
    // returns for it.
    const QString password = demoPassword();
    struct U {
        // rights has nine letters, one for each PER_ column of GN_UPROG in the order listed below.
        // For AUDITOR, "NNNSSNNNN" puts S in PER_CONS and PER_IMPR and N in the other seven.
        const char *code, *name, *type, *rights, *mail;
        QList<int> companies;
    };
    const U users[] = {
        {"ADMIN", "Administrador del Sistema", "D", "SSSSSSSSS", "admin@indandina.example", {kCompany, kSecondCompany}},
        {"AUDITOR", "Auditoría Interna", "A", "NNNSSNNNN", "auditoria@indandina.example", {kCompany}},
        {"OPERADOR", "Operador de Bienestar", "C", "SSNSSSNSN", "bienestar@indandina.example", {kCompany}},
    };
    auto usr = into("GN_USUAR", QStringLiteral("COD_USUA,NOM_USUA,TIP_USUA,EST_USUA,COD_EMPR,USU_MBOX,PAS_HASH"));
    auto uem = into("GN_UEMPR", QStringLiteral("COD_USUA,COD_EMPR"));
    auto upr = into("GN_UPROG", QStringLiteral("COD_USUA,COD_PROG,PER_MODI,PER_ADIC,PER_BORR,PER_CONS,PER_IMPR,"
                                               "PER_ACRE,PER_ACGE,PER_BORE,PER_BOGE"));
    for (const U &u : users) {
        // The first company in the list becomes the user's COD_EMPR, so the list must not be
        // empty.
        usr->add({QString::fromLatin1(u.code), QString::fromUtf8(u.name), QString::fromLatin1(u.type),
                  QStringLiteral("A"), u.companies.first(), QString::fromLatin1(u.mail), PasswordHash::hash(password)});
        // One row per company the user may work in: ADMIN gets two, the other users one.
        for (int c : u.companies)
            uem->add({QString::fromLatin1(u.code), c});
        QVariantList r{QString::fromLatin1(u.code), QString::fromLatin1(kModule)};
        // Reads exactly nine letters with no length check, so each rights string must have at
        // least that many and the PER_ columns must stay nine.
        for (int i = 0; i < 9; ++i)
            r << QString(QLatin1Char(u.rights[i]));
        upr->add(r);
    }
    usr->finish();
    uem->finish();
    upr->finish();
}

// Builds each company's three-level tree in m_nodes first, then writes it out. The root has RMT 1,
// and each region is followed by its three areas: region 10 is node 2 with areas 3 to 5, region 20
// is node 6, and so on. That makes 21 nodes for the first company and 9 for the second.
void Generator::trees()
{
    auto nivel = into("GN_NIVEL", kAudit + QStringLiteral("COD_ARBO,IDE_ARBO,NUM_NIVE,COD_NIVE,IDE_NIVE,NOM_NIVE"));
    auto anive = into("GN_ANIVE",
                      kAudit + QStringLiteral("COD_ARBO,IDE_ARBO,RMT_ANIV,NUM_NIVE,COD_NIVE,IDE_NIVE,RMT_PADR"));
    auto infsc = into("GN_INFSC", kAudit + QStringLiteral("COD_ARBO,IDE_ARBO,NUM_NIVE,COD_NIVE"));
    const QString treeId = QString::fromLatin1(kTreeId);
    const QString nodeId = QStringLiteral("NV");
    for (int company : {kCompany, kSecondCompany}) {
        std::vector<Node> &nodes = m_nodes[company];
        nodes.push_back({1, 1, 1, 0, 0, QStringLiteral("Presidencia")});
        const Region *regions = company == kCompany ? kRegionsCompany1 : kRegionsCompany2;
        // Must match the length of the table chosen above, because the pointer no longer carries
        // it.
        const int regionCount = company == kCompany ? 5 : 2;
        int rmt = 2;
        for (int r = 0; r < regionCount; ++r) {
            // Kept before the counter moves on, since the three areas below need it as their
            // parent.
            const int regionRmt = rmt++;
            nodes.push_back({regionRmt, 2, regions[r].code, 1, regions[r].code, QString::fromUtf8(regions[r].name)});
            for (int a = 0; a < 3; ++a)
                nodes.push_back({rmt++, 3, regions[r].code * 10 + a + 1, regionRmt, regions[r].code,
                                 QString::fromUtf8(kAreas[a]) + QStringLiteral(" ") +
                                     QString::fromUtf8(regions[r].city)});
        }
        for (const Node &n : nodes) {
            // Each node goes to two tables: GN_NIVEL holds its name, and GN_ANIVE its RMT number
            // and its parent. The level and code appear in both rows.
            nivel->add(audit(company) + QVariantList{kTree, treeId, n.level, n.code, nodeId, n.name});
            // The root's parent is 0 in memory and is written as null, so no row points at a node
            // that does not exist.
            anive->add(audit(company) + QVariantList{kTree, treeId, n.rmt, n.level, n.code, nodeId,
                                                     n.parent ? QVariant(n.parent) : QVariant()});
            // The regional nodes can be union sections.
            if (n.level == 2)
                infsc->add(audit(company) + QVariantList{kTree, treeId, n.level, n.code});
        }
    }
    nivel->finish();
    anive->finish();
    infsc->finish();
}

// Writes the codes that employees() and the union steps refer to later: jobs 1 to 12, EPS entities
// 1 and 2, AFP entity 1, and the SIN entities. The ranges drawn there must stay within what is
// written here.
void Generator::jobsAndEntities()
{
    auto cargo = into("BI_CARGO", kAudit + QStringLiteral("COD_CARG,NOM_CARG"));
    auto entid = into("NM_ENTID", kAudit + QStringLiteral("TIP_ENTI,COD_ENTI,COD_SUCU,NOM_ENTI,OBS_ERVA,NIT_ENTI"));
    for (int company : {kCompany, kSecondCompany}) {
        for (int j = 0; j < 12; ++j)
            cargo->add(audit(company) + QVariantList{QString::number(j + 1), QString::fromUtf8(kJobs[j])});
        const QString unionName = company == kCompany
                                      ? QStringLiteral("Sindicato Nacional de Trabajadores de Industrias Andinas")
                                      : QStringLiteral("Sindicato de Trabajadores de Servicios del Caribe");
        // COD_SUCU 0 marks the entity itself; the next row repeats its code with COD_SUCU 1 for
        // the branch office, so COD_ENTI alone does not identify a row.
        entid->add(audit(company) + QVariantList{QStringLiteral("SIN"), kUnionEntity, 0, unionName,
                                                 QStringLiteral("Personería jurídica vigente"), 830045678.0});
        // A branch office of the union entity: not offered by the entity list.
        entid->add(audit(company) + QVariantList{QStringLiteral("SIN"), kUnionEntity, 1,
                                                 unionName + QStringLiteral(" - Subdirectiva"), QVariant(),
                                                 830045678.0});
        entid->add(audit(company) + QVariantList{QStringLiteral("EPS"), 1, 0, QStringLiteral("Salud Total EPS"),
                                                 QVariant(), 800130907.0});
        entid->add(audit(company) + QVariantList{QStringLiteral("EPS"), 2, 0, QStringLiteral("Nueva EPS"),
                                                 QVariant(), 900156264.0});
        entid->add(audit(company) + QVariantList{QStringLiteral("AFP"), 1, 0,
                                                 QStringLiteral("Porvenir Fondo de Pensiones"), QVariant(),
                                                 800144331.0});
        entid->add(audit(company) + QVariantList{QStringLiteral("COR"), 3, 0,
                                                 QStringLiteral("Cooperativa de Empleados"), QVariant(), 860009876.0});
    }
    // Further union entities of company 1 for the large set's unions.
    for (int e = 2; e <= qMin(m_options.unions, 2000); ++e)
        entid->add(audit(kCompany) + QVariantList{QStringLiteral("SIN"), e, 0,
                                                  QStringLiteral("Sindicato de Base No. %1").arg(e), QVariant(),
                                                  QVariant()});
    cargo->finish();
    entid->finish();
}

// Writes each person with one or two contracts and the entity registrations of each contract, and
// remembers those who qualify for the demo union. The number of draws per person varies with the
// node search, the status and a second contract, so one person's data depends on those before.
void Generator::employees()
{
    auto emple = into("BI_EMPLE", kAudit + QStringLiteral("COD_EMPL,NOM_EMPL,APE_EMPL,TIP_DOCU,COD_INTE,SEX_EMPL,"
                                                          "NAC_IONA,FEC_NACI,EST_CIVI,DIR_EMPL,CIU_EMPL,BOX_MAIL"));
    auto contr = into("NM_CONTR",
                      kAudit + QStringLiteral("COD_EMPL,NRO_CONT,FEC_INGR,FEC_RETI,IND_ACTI,COD_CARG,COD_CCOS,"
                                              "COD_CENP,COD_AREA,COD_GPRO,COD_TNOM,TIP_CONT,TIP_SALA,FOR_PAGO,"
                                              "COD_ARBO,IDE_ARBO,COD_NIV1,COD_NIV2,COD_NIV3,RMT_NIVE,SAL_BASI"));
    auto cuent = into("NM_CUENT", kAudit + QStringLiteral("COD_EMPL,NRO_CONT,TIP_ENTI,COD_ENTI,FEC_AFIL"));
    const char *const civil = "SCUVD";
    const char *const contractTypes[] = {"IND", "FIJ", "APR"};
    const char *const salaryTypes[] = {"BAS", "INT"};
    const char *const payTypes[] = {"CON", "EFE"};
    const QString treeId = QString::fromLatin1(kTreeId);
    const int total = m_options.employees;
    // Four fifths of the people, rounded down, belong to the first company: of 1000, indexes 0 to
    // 799 do, and of 9, indexes 0 to 6.
    const int firstCompany = total * 4 / 5;
    // Required, not just faster: the reference e and the pointers in m_members refer to elements
    // of this vector, and a reallocation would leave them dangling.
    m_staff.reserve(size_t(total));
    for (int i = 0; i < total; ++i) {
        const int company = i < firstCompany ? kCompany : kSecondCompany;
        const bool female = chance(45);
        QString first = QString::fromUtf8(female ? kFemaleNames[pick(20)] : kMaleNames[pick(20)]);
        QString last = QString::fromUtf8(kSurnames[pick(30)]) + QLatin1Char(' ') + QString::fromUtf8(kSurnames[pick(30)]);
        // Steps of 97 keep the codes unique across both companies, because i runs on from one to
        // the other: index 2 gives 1010000194.
        const double code = 1010000000.0 + double(i) * 97.0;
        const std::vector<Node> &nodes = m_nodes[company];
        // A level-3 node: every fourth node after the root is a region, the others its areas.
        int nodeIndex = 0;
        // Draws an index after the root until it meets an area. In the first company the
        // candidates are 1 to 20, of which 15 are areas, so a few people need several draws. The
        // loop relies on trees() having added at least one level-3 node.
        do
            nodeIndex = 1 + pick(int(nodes.size()) - 1);
        while (nodes[size_t(nodeIndex)].level != 3);
        // The contract number is left empty here and set through e below.
        m_staff.push_back({company, code, first, last, nodeIndex, QString()});
        Employee &e = m_staff.back();
        const QDate birth = QDate(1960, 1, 1).addDays(pick(365 * 40));
        emple->add(audit(company) + QVariantList{code, first, last, QStringLiteral("CC"),
                                                 QStringLiteral("E%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                                                 female ? QStringLiteral("F") : QStringLiteral("M"),
                                                 QStringLiteral("COLOMBIANA"), QDateTime(birth, QTime(0, 0)),
                                                 QString(QLatin1Char(civil[pick(5)])),
                                                 QStringLiteral("Carrera %1 # %2-%3").arg(1 + pick(120)).arg(1 + pick(90)).arg(1 + pick(99)),
                                                 QString::fromUtf8(company == kCompany ? kRegionsCompany1[0].city
                                                                                       : kRegionsCompany2[0].city),
                                                 mailName(first, last) + QStringLiteral("@correo.example")});

        // Contract status: mostly active, some retired, pensioned or inactive.
        const int roll = pick(100);
        // The limits are cumulative: 0 to 83 is A (84 percent), 84 to 89 is I, 90 to 93 is P, 94
        // to 96 is J and 97 to 99 is B.
        const QString status = roll < 84 ? QStringLiteral("A")
                               : roll < 90 ? QStringLiteral("I")
                               : roll < 94 ? QStringLiteral("P")
                               : roll < 97 ? QStringLiteral("J")
                                           : QStringLiteral("B");
        const Node &node = nodes[size_t(nodeIndex)];
        // Adds one contract and its EPS and AFP registrations under the same number. An invalid
        // end date is stored as null, meaning an open contract. Job, pay and types are drawn
        // afresh on each call, while the node is the person's own. For area 203 the cost centre is
        // 120, COD_AREA is 3 and the levels are 1, 20 and 203; the salary runs from 1300000 to
        // 4250000 in steps of 50000.
        auto addContract = [&](const QString &number, const QString &st, const QDate &from, const QDate &to) {
            contr->add(audit(company) +
                       QVariantList{code, number, QDateTime(from, QTime(0, 0)),
                                    to.isValid() ? QVariant(QDateTime(to, QTime(0, 0))) : QVariant(), st,
                                    QString::number(1 + pick(12)), 100 + node.region, 200 + pick(4),
                                    node.code % 10, 1 + pick(4), 1 + pick(2),
                                    QString::fromLatin1(contractTypes[pick(3)]),
                                    QString::fromLatin1(salaryTypes[pick(2)]), QString::fromLatin1(payTypes[pick(2)]),
                                    kTree, treeId, 1, node.region, node.code, node.rmt,
                                    double(1300000 + 50000 * pick(60))});
            cuent->add(audit(company) + QVariantList{code, number, QStringLiteral("EPS"), 1 + pick(2),
                                                     QDateTime(from, QTime(0, 0))});
            cuent->add(audit(company) + QVariantList{code, number, QStringLiteral("AFP"), 1,
                                                     QDateTime(from, QTime(0, 0))});
        };
        const QDate hired = QDate(1995, 1, 2).addDays(pick(365 * 28));
        QString current = QStringLiteral("1");
        // The second condition draws only for active people, because && stops at a false status;
        // swapping the operands would shift the sequence of draws.
        if (status == QLatin1String("A") && chance(10)) {
            // An earlier, finished contract; the active one is number 2.
            const QDate oldStart = hired.addYears(-4);
            // Ends the day before the current contract starts, so the two do not overlap.
            addContract(QStringLiteral("1"), QStringLiteral("I"), oldStart, hired.addDays(-1));
            // Registered with the union under the finished contract: must not count.
            cuent->add(audit(company) + QVariantList{code, QStringLiteral("1"), QStringLiteral("SIN"), kUnionEntity,
                                                     QDateTime(oldStart, QTime(0, 0))});
            current = QStringLiteral("2");
        }
        // Stored before the person can enter m_members, as demoUnion() writes this number into the
        // associate's row.
        e.contract = current;
        // An active contract has no end date; any other status ends 3 to 12 years after hiring.
        addContract(current, status, hired,
                    status == QLatin1String("A") ? QDate() : hired.addYears(3 + pick(10)));
        // Union membership: about half of the contracts register with the union.
        if (chance(status == QLatin1String("A") ? 50 : 20)) {
            // Registered under the current contract number. Only active people of the first
            // company also become members, so the other registrations exist in the table without a
            // matching entry in m_members.
            cuent->add(audit(company) + QVariantList{code, current, QStringLiteral("SIN"), kUnionEntity,
                                                     QDateTime(hired.addMonths(6), QTime(0, 0))});
            if (company == kCompany && status == QLatin1String("A"))
                m_members.push_back(&e);
        }
    }
    emple->finish();
    contr->finish();
    cuent->finish();
}

// Writes one union with its branches, posts, periods, associates and boards. It draws no random
// numbers; people are taken from m_members in the order they were generated, so the result follows
// from employees() alone.
void Generator::demoUnion()
{
    // With fewer than 12 members nothing is written and m_associates stays empty. Roughly a third
    // of all employees become members (0.8 * 0.84 * 0.5), so a set needs around 36 people to reach
    // this on average.
    if (m_members.size() < 12 || m_options.unions < 1)
        return;
    const int c = kCompany;
    // The first two members sign for the union and for each branch; the check above guarantees
    // that both exist.
    const Employee &validator = *m_members[0];
    const Employee &authoriser = *m_members[1];
    auto sindi = into("BP_SINDI", kAudit + QStringLiteral("RMT_SIND,TIP_ENTI,COD_ENTI,FEC_CONS,CAS_CONT,RES_CREA,"
                                                          "AUT_FUNC,COD_EMPL,AUT_EMPL,DIR_SIND,CIU_SIND"));
    // The 1 in CAS_CONT is the case number that notesWorkflowAndItems() gives its task, which
    // links the union to that case.
    sindi->add(audit(c) + QVariantList{kUnion, QStringLiteral("SIN"), kUnionEntity,
                                       QDateTime(QDate(1998, 3, 14), QTime(0, 0)), 1,
                                       QStringLiteral("Resolución 0452 de 1998"), QStringLiteral("MT-1187-98"),
                                       validator.code, authoriser.code, QStringLiteral("Calle 26 # 68-35 Oficina 402"),
                                       QStringLiteral("Bogotá")});
    sindi->finish();

    auto sindo = into("BP_SINDO", kAudit + QStringLiteral("RMT_SIND,SIN_OBJE"));
    sindo->add(audit(c) + QVariantList{kUnion, QStringLiteral(
        "Defender los derechos laborales de los trabajadores de la empresa.\r\n"
        "Promover la educación, la recreación y el bienestar de los asociados y sus familias.\r\n"
        "Negociar la convención colectiva y velar por su cumplimiento.")});
    sindo->finish();

    // A 1 x 1 PNG stands in for the union's logo.
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00,
        0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
        0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x90, 0xf7, 0xab, 0x04, 0x00, 0x01, 0x76, 0x00, 0xe7, 0x88,
        0x72, 0x80, 0xfa, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    auto sindl = into("BP_SINDL", kAudit + QStringLiteral("RMT_SIND,SIN_LOGO"));
    // The length is passed explicitly because the image contains zero bytes, at which a plain C
    // string would end.
    sindl->add(audit(c) + QVariantList{kUnion, QByteArray(reinterpret_cast<const char *>(png), sizeof png)});
    sindl->finish();

    // Branches: four of the five regions; Santander has no branch, so its
    // members cannot be placed automatically.
    struct Branch {
        int rmt;
        const char *name;
        int region;
        const char *city;
    };
    // Each region must appear at most once: the loops below map a person's region to a single
    // branch. The rmt values are the branch numbers stored with associates and branch boards.
    const Branch branches[] = {{1, "Seccional Bogotá", 10, "Bogotá"},
                               {2, "Seccional Antioquia", 20, "Medellín"},
                               {3, "Seccional Valle del Cauca", 30, "Cali"},
                               {4, "Seccional Costa Atlántica", 40, "Barranquilla"}};
    auto sindr = into("BP_SINDR", kAudit + QStringLiteral("RMT_SIND,RMT_REGI,NOM_REGI,COD_EMPL,AUT_EMPL,DIR_REGI,CIU_REGI"));
    auto sinds = into("BP_SINDS", kAudit + QStringLiteral("RMT_SIND,RMT_REGI,COD_ARBO,IDE_ARBO,RMT_NIVE"));
    const std::vector<Node> &nodes = m_nodes[c];
    // Finds the RMT of a region's level-2 node in the first company's tree: 10 gives 2 and 20
    // gives 6. The level test matters because codes are only looked up among regions; 0 means no
    // such region.
    auto regionRmt = [&](int region) {
        for (const Node &n : nodes)
            if (n.level == 2 && n.code == region)
                return n.rmt;
        return 0;
    };
    for (const Branch &b : branches) {
        sindr->add(audit(c) + QVariantList{kUnion, b.rmt, QString::fromUtf8(b.name), validator.code,
                                           authoriser.code, QStringLiteral("Sede sindical"), QString::fromUtf8(b.city)});
        // Ties the branch to the region's node in the tree, so branch 2 covers node 6.
        sinds->add(audit(c) + QVariantList{kUnion, b.rmt, kTree, QString::fromLatin1(kTreeId), regionRmt(b.region)});
    }
    sindr->finish();
    sinds->finish();

    auto sindc = into("BP_SINDC", kAudit + QStringLiteral("RMT_SIND,RMT_CARG,NOM_CARG"));
    for (int p = 0; p < 6; ++p)
        sindc->add(audit(c) + QVariantList{kUnion, p + 1, QString::fromUtf8(kUnionPositions[p])});
    sindc->finish();

    auto sindv = into("BP_SINDV", kAudit + QStringLiteral("RMT_SIND,RMT_VIGE,FEC_INIC,FEC_FINA,EST_VIGE"));
    // The numbers 1 and 2 are the periods the boards below refer to; only period 2 is written with
    // state A.
    sindv->add(audit(c) + QVariantList{kUnion, 1, QDateTime(QDate(2019, 1, 1), QTime(0, 0)),
                                       QDateTime(QDate(2022, 12, 31), QTime(0, 0)), QStringLiteral("I")});
    sindv->add(audit(c) + QVariantList{kUnion, 2, QDateTime(QDate(2023, 1, 1), QTime(0, 0)),
                                       QDateTime(QDate(2026, 12, 31), QTime(0, 0)), QStringLiteral("A")});
    sindv->finish();

    // The first members are associates already, each in the branch of its
    // region (the rest are left for "Cargar Asociados").
    auto sinda = into("BP_SINDA", kAudit + QStringLiteral("RMT_SIND,RMT_REGI,COD_EMPL,NRO_CONT,EST_VIGE,COD_ARBO,"
                                                          "IDE_ARBO,RMT_NIVE,MAN_FUEF,FFI_FUEF"));
    std::vector<const Employee *> associates;
    // Places each member by region: someone in area 302 has region 30, so gets branch 3 and
    // RMT_NIVE 10, the region's node and not the area's own.
    for (const Employee *e : m_members) {
        const Node &n = nodes[size_t(e->node)];
        int branch = 0;
        for (const Branch &b : branches)
            if (b.region == n.region)
                branch = b.rmt;
        // Region 50 has no branch, so its members are passed over and do not count towards the 25.
        if (branch == 0)
            continue;
        associates.push_back(e);
        // The size is read after the push, so the first three placed associates are the ones given
        // S and an end date; for the rest the date is null.
        const bool founder = associates.size() <= 3;
        sinda->add(audit(c) + QVariantList{kUnion, branch, e->code, e->contract, QStringLiteral("A"), kTree,
                                           QString::fromLatin1(kTreeId), regionRmt(n.region),
                                           founder ? QStringLiteral("S") : QStringLiteral("N"),
                                           founder ? QVariant(QDateTime(QDate(2026, 12, 31), QTime(0, 0))) : QVariant()});
        // Stops at 25 so that later members stay registered but not yet associates.
        if (associates.size() == 25)
            break;
    }
    sinda->finish();
    // Handed to the member because notable uses outlive this loop: the boards below are drawn from
    // it.
    m_associates.swap(associates);

    // Boards of directors of both periods, chosen among the associates.
    auto branchOf = [&](const Employee *e) {
        // For people in m_associates a branch is always found, since those without one were
        // skipped above.
        const int region = nodes[size_t(e->node)].region;
        for (const Branch &b : branches)
            if (b.region == region)
                return b.rmt;
        return 0;
    };
    auto sindn = into("BP_SINDN", kAudit + QStringLiteral("RMT_SIND,RMT_VIGE,COD_EMPL,RMT_CARG,MAN_FUER,FEC_NOMB,"
                                                          "RES_NOMB,FEC_POSE,RES_POSE"));
    auto sinde = into("BP_SINDE", kAudit + QStringLiteral("RMT_SIND,RMT_VIGE,RMT_REGI,COD_EMPL,RMT_CARG,MAN_FUER,"
                                                          "FEC_NOMB,RES_NOMB,FEC_POSE,RES_POSE"));
    struct Period {
        int rmt;
        QDate named;
        int positions;
    };
    // Period 1 gets the first three posts and period 2 all six. The dates follow from the naming
    // day: the oath is 20 days later, and the act and resolution numbers add the period to 10 and
    // 300, as in "Acta 11" and "Res. 301".
    for (const Period &p : {Period{1, QDate(2018, 12, 10), 3}, Period{2, QDate(2022, 12, 12), 6}}) {
        const QDateTime named(p.named, QTime(0, 0));
        const QDateTime sworn(p.named.addDays(20), QTime(0, 0));
        // Associate k takes post k + 1, so the same people open both boards. With fewer associates
        // than posts, the remaining posts stay vacant.
        for (int k = 0; k < p.positions && k < int(m_associates.size()); ++k)
            sindn->add(audit(c) + QVariantList{kUnion, p.rmt, m_associates[size_t(k)]->code, k + 1,
                                               QStringLiteral("S"), named, QStringLiteral("Acta %1").arg(10 + p.rmt),
                                               sworn, QStringLiteral("Res. %1").arg(300 + p.rmt)});
        // Branch boards are written for the current period only.
        if (p.rmt != 2)
            continue;
        // Each branch's president (position 1) and secretary (position 3).
        for (const Branch &b : branches) {
            int found = 0;
            // Takes the first two associates of the branch in list order. A branch with one gets
            // only a president, and a branch with none gets no board.
            for (const Employee *e : m_associates) {
                if (branchOf(e) != b.rmt)
                    continue;
                sinde->add(audit(c) + QVariantList{kUnion, p.rmt, b.rmt, e->code, found == 0 ? 1 : 3,
                                                   found == 0 ? QStringLiteral("S") : QStringLiteral("N"), named,
                                                   QStringLiteral("Acta R%1").arg(b.rmt), sworn,
                                                   QStringLiteral("Res. R%1").arg(b.rmt)});
                if (++found == 2)
                    break;
            }
        }
    }
    sindn->finish();
    sinde->finish();
}

// Adds unions 2 and up for the large set, with a header row each and no branches or associates. It
// runs after employees(), so asking for more unions leaves the generated people unchanged.
void Generator::moreUnions()
{
    if (m_options.unions < 2)
        return;
    auto sindi = into("BP_SINDI", kAudit + QStringLiteral("RMT_SIND,TIP_ENTI,COD_ENTI,FEC_CONS,RES_CREA,AUT_FUNC,"
                                                          "DIR_SIND,CIU_SIND"));
    // The same cap as in jobsAndEntities(), which created the entities used here; the two must
    // change together.
    const int entities = qMin(m_options.unions, 2000);
    for (int u = 2; u <= m_options.unions; ++u) {
        // Cycles through entities 2 to 2000. With 5000 unions, union 2000 uses entity 2000 and
        // union 2001 starts again at 2; with up to 2000 unions the entity equals the union number.
        // The early return above keeps the divisor at 1 or more.
        const int entity = 2 + (u - 2) % (entities - 1);
        sindi->add(audit(kCompany) +
                   QVariantList{u, QStringLiteral("SIN"), entity,
                                QDateTime(QDate(1980, 1, 1).addDays(pick(365 * 40)), QTime(0, 0)),
                                QStringLiteral("Resolución %1").arg(1000 + u), QStringLiteral("MT-%1").arg(u),
                                QStringLiteral("Avenida %1 # %2-%3").arg(1 + pick(80)).arg(1 + pick(99)).arg(1 + pick(99)),
                                QString::fromUtf8(kRegionsCompany1[pick(5)].city)});
    }
    sindi->finish();
}

// Writes small linked samples: a workflow with one open case, stored queries, notes and a log
// entry. Rows that name an employee use m_members[0] and are written only when there is one.
void Generator::notesWorkflowAndItems()
{
    auto webse = into("GN_WEBSE", QStringLiteral("COD_EMPR,TIP_SERV,WES_URLU,WUE_URLU"));
    // The daemon's workflow service beside its default port, and its case
    // documents (each session sees its own company's).
    for (int company : {kCompany, kSecondCompany}) {
        // The two kinds of row fill different columns: W sets WES_URLU and leaves WUE_URLU null,
        // and A does the opposite.
        webse->add({company, QStringLiteral("W"), QStringLiteral("http://127.0.0.1:50432/WSWF/Service.asmx"), QVariant()});
        webse->add({company, QStringLiteral("A"), QVariant(), QStringLiteral("http://127.0.0.1:50432/WSWF/Documentos/")});
    }
    webse->finish();

    const QString module = QString::fromLatin1(kModule);
    auto cormt = into("GN_CORMT", QStringLiteral("COD_EMPR,NOM_TABL,NOM_CAMP,VAL_CORM"));
    // Holds the highest CAS_CONT written below, which is 1; adding a case with a higher number
    // means raising it too.
    cormt->add({0, QStringLiteral("WF_NTARE"), QStringLiteral("CAS_CONT"), 1});
    cormt->finish();

    auto fluj = into("WF_NFLUJ", QStringLiteral("COD_FLUJ,NOM_FLUJ,REG_EXIS"));
    fluj->add({1, QStringLiteral("Reconocimiento de Sindicato"), QStringLiteral("N")});
    fluj->finish();
    auto proc = into("WF_NPROC", QStringLiteral("COD_FLUJ,COD_PROC,NOM_PROC,COD_TDOC,VER_FILE,LEC_FILE,CAR_FILE,ELI_FILE"));
    // The last four values are the file columns VER, LEC, CAR and ELI. Step 1 has S in the first
    // three, step 2 in the first two and step 3 in the first alone.
    proc->add({1, 1, QStringLiteral("Radicación"), QVariant(), QStringLiteral("S"), QStringLiteral("S"),
               QStringLiteral("S"), QStringLiteral("N")});
    proc->add({1, 2, QStringLiteral("Revisión Jurídica"), 1, QStringLiteral("S"), QStringLiteral("S"),
               QStringLiteral("N"), QStringLiteral("N")});
    proc->add({1, 3, QStringLiteral("Registro"), QVariant(), QStringLiteral("S"), QStringLiteral("N"),
               QStringLiteral("N"), QStringLiteral("N")});
    proc->finish();
    auto tran = into("WF_NTRAN", QStringLiteral("COD_FLUJ,COD_PROO,COD_PROD,TIP_TRAN,COD_ESTA,NOM_TRAN"));
    // The steps form 1 to 2, then 2 to 3 or back to 1. Each transition has its own COD_ESTA, which
    // the task row below repeats.
    tran->add({1, 1, 2, QStringLiteral("I"), 1, QStringLiteral("Enviar a revisión")});
    tran->add({1, 2, 3, QStringLiteral("N"), 2, QStringLiteral("Aprobar")});
    tran->add({1, 2, 1, QStringLiteral("N"), 3, QStringLiteral("Devolver")});
    tran->finish();
    auto treg = into("WF_NTREG", QStringLiteral("COD_FLUJ,COD_PROO,COD_PROD,COD_CAMP,TIP_VALO,VAL_VALO"));
    // Belongs to the transition from 1 to 2 and compares against SIN, the TIP_ENTI value that
    // demoUnion() stores in the union's row.
    treg->add({1, 1, 2, QStringLiteral("TIP_ENTI"), QStringLiteral("E"), QStringLiteral("SIN")});
    treg->finish();
    auto pcam = into("WF_NPCAM", QStringLiteral("COD_FLUJ,COD_PROC,COD_CAMP,MOD_DATO,CAL_VRMT,CAM_VRMT"));
    // The fields named here and in the next row, RES_CREA and AUT_FUNC, are columns of BP_SINDI,
    // so a rename there must be repeated here.
    pcam->add({1, 2, QStringLiteral("RES_CREA"), QStringLiteral("L"), QVariant(), QVariant()});
    pcam->add({1, 3, QStringLiteral("AUT_FUNC"), QStringLiteral("E"), QVariant(), QVariant()});
    pcam->finish();
    auto ppva = into("WF_NPPVA", QStringLiteral("COD_FLUJ,COD_PROC,COD_VALI,MEN_VALI"));
    ppva->add({1, 2, 1, QStringLiteral("El sindicato debe tener resolución de creación")});
    ppva->finish();
    if (!m_members.empty() && m_options.unions >= 1) {
        auto tare = into("WF_NTARE", QStringLiteral("ACT_USUA,ACT_HORA,ACT_ESTA,CAS_CONT,COD_FLUJ,COD_PROC,COD_ESTA,"
                                                    "COD_EMPR,COD_EMPL,EMP_USUA,FEC_TARE,OBS_ERVA"));
        // Case 1 of flow 1 stands at step 2 with state 1, which is the state of the transition
        // from step 1 to step 2.
        tare->add({kUser, kStamp, QStringLiteral("A"), 1, 1, 2, 1, kCompany, m_members[0]->code,
                   m_members[0]->code, kStamp, QStringLiteral("Radicados los estatutos y el acta de constitución.")});
        tare->finish();
        auto archi = into("GN_ARCHI", kAudit + QStringLiteral("COD_MODU,RMT_REGI,RMT_ARCH,COD_EMPL,COD_PROG,NOM_PRAR,NOM_ARCH"));
        // The stored name WF_1_1.pdf repeats the row's COD_MODU, RMT_REGI and RMT_ARCH; the other
        // name is the readable one. Only the row is written here, not a file.
        archi->add(audit(kCompany) + QVariantList{QStringLiteral("WF"), 1, 1, m_members[0]->code, module,
                                                  QStringLiteral("Acta de constitución.pdf"), QStringLiteral("WF_1_1.pdf")});
        archi->finish();
    }

    auto drepo = into("GN_DREPO", QStringLiteral("FOR_DREP,RMT_DREP,NOM_DREP,SQL_DREP,ACT_USUA,ACT_HORA"));
    // This query and the two below are stored as text and not run here, so a renamed table or
    // column would go unnoticed until someone uses them.
    drepo->add({module, 1, QStringLiteral("Asociados por seccional"),
                QStringLiteral("SELECT RMT_REGI, COUNT(*) FROM BP_SINDA GROUP BY RMT_REGI"), kUser, kStamp});
    drepo->finish();
    auto dgraf = into("GN_DGRAF", QStringLiteral("FOR_DGRA,RMT_DGRA,NOM_DGRA,SQL_DGRA,ACT_USUA,ACT_HORA"));
    dgraf->add({module, 1, QStringLiteral("Afiliados por regional"),
                QStringLiteral("SELECT RMT_REGI, COUNT(*) FROM BP_SINDA GROUP BY RMT_REGI"), kUser, kStamp});
    dgraf->finish();
    auto cword = into("GN_CWORD", QStringLiteral("FOR_CWOR,RMT_CWOR,NOM_CWOR,SQL_CWOR,ACT_USUA,ACT_HORA"));
    cword->add({module, 1, QStringLiteral("Carta de bienvenida al asociado"),
                QStringLiteral("SELECT * FROM BP_SINDA"), kUser, kStamp});
    cword->finish();

    // The notes belong to the unions screen by its form name.
    const QString form = QStringLiteral("FrmBpSindi");
    auto notas = into("GN_NOTAS", QStringLiteral("FOR_NOTA,RMT_NOTA,CAM_NOTA,CON_CAMP,ALE_NOTA,TIP_ALER,FEC_ALER,"
                                                 "CUM_ALER,TEM_NOTA,PRI_ALER,COR_ALER,USU_NOTA,USU_ALTE,FEC_NOTA,"
                                                 "DES_NOT1,MOS_NOTA,LIT_NOTA,ACT_USUA,ACT_HORA,ACT_ESTA"));
    // A general note: CAM_NOTA and CON_CAMP are null, so it is tied to no particular record, and
    // it has no alert date.
    notas->add({form, 1, QVariant(), QVariant(), QStringLiteral("N"), QStringLiteral("G"), QVariant(),
                QStringLiteral("N"), QStringLiteral("Renovación de la junta directiva"), QVariant(),
                QStringLiteral("N"), kUser, kUser, kStamp, QStringLiteral("Elecciones previstas para diciembre"),
                QStringLiteral("S"), QStringLiteral("Convocar la asamblea con un mes de anticipación."), kUser,
                kStamp, QStringLiteral("A")});
    // Tied to one record through the field name RMT_SIND and its value as text. It has an alert
    // date and names OPERADOR, a user created by companiesAndUsers(). The employee and file rows
    // below refer to it as note 2.
    notas->add({form, 2, QStringLiteral("RMT_SIND"), QStringLiteral("1"), QStringLiteral("S"), QStringLiteral("U"),
                QDateTime(QDate(2025, 6, 30), QTime(0, 0)), QStringLiteral("N"), QStringLiteral("1"),
                QStringLiteral("1"), QStringLiteral("N"), kUser, QStringLiteral("OPERADOR"), kStamp,
                QStringLiteral("Actualizar el depósito de estatutos"), QStringLiteral("S"), QVariant(), kUser, kStamp,
                QStringLiteral("A")});
    notas->finish();
    // Guards m_members[0], which does not exist in a set too small to have any member.
    if (!m_members.empty()) {
        auto conot = into("GN_CONOT", QStringLiteral("ACT_USUA,ACT_HORA,ACT_ESTA,FOR_NOTA,RMT_NOTA,COD_EMPR,COD_EMPL"));
        conot->add({kUser, kStamp, QStringLiteral("A"), form, 2, kCompany, m_members[0]->code});
        conot->finish();
    }
    auto nfile = into("GN_NFILE", QStringLiteral("ACT_USUA,ACT_HORA,ACT_ESTA,FOR_NOTA,RMT_NOTA,RUT_FILE,DES_FILE"));
    nfile->add({kUser, kStamp, QStringLiteral("A"), form, 2, QStringLiteral("/srv/zelta/documentos/estatutos.pdf"),
                QStringLiteral("Estatutos vigentes")});
    nfile->finish();

    auto logbo = into("GN_LOGBO", QStringLiteral("OPE_LOGB,USU_LOGB,FEC_LOGB,TAB_LOGB,DES_LOGB,IPS_LOGB,EQU_LOGB,COD_EMPL"));
    // The new value in the text matches the DIR_SIND written by demoUnion(), so the log agrees
    // with the union's row; a change to one needs the other.
    logbo->add({QStringLiteral("E"), kUser, kStamp, QStringLiteral("BP_SINDI"),
                QStringLiteral("Dirección: Anterior = Calle 26 # 68-35, Actual = Calle 26 # 68-35 Oficina 402\r\n"),
                QStringLiteral("127.0.0.1"), QStringLiteral("zelta-demo"), QVariant()});
    logbo->finish();
}

// The order carries data: nodes before the people placed on them, people before the union that
// enrols them. Of these steps only employees() and moreUnions() draw random numbers.
void Generator::run()
{
    companiesAndUsers();
    trees();
    jobsAndEntities();
    employees();
    demoUnion();
    moreUnions();
    notesWorkflowAndItems();
}

} // namespace

// A variable that is set but empty counts as not set, so the password cannot be made empty this
// way.
QString demoPassword()
{
    const QString fromEnv = qEnvironmentVariable("ZELTA_DEMO_PASSWORD");
    return fromEnv.isEmpty() ? QStringLiteral("zelta-demo") : fromEnv;
}

// Writes into tables that must exist already. The caller must not have a transaction open on the
// connection, as this opens and ends its own.
void generate(QSqlDatabase &db, const Options &options)
{
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        Generator(db, options).run();
    } catch (...) {
        // Undoes the rows of the steps already finished, then passes the original exception on
        // unchanged.
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
    // Fresh tables have no statistics; without them the planner joins the
    // personnel tables badly. On PostgreSQL only the suite's own tables: a
    // role that owns nothing else would get a warning for every table of the
    // catalog. SQLite's ANALYZE covers the one file.
    QString analyze = QStringLiteral("ANALYZE");
    if (SqlDialect::engineOf(db) == Engine::Postgres) {
        QStringList names;
        for (const Schema::Table &t : Schema::tables())
            names << t.name;
        analyze += QLatin1Char(' ') + names.join(QStringLiteral(", "));
    }
    QSqlQuery q(db);
    // Runs after the commit, so an exception from here means missing statistics and not missing
    // data: the generated rows stay.
    if (!q.exec(analyze))
        throw EDatabaseError(q.lastError().text());
}

void generate(QSqlDatabase &db) { generate(db, Options{}); }

// employees is the total for both companies, split four to one, while unions counts the detailed
// one as the first: 5000 asks for it plus 4999 plain ones.
void generateLarge(QSqlDatabase &db, int employees, int unions)
{
    Options o;
    o.employees = employees;
    o.unions = unions;
    generate(db, o);
}

} // namespace DemoData
