// The profile string and the rights it gives, from any text: either the
// user-type error or a reading of nine rights that keeps the query rule.

#include "FuzzInput.h"

#include "framework/ProfileString.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList in = fuzz::parts(data, size, 2);
    TProfile profile;
    try {
        profile = ReadProfile(in.at(0));
    } catch (const Exception &) {
        return 0;
    }
    if (profile.posicion >= in.at(0).size())
        fuzz::fail("the letter lies past the profile");
    HandshakeNumber(in.at(0), profile.posicion);
    for (const QString &perfil : {in.at(0), in.at(1)}) {
        const TRights rights = ReadRights(perfil, profile.posicion);
        const QString text = rights.text();
        if (text.size() != 9)
            fuzz::fail("the rights are not nine:", text);
        // The query rule: without the query right nothing is modified or printed.
        const bool query = rights.consultar == QLatin1String("S");
        if (!query && (rights.modificar == QLatin1String("S") || rights.imprimir == QLatin1String("S")))
            fuzz::fail("modify or print without the query right:", text);
        const TRightsEffect effect = EffectOf(rights);
        if (effect.queryEnabled != query)
            fuzz::fail("the query launcher does not follow the query right:", text);
    }
    return 0;
}
