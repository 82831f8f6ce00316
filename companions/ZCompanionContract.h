#pragma once
// The entries of the suite's companion libraries, as the screens call them:
// C linkage, arguments in the order below. Texts are UTF-16: arguments are
// NUL-terminated (a length-prefixed wide string qualifies), results are
// length-prefixed wide strings the caller frees with WideStrFree. A window is
// the native window id; a connection, dataset, form or string list is the
// caller's object, handed over as an opaque pointer; a connection is the
// screen's TCustomRemoteServer, a dataset a ZCompanionDataset.
//
//   ZOpParams.dll     GetParams, SetParams
//   ZOpError.dll      PGnMostrarError
//   ZOpManRepo.dll    MostrarPantalla
//   ZOprGrafica.dll   FGenerarGrafica, FEditarGraficaDinamica,
//                     FEliminarGraficaDinamica, FAbrirGraficaDinamica
//   ZOpDReport.dll    CrearReporteDinamico, EliminarReporteDinamico,
//                     EditarReporteDinamico, AbrirReporteDinamico
//   ZOpGnFunci.dll    CrearCombinacionWord, EliminarCombinacionWord,
//                     EditarCombinacionWord, AbrirCombinacionWord
//   ZOpCorreo.dll     FGenerarCorreo
//   ZOpNota.dll       PImprimirNota

#include "platform/WideStrings.h"

#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#if defined(__GNUC__)
#define ZCOMPANION_EXPORT __attribute__((visibility("default")))
#else
#define ZCOMPANION_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef uintptr_t ZCompanionWindow;
typedef void *ZCompanionObject;
typedef const ZWideChar *ZCompanionText;

// The error PGnMostrarError shows: its class and its message. Null for an
// error without an exception object (kind "G").
typedef struct ZCompanionError {
    uint32_t structSize;       // sizeof(ZCompanionError), for later growth
    ZCompanionText className;  // "EDatabaseError", ...
    ZCompanionText message;
} ZCompanionError;

// The rows a screen hands to a library as `ds`: the dataset's visible
// fields and every row of it as texts (null: no value), row after row, with
// the record the screen stands on. Valid for the duration of the call.
typedef struct ZCompanionDataset {
    uint32_t structSize;            // sizeof(ZCompanionDataset), for later growth
    int32_t fieldCount;
    const ZCompanionText *fieldNames;   // "NOM_SIND", ...
    const ZCompanionText *fieldLabels;  // the titles the screen shows
    const uint8_t *fieldNumeric;        // 1 for a numeric field
    int32_t rowCount;
    const ZCompanionText *values;       // rowCount * fieldCount texts
    int32_t currentRow;                 // 0-based; -1 when the dataset is empty
} ZCompanionDataset;

// ZOpManRepo.dll, optional entry called before MostrarPantalla: the screen
// the report manager lists and runs the stored items of (app, conn, emp, mod,
// usr, key, tit, ds, sql).
typedef void (*ZAsignarPantallaFn)(ZCompanionWindow app, ZCompanionObject conn, int16_t emp,
                                   ZCompanionText mod, ZCompanionText usr, ZCompanionText key,
                                   ZCompanionText tit, const ZCompanionDataset *ds, ZCompanionText sql);

// ZOpParams.dll: the launch token the host leaves for one screen start.
// Writes a new string with the token, or null when there is none; the token is
// used up by the call.
typedef void (*ZGetParamsFn)(ZWideStr *token);
// Leaves a token (an empty or null text takes any token away).
typedef void (*ZSetParamsFn)(ZCompanionText token);

// ZOpError.dll: form window, screen title, kind letter ("R" resources, "D"
// database, "C" conversion, "X" other, "G" no exception), 0, the error.
typedef void (*ZPGnMostrarErrorFn)(ZCompanionWindow form, ZCompanionText title, ZWideChar kind,
                                   int32_t reserved, const ZCompanionError *error);

// ZOpManRepo.dll
typedef void (*ZMostrarPantallaFn)(void);

// ZOprGrafica.dll: app, conn, ds, mod, usr / app, conn, mod / app, conn, graph, ds, mod.
typedef bool (*ZFGenerarGraficaFn)(ZCompanionWindow app, ZCompanionObject conn,
                                   ZCompanionObject ds, ZCompanionText mod, ZCompanionText usr);
