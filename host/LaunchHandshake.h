#pragma once
// What the host leaves behind before it loads a screen, so the screen can
// tell it was started from the host's menu:
//  - the launch token, for one use, through the parameters library
//    (ZOpParams.dll), or in the registry value DuRuzOdudAzi\CusVerZ when that
//    library is not there;
//  - the handshake key SOFTWARE\ZELTA\<module code> with the integer values
//    HANDLE (the handshake number of the profile string) and ADMON (the host
//    window the screen sends its messages to).
// The screen takes the token and deletes the key; Withdraw() takes away what
// a screen that failed to start left untouched.

#include <QString>
#include <QtGlobal>

namespace LaunchHandshake {

// Where the token went.
enum class TTokenPlace { Library, Registry };

// "SOFTWARE\ZELTA\" + module code.
QString KeyPath(const QString &modulo);

// A new opaque token (it carries no secret: only whether one is there matters).
QString NewToken();

// Leaves `token` for the next screen start: through the library when it is
// there, else in the registry (EOutOfResources when that cannot be written).
TTokenPlace LeaveToken(const QString &token);

// Writes HANDLE and ADMON under the module's key, creating it. `numero` is
// the profile's handshake number (a positive 32-bit integer as text,
// EConvertError otherwise); the window id is kept as its low 32 bits.
void WriteKey(const QString &modulo, const QString &numero, quintptr hostWindow);

// Takes away the token (in both places) and the module's key.
void Withdraw(const QString &modulo);

} // namespace LaunchHandshake
