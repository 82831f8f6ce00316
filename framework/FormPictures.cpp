/*
 * Passes each picture name to ZeltaIcon and returns its icon.
 */
#include "framework/FormPictures.h"

#include "controls/ResourceIcons.h"

QIcon FormPicture(const QString &resourceName)
{
    return ZeltaIcon(resourceName);
}
