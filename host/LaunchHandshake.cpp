/*
 * Leaves the marks a starting screen looks for, a token and a registry key for its module, and
 * takes them back. The token goes through the library's SetParams when that entry resolves, and
 * into a registry value otherwise. Withdraw is not told which way was taken, so it clears both
 * places.
 */
#include "host/LaunchHandshake.h"

#include "companions/ZCompanionContract.h"
#include "platform/Exceptions.h"
#include "platform/Libraries.h"
#include "platform/Registry.h"

#include <QUuid>

namespace LaunchHandshake {
namespace {

const QString kTokenKey = QStringLiteral("DuRuzOdudAzi");
const QString kTokenValue = QStringLiteral("CusVerZ");

ZSetParamsFn setParams()
{
    Libraries::THandle lib = Libraries::tryLoad(QStringLiteral("ZOpParams.dll"));
    return Libraries::resolveAs<ZSetParamsFn>(lib, "SetParams");
}

void writeRegistryToken(const QString &token)
{
    TRegistry reg;
    reg.OpenKey(kTokenKey, true);
    reg.WriteString(kTokenValue, token);
}

} // namespace

QString KeyPath(const QString &modulo)
{
    return QStringLiteral("SOFTWARE\\ZELTA\\") + modulo;
}

QString NewToken()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

TTokenPlace LeaveToken(const QString &token)
{
    if (ZSetParamsFn set = setParams()) {
        set(reinterpret_cast<const ZWideChar *>(token.utf16()));
        return TTokenPlace::Library;
    }
    writeRegistryToken(token);
    return TTokenPlace::Registry;
}

void WriteKey(const QString &modulo, const QString &numero, quintptr hostWindow)
{
    bool ok = false;
    const int handle = numero.toInt(&ok);
    // toInt also fails on text outside the int range, so "2147483648" is refused like "abc" or
    // "0", and before the registry is touched.
    if (!ok || handle <= 0)
        throw EConvertError(QStringLiteral("'%1' is not a valid handshake number").arg(numero));
    TRegistry reg;
    reg.OpenKey(KeyPath(modulo), true);
    reg.WriteInteger(QStringLiteral("HANDLE"), handle);
    // Stored as a signed value: window id 0x80000001 is written as -2147483647, so a reader has to
    // convert it back to unsigned.
    reg.WriteInteger(QStringLiteral("ADMON"), int(quint32(hostWindow)));
}

void Withdraw(const QString &modulo)
{
    if (ZSetParamsFn set = setParams())
        set(nullptr);
    TRegistry reg;
    // Opened without creating, so a key that was not there stays absent.
    if (reg.OpenKey(kTokenKey, false) && reg.ValueExists(kTokenValue))
        reg.WriteString(kTokenValue, QString());
    reg.CloseKey();
    if (reg.KeyExists(KeyPath(modulo)))
        reg.DeleteKey(KeyPath(modulo));
}

} // namespace LaunchHandshake
