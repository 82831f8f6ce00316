#pragma once
// The profile string the host hands to every screen, and the rights it gives.
//
// A profile is the company code (decimal digits), one user-type letter ("C",
// "D" or "A"), nine one-character flags ("S" yes, "N" no) and, after them, up
// to 20 digits of the host's handshake number:
//
//   12 D NNNNNSNSN 123   ->   "12DNNNNNSNSN123"
//
// The flags, in order: modify, insert, delete, query, print, group update
// record by record, group update of the whole query, group delete record by
// record, group delete of the whole query.

#include <QString>

// What is read from the profile before the login.
struct TProfile {
    QString empresa;       // the text before the letter
    QString tipoUsuario;   // "C", "D" or "A"; empty when nothing was read
    int posicion = -1;     // 0-based position of the letter; -1 when nothing was read
};

// An empty profile reads nothing. Otherwise the letter is the first "C", else
// the first "D", else the first "A"; a profile with none of them raises
// Exception("Tipo de Usuario Invalido").
TProfile ReadProfile(const QString &perfil);

// The handshake number: up to 20 characters from the tenth character after
// the user-type letter; "0" when there are none.
QString HandshakeNumber(const QString &perfil, int posicion);

// Whether the integer HANDLE of the host's handshake key is the profile's
// handshake number, compared as numbers: leading zeros do not count, and a
// number of up to 20 digits (beyond 64 bits) is compared digit by digit. A
// number with anything but decimal digits matches nothing.
bool HandshakeMatches(qint64 handle, const QString &numero);

// The nine rights, "S" or "N".
struct TRights {
    QString modificar = QStringLiteral("N");
    QString adicionar = QStringLiteral("N");
    QString borrar = QStringLiteral("N");
    QString consultar = QStringLiteral("N");
    QString imprimir = QStringLiteral("N");
    QString actualizaRegistro = QStringLiteral("N");   // group update, record by record
    QString actualizaGeneral = QStringLiteral("N");    // group update of the whole query
    QString borraRegistro = QStringLiteral("N");       // group delete, record by record
    QString borraGeneral = QStringLiteral("N");        // group delete of the whole query
    bool auditor = false;                              // user type "A"

    // Rights as "SSSSSNNNN", in the profile's order (for messages and tests).
    QString text() const;
};

// Reads, at the letter position kept from the host's profile, the letter and
// the nine flags that follow it in `perfil` (the profile the server returned):
//  - "C" with nine flags: each right is its flag;
//  - "D": rights 1 to 5 "S", rights 6 to 9 from flags 6 to 9;
//  - "A": query and print "S", everything else "N", auditor;
//  - anything else (another letter, no letter, "C" without nine flags): all "N".
// Then the query rule: without the query right, modify and print are "N" too.
TRights ReadRights(const QString &perfil, int posicion);

// Buttons of a record navigator that the rights act on.
enum TRightsButton : unsigned {
    rbFirst = 1u << 0,
    rbPrior = 1u << 1,
    rbNext = 1u << 2,
    rbLast = 1u << 3,
    rbInsert = 1u << 4,
    rbDelete = 1u << 5,
    rbEdit = 1u << 6,
    rbPost = 1u << 7,
    rbCancel = 1u << 8,
};
using TRightsButtons = unsigned;
inline constexpr TRightsButtons rbAll =
    rbFirst | rbPrior | rbNext | rbLast | rbInsert | rbDelete | rbEdit | rbPost | rbCancel;

// What the rights do to the screen.
struct TRightsEffect {
    TRightsButtons hiddenButtons = 0;   // taken off every navigator the rights reach
    bool autoEdit = true;               // the data sources enter edit mode by themselves
    bool readOnly = false;              // the datasets become read-only
    bool queryEnabled = true;           // the query-by-example launcher
    bool printEnabled = true;           // reports, preview, graphs, exports
    bool borradoGrupo = false;          // "Borrado en Grupo" and its two entries
    bool borradoRegistro = false;
    bool borradoGeneral = false;
    bool actualizacionGrupo = false;    // "Actualizacion en Grupo" and its two entries
    bool actualizacionRegistro = false;
    bool actualizacionGeneral = false;
};
TRightsEffect EffectOf(const TRights &rights);
