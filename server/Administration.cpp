/*
 * Administers users and companies directly on the database with bound SQL statements. The writing
 * operations check their arguments, then look up the rows concerned, and only then write, so a
 * refusal leaves the tables as they were. Check functions return their message, which lets callers
 * test input without a database; the operations turn it into an exception. A user must exist
 * before setPassword, setRights or setCompanies can change it, and the last two replace the user's
 * rows in a transaction. listUsers gathers the result and formatUsers lays it out as text.
 */
#include "server/Administration.h"

#include "platform/Exceptions.h"
#include "server/DemoData.h"
#include "server/PasswordHash.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace Administration {

namespace {

// In the order of the letters of a rights string: the first is PER_MODI, the ninth PER_BOGE.
// setRights writes and listUsers reads by this position, so reordering the list would give the
// letters other meanings.
const QStringList kRightColumns = {QStringLiteral("PER_MODI"), QStringLiteral("PER_ADIC"), QStringLiteral("PER_BORR"),
                                   QStringLiteral("PER_CONS"), QStringLiteral("PER_IMPR"), QStringLiteral("PER_ACRE"),
                                   QStringLiteral("PER_ACGE"), QStringLiteral("PER_BORE"), QStringLiteral("PER_BOGE")};

QString moduleOr(const QString &program)
{
    return program.isEmpty() ? QString::fromLatin1(DemoData::kModule) : program;
}

// Turns the text of a check function into an exception; empty text means accepted.
void refuseIf(const QString &message)
{
    if (!message.isEmpty())
        throw Exception(message);
}

// Values are bound to the ? marks in list order, so the list must follow the SQL. The query comes
// back placed before its first row, and a caller that reads it must call next first.
QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw EDatabaseError(QStringLiteral("La base de datos rechaza la orden: %1").arg(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw EDatabaseError(QStringLiteral("La base de datos rechaza la orden: %1").arg(q.lastError().text()));
    return q;
}

bool exists(QSqlDatabase &db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q = run(db, sql, values);
    return q.next();
}

void requireUser(QSqlDatabase &db, const QString &code)
{
    if (!exists(db, QStringLiteral("SELECT 1 FROM GN_USUAR WHERE COD_USUA = ?"), {code}))
        throw Exception(QStringLiteral("El usuario %1 no existe").arg(code));
}

// Several statements as one: all or none.
template <typename F>
void inTransaction(QSqlDatabase &db, F work)
{
    if (!db.transaction())
        throw EDatabaseError(QStringLiteral("No se puede abrir la transacción: %1").arg(db.lastError().text()));
    try {
        work();
    } catch (...) {
        // Undoes what work had done so far, then passes the same exception on to the caller.
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw EDatabaseError(QStringLiteral("No se puede confirmar la transacción: %1").arg(db.lastError().text()));
}

} // namespace

QString checkUserCode(const QString &code)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Z0-9_]{1,8}$"));
    if (!valid.match(code).hasMatch())
        return QStringLiteral("El código de usuario \"%1\" no vale: de 1 a 8 letras mayúsculas, cifras o _")
            .arg(code);
    return QString();
}

QString checkUserType(const QString &type)
{
    if (type == QLatin1String("C") || type == QLatin1String("D") || type == QLatin1String("A"))
        return QString();
    return QStringLiteral("El tipo de usuario \"%1\" no vale: C (derechos de los permisos), D (todos los "
                          "derechos de registro) o A (auditor)")
        .arg(type);
}

QString checkRights(const QString &rights)
{
    static const QRegularExpression valid(QStringLiteral("^[SN]{9}$"));
    if (!valid.match(rights).hasMatch())
        return QStringLiteral("Los permisos \"%1\" no valen: nueve letras S o N (modificar, adicionar, borrar, "
                              "consultar, imprimir, actualización en grupo por registro y general, borrado en "
                              "grupo por registro y general)")
            .arg(rights);
    return QString();
}

QString checkPassword(const QString &password)
{
    if (password.size() < 8)
        return QStringLiteral("La contraseña es demasiado corta: al menos 8 caracteres");
    return QString();
}