typedef bool (*ZFEditarGraficaDinamicaFn)(ZCompanionWindow app, ZCompanionObject conn,
                                          ZCompanionText mod);
typedef bool (*ZFEliminarGraficaDinamicaFn)(ZCompanionWindow app, ZCompanionObject conn,
                                            ZCompanionText mod);
typedef bool (*ZFAbrirGraficaDinamicaFn)(ZCompanionWindow app, ZCompanionObject conn,
                                         int32_t graph, ZCompanionObject ds, ZCompanionText mod);

// ZOpDReport.dll: app, the form, conn, emp, mod, usr, key, then as listed.
typedef void (*ZCrearReporteDinamicoFn)(ZCompanionWindow app, ZCompanionObject form,
                                        ZCompanionObject conn, int16_t emp, ZCompanionText mod,
                                        ZCompanionText usr, ZCompanionText key,
                                        ZCompanionText frm, ZCompanionText tit, bool auditor,
                                        ZCompanionObject ds, ZCompanionText sql, bool *changed);
typedef void (*ZEliminarReporteDinamicoFn)(ZCompanionWindow app, ZCompanionObject form,
                                           ZCompanionObject conn, int16_t emp,
                                           ZCompanionText mod, ZCompanionText usr,
                                           ZCompanionText key, ZCompanionText frm,
                                           ZCompanionText tit, bool *changed);
typedef void (*ZEditarReporteDinamicoFn)(ZCompanionWindow app, ZCompanionObject form,
                                         ZCompanionObject conn, int16_t emp, ZCompanionText mod,
                                         ZCompanionText usr, ZCompanionText key,
                                         ZCompanionText frm, ZCompanionText tit);
typedef void (*ZAbrirReporteDinamicoFn)(ZCompanionWindow app, ZCompanionObject form,
                                        ZCompanionObject conn, int16_t emp, ZCompanionText mod,
                                        ZCompanionText usr, ZCompanionText key,
                                        ZCompanionText tit, int32_t report, ZCompanionObject ds,
                                        ZCompanionText sql);

// ZOpGnFunci.dll: app, conn, emp, mod, usr, key, frm, then as listed.
typedef void (*ZCrearCombinacionWordFn)(ZCompanionWindow app, ZCompanionObject conn, int16_t emp,
                                        ZCompanionText mod, ZCompanionText usr,
                                        ZCompanionText key, ZCompanionText frm,
                                        ZCompanionText tit, ZCompanionObject list, bool auditor,
                                        ZCompanionObject ds, bool *changed);
typedef void (*ZEliminarCombinacionWordFn)(ZCompanionWindow app, ZCompanionObject conn,
                                           int16_t emp, ZCompanionText mod, ZCompanionText usr,
                                           ZCompanionText key, ZCompanionText frm,
                                           ZCompanionText tit, ZCompanionObject list,
                                           bool *changed);
typedef void (*ZEditarCombinacionWordFn)(ZCompanionWindow app, ZCompanionObject conn, int16_t emp,
                                         ZCompanionText mod, ZCompanionText usr,
                                         ZCompanionText key, ZCompanionText frm,
                                         ZCompanionText tit, ZCompanionObject list);
typedef void (*ZAbrirCombinacionWordFn)(ZCompanionWindow app, ZCompanionObject conn, int16_t emp,
                                        ZCompanionText mod, ZCompanionText usr,
                                        ZCompanionText key, ZCompanionText frm, int32_t merge,
                                        ZCompanionObject list, ZCompanionObject ds);

// ZOpCorreo.dll: app, conn, mod, usr, key, sql.
typedef bool (*ZFGenerarCorreoFn)(ZCompanionWindow app, ZCompanionObject conn, ZCompanionText mod,
                                  ZCompanionText usr, ZCompanionText key, ZCompanionText sql);

// ZOpNota.dll: app, the notes dataset's connection, user, form name, field
// name, value, alias name, the statement that fills the notes dataset.
typedef void (*ZPImprimirNotaFn)(ZCompanionWindow app, ZCompanionObject conn, ZCompanionText usr,
                                 ZCompanionText form, ZCompanionText field, ZCompanionText value,
                                 ZCompanionText alias, ZCompanionText sql);

#ifdef __cplusplus
}
#endif
