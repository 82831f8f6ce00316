/*
 * Loads the companion libraries on demand and calls the launch-token and error entries for a
 * screen. A fixed table gives each library its file name and, for a required one, the message
 * raised when loading fails. Load keeps the handles in m_handles, and Entry goes through Load, so
 * asking for an entry is enough to open its library. TomarTokenLanzamiento and MostrarError build
 * on Entry and convert between QString and the UTF-16 texts of the contract.
 */
#include "companions/CompanionLibraries.h"

#include "platform/Exceptions.h"

namespace {

struct TCompanionInfo {
    const char *fileName;
    const char *loadError; // UTF-8; null for an optional library
};

const TCompanionInfo &info(TCompanion companion)
{
    // Rows must stand in the order of TCompanion, whose value is the index: TCompanion::Error is 1
    // and picks ZOpError.dll.
    static const TCompanionInfo table[CompanionCount] = {
        {"ZOpParams.dll", nullptr},
        {"ZOpError.dll", "No se ha sido posible cargar la librería de Errores: ZOpError.dll."},
        {"ZOpManRepo.dll", "No se ha sido posible cargar la librería de Reportes: ZOpManRepo.dll."},
        {"ZOprGrafica.dll", "No se ha sido posible cargar la librería Gráficos: ZOprGrafica.dll."},
        {"ZOpDReport.dll",
         "No se ha sido posible cargar la librería de reportes dinámicos: ZOpDReport.dll."},
        {"ZOpGnFunci.dll",
         "No se ha sido posible cargar la librería Combinación con Word: ZOpGnFunci.dll."},
        {"ZOpCorreo.dll", "No se ha sido posible cargar la librería de Correos: ZOpCorreo.dll."},
        {"ZOpNota.dll", nullptr},
    };
    return table[int(companion)];
}

// The result points into the string's own buffer, so the QString must outlive the pointer and stay
// unchanged.
const ZWideChar *textOrNull(const QString &text)
{
    return reinterpret_cast<const ZWideChar *>(text.utf16());
}

} // namespace

QString CompanionFileName(TCompanion companion)
{
    return QString::fromLatin1(info(companion).fileName);
}

QString CompanionLoadError(TCompanion companion)
{
    const char *text = info(companion).loadError;
    return text ? QString::fromUtf8(text) : QString();
}

ZWideChar CompanionErrorKind(const Exception *error)
{
    // The first matching class wins, derived classes included; the EOutOfResources that Load
    // throws therefore gives "R".
    if (!error)
        return u'G';
    if (dynamic_cast<const EOutOfResources *>(error))
        return u'R';
    if (dynamic_cast<const EDatabaseError *>(error))
        return u'D';
    if (dynamic_cast<const EConvertError *>(error))
        return u'C';
    return u'X';
}

TCompanionLibraries::TCompanionLibraries(FileNameOf fileNameOf) : m_fileNameOf(std::move(fileNameOf))
{
}

Libraries::THandle TCompanionLibraries::Load(TCompanion companion)
{
    Libraries::THandle &kept = m_handles[size_t(companion)];
    if (kept)
        return kept;
    // A failed load leaves the slot null, so the next call tries again.
    kept = Libraries::tryLoad(m_fileNameOf(companion));
    if (!kept) {
        const QString error = CompanionLoadError(companion);
        if (!error.isEmpty())
            throw EOutOfResources(error);
    }
    return kept;
}

Libraries::THandle TCompanionLibraries::Handle(TCompanion companion) const
{
    return m_handles[size_t(companion)];
}

QString TCompanionLibraries::TomarTokenLanzamiento()
{
    QString token;
    // The token is read before SetParams clears it; the other order would lose it.
    if (auto getParams = Entry<ZGetParamsFn>(TCompanion::Params, "GetParams")) {
        ZWideStr text = nullptr;
        getParams(&text);
        token = WideStrToQString(text);
        WideStrFree(text);
    }
    if (auto setParams = Entry<ZSetParamsFn>(TCompanion::Params, "SetParams"))
        setParams(u"");
    return token;
}

bool TCompanionLibraries::MostrarError(quintptr formWindow, const QString &title, ZWideChar kind,
                                       const Exception *error)
{
    auto mostrar = Entry<ZPGnMostrarErrorFn>(TCompanion::Error, "PGnMostrarError");
    if (!mostrar)
        return false;
    // These locals own the texts that details points to, so they must live until mostrar returns.
    const QString className = error ? QString::fromLatin1(error->className()) : QString();
    const QString message = error ? error->message() : QString();
    ZCompanionError details{sizeof(ZCompanionError), textOrNull(className), textOrNull(message)};
    mostrar(formWindow, textOrNull(title), kind, 0, error ? &details : nullptr);
    return true;
}