QList<int> parseCompanies(const QString &text, QString *error)
{
    QList<int> companies;
    // Empty parts are kept so that "1,,2" or a trailing comma fails as a number instead of being
    // skipped. Empty text gives one empty part and is refused too.
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const int code = part.trimmed().toInt(&ok);
        if (!ok || code <= 0 || code > 32767) {
            if (error)
                *error = QStringLiteral("Las empresas \"%1\" no valen: códigos separados por comas, como 1,2").arg(text);
            // One bad part discards the codes already read, so an empty list means refusal even
            // when the caller passed no error pointer.
            return {};
        }
        // Repeats are dropped and the order kept: "2,1,2" gives {2, 1}. The order matters because
        // setCompanies makes the first one the starting company.
        if (!companies.contains(code))
            companies << code;
    }
    if (error)
        error->clear();
    return companies;
}

void createCompany(QSqlDatabase &db, int code, const QString &shortName, const QString &name, double taxId)
{
    // The same range as in parseCompanies, so a company created here can also be assigned from
    // text.
    if (code <= 0 || code > 32767)
        throw Exception(QStringLiteral("El código de empresa %1 no vale: de 1 a 32767").arg(code));
    // Blankness is judged on the trimmed text, length on the text as given, which is also what is
    // stored.
    if (shortName.trimmed().isEmpty() || shortName.size() > 10)
        throw Exception(QStringLiteral("La sigla de la empresa debe tener de 1 a 10 caracteres"));
    if (name.trimmed().isEmpty() || name.size() > 80)
        throw Exception(QStringLiteral("El nombre de la empresa debe tener de 1 a 80 caracteres"));
    if (exists(db, QStringLiteral("SELECT 1 FROM GN_EMPRE WHERE COD_EMPR = ?"), {code}))
        throw Exception(QStringLiteral("La empresa %1 ya existe").arg(code));
    run(db, QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, INI_EMPR, NOM_EMPR, NIT_EMPR) VALUES (?, ?, ?, ?)"),
        {code, shortName, name, taxId});
}

void createUser(QSqlDatabase &db, const QString &code, const QString &name, const QString &type,
                const QString &password)
{
    refuseIf(checkUserCode(code));
    refuseIf(checkUserType(type));
    refuseIf(checkPassword(password));
    if (name.trimmed().isEmpty() || name.size() > 40)
        throw Exception(QStringLiteral("El nombre del usuario debe tener de 1 a 40 caracteres"));
    if (exists(db, QStringLiteral("SELECT 1 FROM GN_USUAR WHERE COD_USUA = ?"), {code}))
        throw Exception(QStringLiteral("El usuario %1 ya existe: para otra contraseña use user-password").arg(code));
    // The new user gets state 'A'. Companies and rights are not written here; setCompanies and
    // setRights add them afterwards.
    run(db, QStringLiteral("INSERT INTO GN_USUAR (COD_USUA, NOM_USUA, TIP_USUA, EST_USUA, PAS_HASH) "
                           "VALUES (?, ?, ?, 'A', ?)"),
        {code, name, type, PasswordHash::hash(password)});
}

void setPassword(QSqlDatabase &db, const QString &code, const QString &password)
{
    refuseIf(checkPassword(password));
    // An UPDATE that matches no row is not an SQL error, so an unknown user would otherwise look
    // like success.
    requireUser(db, code);
    run(db, QStringLiteral("UPDATE GN_USUAR SET PAS_HASH = ? WHERE COD_USUA = ?"), {PasswordHash::hash(password), code});
}

