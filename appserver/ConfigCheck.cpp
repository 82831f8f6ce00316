/*
 * Looks for what would keep the server from working, and gathers sentences instead of stopping
 * with an exception. The database half opens a connection through the caller's function, tries a
 * statement and then looks at the tables. The TLS half reads both files, parses them with OpenSSL
 * and tests that they match. The two halves share no state and can be called in either order.
 */
#include "appserver/ConfigCheck.h"

#include "platform/Exceptions.h"
#include "server/Database.h"
#include "server/Schema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

// The questions build on each other: connection, answer, schema. The first that fails ends the
// series, since the later ones would mean nothing.
QStringList CheckDatabase(const std::function<QSqlDatabase()> &open)
{
    QStringList problems;
    QSqlDatabase db;
    try {
        db = open();
    } catch (const Exception &e) {
        // There is nothing to close here, because the function threw instead of handing over a
        // connection.
        return {QStringLiteral("La base de datos no responde: %1").arg(e.message())};
    } catch (const std::exception &e) {
        return {QStringLiteral("La base de datos no responde: %1").arg(QString::fromUtf8(e.what()))};
    }
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT 1")) || !q.next()) {
        problems << QStringLiteral("La base de datos no responde: %1").arg(q.lastError().text());
    } else if (!Schema::schemaExists(db)) {
        // No table at all means a new database; some tables mean a partial one, for which creating
        // the schema is not the advice given.
        const QStringList present = Schema::existingTables(db);
        problems << (present.isEmpty()
                         ? QStringLiteral("La base de datos no tiene el esquema: créelo con --create-schema")
                         : QStringLiteral("La base de datos tiene el esquema incompleto (%1 tablas): revise su "
                                          "versión o restáurela")
                               .arg(present.size()));
    }
    // The query is dropped before the connection closes, so that nothing still uses the
    // connection's driver.
    q = QSqlQuery();
    Database::close(db);
    return problems;
}

namespace {

struct BioFree {
    void operator()(BIO *b) const { BIO_free(b); }
};
struct X509Free {
    void operator()(X509 *x) const { X509_free(x); }
};
struct KeyFree {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};

// The BIO reads the bytes in place without copying them, so the array must outlive it.
std::unique_ptr<BIO, BioFree> memoryBio(const QByteArray &bytes)
{
    return std::unique_ptr<BIO, BioFree>(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
}

bool readable(const QString &name, const QString &what, QByteArray &into, QStringList &problems)
{
    QFile file(name);
    // Certificates and keys are small; a larger file is not one.
    if (!file.open(QIODevice::ReadOnly)) {
        problems << QStringLiteral("No se puede leer %1 %2: %3").arg(what, name, file.errorString());
        return false;
    }
    // Reads 1,048,576 bytes at most, so a wrong name that points to a huge file does not fill the
    // memory.
    into = file.read(1 << 20);
    return true;
}

} // namespace

QStringList CheckTlsPair(const QByteArray &certPem, const QByteArray &keyPem, const QString &certName,
                         const QString &keyName)
{
    QStringList problems;
    auto certBio = memoryBio(certPem);
    // Takes the first certificate of the file, which in a server's chain is its own; the others
    // are not looked at.
    std::unique_ptr<X509, X509Free> cert(PEM_read_bio_X509(certBio.get(), nullptr, nullptr, nullptr));
    if (!cert)
        problems << QStringLiteral("El certificado %1 no es un certificado PEM").arg(certName);
    auto keyBio = memoryBio(keyPem);
    std::unique_ptr<EVP_PKEY, KeyFree> key(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    if (!key)
        problems << QStringLiteral("La clave %1 no es una clave privada PEM sin contraseña").arg(keyName);
    // Compared when both could be parsed; otherwise the messages above already tell the cause.
    if (cert && key && X509_check_private_key(cert.get(), key.get()) != 1)
        problems << QStringLiteral("La clave %1 no corresponde al certificado %2").arg(keyName, certName);
    // Failed parses leave entries in the thread's OpenSSL error queue, where a later call could
    // take them for its own.
    ERR_clear_error();
    return problems;
}

QStringList CheckTlsFiles(const QString &certFile, const QString &keyFile)
{
    if (certFile.isEmpty() && keyFile.isEmpty())
        return {};
    QStringList problems;
    if (certFile.isEmpty() || keyFile.isEmpty())
        return {QStringLiteral("TLS necesita el certificado y la clave (--cert y --key)")};
    QByteArray cert, key;
    // Both files are tried even if the first fails, so one run reports both.
    const bool haveCert = readable(certFile, QStringLiteral("el certificado"), cert, problems);
    const bool haveKey = readable(keyFile, QStringLiteral("la clave"), key, problems);
    if (haveCert && haveKey)
        problems << CheckTlsPair(cert, key, certFile, keyFile);
    return problems;
}
