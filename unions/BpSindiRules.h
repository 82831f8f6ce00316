#pragma once
// Checks and texts of the union data module that need no dataset: the dates
// of a validity period, and the error of a detail that could not be loaded.

#include "data/AppServer.h"

#include <QString>

namespace BpSindiRules {

// Why a validity period running from `inicial` to `final` (FEC_INIC,
// FEC_FINA) cannot be saved: its last day is before its first. Empty when it
// can (a one-day period included); a missing date is left to the required
// check.
QString FechasVigencia(const Variant &inicial, const Variant &final);

// The error of a detail dataset whose load failed: the dataset and the
// provider it reads, then the server's text, so that the user knows which of
// the union's details went wrong.
QString CargaDetalle(const QString &dataset, const QString &provider, const QString &message);

} // namespace BpSindiRules
