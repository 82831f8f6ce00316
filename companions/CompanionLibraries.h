#pragma once
// The companion libraries as a screen uses them: each is loaded by its suite
// file name on first use and kept; a library the screen cannot do without
// raises its fixed message when it cannot be loaded, an optional one (the
// launch-token and note-printing libraries) just gives nothing; an entry a
// library lacks is skipped without a word.

#include "companions/ZCompanionContract.h"
#include "platform/Libraries.h"

#include <QString>
#include <array>
#include <functional>

class Exception;

enum class TCompanion { Params, Error, ManRepo, Grafica, DReport, GnFunci, Correo, Nota };
inline constexpr int CompanionCount = 8;

// "ZOpError.dll", ...
QString CompanionFileName(TCompanion companion);
// The text raised when a library cannot be loaded; empty for the optional ones.
QString CompanionLoadError(TCompanion companion);

// The kind letter the error library is given for an error: "R" out of
// resources, "D" database, "C" conversion, "X" any other, "G" none. (An
// out-of-memory error is "X" here; the caller raises it again instead.)
ZWideChar CompanionErrorKind(const Exception *error);

class TCompanionLibraries {
public:
    using FileNameOf = std::function<QString(TCompanion)>;
    // `fileNameOf` names the file of each library (tests point it elsewhere).
    explicit TCompanionLibraries(FileNameOf fileNameOf = CompanionFileName);

    // The library, loaded now if it is not yet. Exception with
    // CompanionLoadError() when a required library cannot be loaded; null for
    // an optional one.
    Libraries::THandle Load(TCompanion companion);
    // The handle kept for a library (null until it is loaded).
    Libraries::THandle Handle(TCompanion companion) const;

    // An entry of the library, loading it first; null when the library lacks it
    // (or an optional library is missing).
    template <class Fn>
    Fn Entry(TCompanion companion, const char *name)
    {
        return Libraries::resolveAs<Fn>(Load(companion), name);
    }

    // The launch token, used once: GetParams, then SetParams with an empty
    // text. Empty when the library or its entries are missing.
    QString TomarTokenLanzamiento();

    // Shows an error through the error library. Raises the library's load error
    // when it is missing; does nothing when it lacks PGnMostrarError.
    // Returns whether the entry was called.
    bool MostrarError(quintptr formWindow, const QString &title, ZWideChar kind,
                      const Exception *error);

private:
    FileNameOf m_fileNameOf;
    std::array<Libraries::THandle, CompanionCount> m_handles{};
};
