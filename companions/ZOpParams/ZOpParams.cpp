// libZOpParams.so: the launch token the host leaves for one screen start.
#include "companions/LaunchToken.h"
#include "companions/ZCompanionContract.h"

#include <QtGlobal>
#include <exception>

extern "C" {

// The caller's pointer is cleared before the token is taken, so it reads null when there is no
// token or taking it fails.
ZCOMPANION_EXPORT void GetParams(ZWideStr *token)
{
    if (!token)
        return;
    *token = nullptr;
    try {
        const QString taken = LaunchToken::Take();
        if (!taken.isEmpty())
            *token = WideStrFromQString(taken);
    } catch (const std::exception &e) {
        qWarning("GetParams: %s", e.what());
    } catch (...) {
        qWarning("GetParams: unknown error");
    }
}

// Failures are logged and stop here, since an exception must not cross the C interface; the caller
// gets no sign of them.
ZCOMPANION_EXPORT void SetParams(ZCompanionText token)
{
    try {
        LaunchToken::Leave(WideCharsToQString(token));
    } catch (const std::exception &e) {
        qWarning("SetParams: %s", e.what());
    } catch (...) {
        qWarning("SetParams: unknown error");
    }
}

} // extern "C"