void setRights(QSqlDatabase &db, const QString &code, const QString &type, const QString &rights,
               const QString &program)
{
    // An empty type skips both this check and the update of TIP_USUA below.
    if (!type.isEmpty())
        refuseIf(checkUserType(type));
    refuseIf(checkRights(rights));
    requireUser(db, code);
    const QString prog = moduleOr(program);
    // Deleting and inserting works whether or not the user already had rights on this program. The
    // transaction keeps a failed insert from leaving the user without the old ones.
    inTransaction(db, [&] {
        if (!type.isEmpty())
            run(db, QStringLiteral("UPDATE GN_USUAR SET TIP_USUA = ? WHERE COD_USUA = ?"), {type, code});
        run(db, QStringLiteral("DELETE FROM GN_UPROG WHERE COD_USUA = ? AND COD_PROG = ?"), {code, prog});
        // Two keys and nine letters fill the eleven ? marks: "SNNSNNNNN" sets PER_MODI and
        // PER_CONS to S and the other rights to N.
        QVariantList values{code, prog};
        for (const QChar c : rights)
            values << QString(c);
        run(db,
            QStringLiteral("INSERT INTO GN_UPROG (COD_USUA, COD_PROG, %1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                .arg(kRightColumns.join(QStringLiteral(", "))),
            values);
    });
}

void setCompanies(QSqlDatabase &db, const QString &code, const QList<int> &companies)
{
    // An empty list would delete the user's companies and leave first() below without an element
    // to take.
    if (companies.isEmpty())
        throw Exception(QStringLiteral("El usuario necesita al menos una empresa"));
    requireUser(db, code);
    for (int company : companies)
        if (!exists(db, QStringLiteral("SELECT 1 FROM GN_EMPRE WHERE COD_EMPR = ?"), {company}))
            throw Exception(QStringLiteral("La empresa %1 no existe: créela con company-add").arg(company));
    // The old rows, the new rows and the starting company change together, so COD_EMPR is always
    // one of the companies just assigned. The list {2, 1} gives two rows and a start in company 2.
    inTransaction(db, [&] {
        run(db, QStringLiteral("DELETE FROM GN_UEMPR WHERE COD_USUA = ?"), {code});
        for (int company : companies)
            run(db, QStringLiteral("INSERT INTO GN_UEMPR (COD_USUA, COD_EMPR) VALUES (?, ?)"), {code, company});
        run(db, QStringLiteral("UPDATE GN_USUAR SET COD_EMPR = ? WHERE COD_USUA = ?"), {companies.first(), code});
    });
}

QList<UserInfo> listUsers(QSqlDatabase &db, const QString &program)
{
    // The inner block ends the first query before the per-user queries below begin.
    QList<UserInfo> users;
    {
        // The hash column is never read.
        QSqlQuery q = run(db,
                          QStringLiteral("SELECT COD_USUA, NOM_USUA, TIP_USUA, EST_USUA, COD_EMPR FROM GN_USUAR "
                                         "ORDER BY COD_USUA"),
                          {});
        while (q.next())
            users.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toInt(), {}, {}});
    }
    for (UserInfo &u : users) {
        QSqlQuery c = run(db, QStringLiteral("SELECT COD_EMPR FROM GN_UEMPR WHERE COD_USUA = ? ORDER BY COD_EMPR"),
                          {u.code});
        while (c.next())
            u.companies << c.value(0).toInt();
        QSqlQuery r = run(db,
                          QStringLiteral("SELECT %1 FROM GN_UPROG WHERE COD_USUA = ? AND COD_PROG = ?")
                              .arg(kRightColumns.join(QStringLiteral(", "))),
                          {u.code, moduleOr(program)});
        // With no row for this program, rights stays empty, which formatUsers shows as "-".
        if (r.next())
            for (int i = 0; i < kRightColumns.size(); ++i)
                u.rights += r.value(i).toString().left(1);
    }
    return users;
}

QString formatUsers(const QList<UserInfo> &users)
{
    // Negative widths pad on the right, so columns are left-aligned. A longer value is not cut and
    // pushes the rest of its line along.
    QString text = QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                       .arg(QStringLiteral("USUARIO"), -8)
                       .arg(QStringLiteral("TIPO"), -4)
                       .arg(QStringLiteral("ESTADO"), -6)
                       .arg(QStringLiteral("PERMISOS"), -9)
                       .arg(QStringLiteral("EMPRESAS"), -12)
                       .arg(QStringLiteral("NOMBRE"));
    for (const UserInfo &u : users) {
        QStringList companies;
        for (int c : u.companies)
            companies << QString::number(c);
        // The name goes in last, so a "%1" inside it is not taken for a place marker by a later
        // arg.
        text += QStringLiteral("%1 %2 %3 %4 %5 %6\n")
                    .arg(u.code, -8)
                    .arg(u.type, -4)
                    .arg(u.state, -6)
                    .arg(u.rights.isEmpty() ? QStringLiteral("-") : u.rights, -9)
                    .arg(companies.isEmpty() ? QStringLiteral("-") : companies.join(QLatin1Char(',')), -12)
                    .arg(u.name);
    }
    return text;
}

} // namespace Administration
