#pragma once
// Pictures of the master form's buttons and menu items, by the resource names
// the form uses ("copiar", "excel", "NOTAS", ...), from the controls' one
// picture table.

#include <QIcon>
#include <QString>

QIcon FormPicture(const QString &resourceName);
