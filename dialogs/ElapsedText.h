#pragma once
// The elapsed time of a long operation as the wait window shows it.

#include <QString>
#include <QtGlobal>

// Hours (modulo 24, as a clock shows them), two-digit minutes and seconds:
// "0h:01m:05s" after 65 seconds. A negative span (the clock was set back) shows
// as no time at all.
QString TiempoTranscurrido(qint64 seconds);
