#pragma once
// Pictures of the master form's buttons and menu items, by the resource names
// the form uses ("copiar", "excel", "NOTAS", ...): the controls' picture table
// first, then the desktop theme icons listed here for the names that table
// does not carry yet.

#include <QIcon>
#include <QString>

QIcon FormPicture(const QString &resourceName);
