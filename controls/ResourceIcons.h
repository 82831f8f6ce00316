#pragma once
// Pictures of the suite's controls, looked up by the names the forms use for
// them ("Fecha", "dbn_PRIMERO", ...). One table maps each name to icons of the
// desktop theme; when the theme has none of them, a small picture drawn here
// stands in. A name the table does not know gives a null icon.

#include <QIcon>
#include <QString>
#include <QStringList>

QIcon ZeltaIcon(const QString &resourceName);

// The theme icon names tried for a resource name, in order (empty when unknown).
QStringList ZeltaIconThemeNames(const QString &resourceName);
// Every resource name of the table.
QStringList ZeltaIconNames();
