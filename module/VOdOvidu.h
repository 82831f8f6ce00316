#pragma once
// The module library's entry points, as the host calls them. Two families side
// by side: the plain names take and give length-prefixed wide strings
// (platform/WideStrings.h), the names ending in "W" take NUL-terminated UTF-16
// texts. A window handle is the native window id, an integer of pointer size.
//
// No error leaves an entry point. An entry that fails (a load whose screen could
// not start, a size text that is not a number) returns its empty result and
// leaves the error's text in the dynamic property ZOP_LAST_ERROR_PROPERTY of the
// process's QCoreApplication, where the host reads it to show it. Each call of
// an entry that can fail clears the property first.

#include "platform/WideStrings.h"

#include <stdint.h>

#if defined(__GNUC__)
#define ZELTA_MODULE_EXPORT __attribute__((visibility("default")))
#else
#define ZELTA_MODULE_EXPORT
#endif

// The property of the QCoreApplication object that holds the last entry error.
#define ZOP_LAST_ERROR_PROPERTY "ZOpLastError"

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t ZOpWindowHandle;

// Load: stores the session texts (protocol, login datum, server computer,
// user code, the value that accompanies it, profile, launch condition,
// "version;date"), creates the screen's objects and returns the form's window
// handle; 0 when there is no form or the start failed.
ZELTA_MODULE_EXPORT ZOpWindowHandle ZOpLoadDll(ZOpWindowHandle host, ZWideStr protocolo,
                                               ZWideStr login, ZWideStr servidor,
                                               ZWideStr usuario, ZWideStr clave, ZWideStr perfil,
                                               ZWideStr condicion, ZWideStr versionFecha);
ZELTA_MODULE_EXPORT ZOpWindowHandle ZOpLoadDllW(ZOpWindowHandle host, const ZWideChar *protocolo,
                                                const ZWideChar *login, const ZWideChar *servidor,
                                                const ZWideChar *usuario, const ZWideChar *clave,
                                                const ZWideChar *perfil,
                                                const ZWideChar *condicion,
                                                const ZWideChar *versionFecha);
// Closes and frees the screen's objects; nothing when none exist.
ZELTA_MODULE_EXPORT void ZOpUnLoadDll(void);

// Identity of the local server component. The plain getters return a new
// string the caller frees with WideStrFree; the W getters write the address of
// a constant text of the module that the caller must neither free nor change.
ZELTA_MODULE_EXPORT ZWideStr getServerGuidNet(void);
ZELTA_MODULE_EXPORT ZWideStr getServerNameNet(void);
ZELTA_MODULE_EXPORT ZWideStr getServerPublicT(void);
ZELTA_MODULE_EXPORT void getServerGuidNetW(const ZWideChar **text);
ZELTA_MODULE_EXPORT void getServerNameNetW(const ZWideChar **text);
ZELTA_MODULE_EXPORT void getServerPublicTW(const ZWideChar **text);

// Size limits of the screen's form from the host's sizes in pixels (height
// less 18, width less 2). Nothing happens while no form exists.
ZELTA_MODULE_EXPORT void CambiarAltura(int32_t Alto);
ZELTA_MODULE_EXPORT void CambiarTamano(int32_t Alto, int32_t Ancho);
// The same with the sizes as decimal texts; a text that is not a whole number
// changes nothing and leaves the conversion error.
ZELTA_MODULE_EXPORT void CambiarTamanoW(const ZWideChar *Alto, const ZWideChar *Ancho);

// Creates a plain master form for the given host window and returns it (a
// QWidget*); null when the module carries no master form or it failed.
ZELTA_MODULE_EXPORT void *PFormCreate(ZOpWindowHandle host);

// Function types for callers that resolve the entries by name.
typedef ZOpWindowHandle (*ZOpLoadDllFn)(ZOpWindowHandle, ZWideStr, ZWideStr, ZWideStr, ZWideStr,
                                        ZWideStr, ZWideStr, ZWideStr, ZWideStr);
typedef ZOpWindowHandle (*ZOpLoadDllWFn)(ZOpWindowHandle, const ZWideChar *, const ZWideChar *,
                                         const ZWideChar *, const ZWideChar *, const ZWideChar *,
                                         const ZWideChar *, const ZWideChar *, const ZWideChar *);
typedef void (*ZOpUnLoadDllFn)(void);
typedef ZWideStr (*ZOpGetServerTextFn)(void);
typedef void (*ZOpGetServerTextWFn)(const ZWideChar **);
typedef void (*ZOpCambiarAlturaFn)(int32_t);
typedef void (*ZOpCambiarTamanoFn)(int32_t, int32_t);
typedef void (*ZOpCambiarTamanoWFn)(const ZWideChar *, const ZWideChar *);
typedef void *(*ZOpPFormCreateFn)(ZOpWindowHandle);

#ifdef __cplusplus
}
#endif
