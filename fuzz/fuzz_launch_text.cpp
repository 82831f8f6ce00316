// The load entry's text rules on any text: the launch condition is a piece of
// the text that begins with AND, or nothing; the version split takes the text
// apart at its first two ";".

#include "FuzzInput.h"

#include "module/LaunchText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString t = fuzz::text(data, size);
    const QString condition = ExtraerCondicion(t);
    if (!condition.isEmpty()) {
        if (!condition.toUpper().startsWith(QLatin1String("AND")))
            fuzz::fail("the condition does not begin with AND:", condition);
        if (!t.contains(condition))
            fuzz::fail("the condition is not a piece of the text:", condition);
    }
    const VersionCliente v = SepararVersion(t);
    if (v.version.contains(QLatin1Char(';')) || v.fecha.contains(QLatin1Char(';')))
        fuzz::fail("a part of the version keeps a ';'");
    if (!t.startsWith(v.version))
        fuzz::fail("the version is not the start of the text");
    EsTextoNumerico(t);
    RecortarBlancos(t);
    const QStringList in = fuzz::parts(data, size, 2);
    const int n = size > 0 ? data[0] % 8 : 1;
    const int at = PosicionEnesima(in.at(0), in.at(1), n);
    if (at < 0 || at > in.at(1).size() || (at > 0 && !QStringView(in.at(1)).sliced(at - 1).startsWith(in.at(0))))
        fuzz::fail("the n-th position does not hold the text searched");
    return 0;
}
