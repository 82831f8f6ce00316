#pragma once
// How the host limits the size of the screen's master form: the resize entries
// of the module reach the form through this interface, and the form turns the
// host's sizes into its maximum size with the margins below.

#include <QtGlobal>

class IMasterFormSizing {
public:
    virtual ~IMasterFormSizing() = default;
    // Maximum height := Alto - 18.
    virtual void CambiarAltura(int Alto) = 0;
    // Maximum height := Alto - 18; maximum width := Ancho - 2.
    virtual void CambiarTamano(int Alto, int Ancho) = 0;
};

namespace HostSize {
inline constexpr int MargenAlto = 18;
inline constexpr int MargenAncho = 2;
// The largest size a widget may be given (Qt's QWIDGETSIZE_MAX).
inline constexpr int Limite = (1 << 24) - 1;

// The host's size less the margin, kept between 0 and Limite so that any
// 32-bit size the host passes gives a valid widget limit.
constexpr int Maximo(int tamano, int margen)
{
    const qint64 value = qint64(tamano) - margen;
    return value < 0 ? 0 : value > Limite ? Limite : int(value);
}
constexpr int AltoMaximo(int Alto) { return Maximo(Alto, MargenAlto); }
constexpr int AnchoMaximo(int Ancho) { return Maximo(Ancho, MargenAncho); }
} // namespace HostSize
