#pragma once
// The data root: the one folder that holds every file the suite keeps at fixed
// Windows places ("C:\ZELTA\Version\Textos.ini" and the like), the saved
// queries and the registry store.

#include <QString>

// $ZELTA_ROOT when set and not empty, else ~/.zelta; absolute and clean.
QString ZeltaRoot();

// The file under the data root that a Windows path of the suite stands for:
//   "C:\ZELTA\Version\Textos.ini"      -> <root>/Version/Textos.ini
//   "c:\Zelta\Consultas\TFrmBpSindi\"  -> <root>/Consultas/TFrmBpSindi
//   "c:\zelta\zdblocal\errayuda.html"  -> <root>/zdblocal/errayuda.html
// Either slash; the drive letter and the case of "\Zelta\" do not matter. The
// folders the suite knows ("Version", "Consultas", "zdblocal") are spelled that
// way whatever the caller's case; every other name is kept as given.
// Exception when the path is empty, is not under "\Zelta", or has a ".." or a
// NUL in it (it would leave the root).
QString MapWindowsPath(const QString &windowsPath);

// MapWindowsPath, and the folder of the file is created for writing.
// EOutOfResources when the folder cannot be created.
QString MapWindowsPathForWrite(const QString &windowsPath);

// Creates the folder that holds `localFile` (an absolute path below the data
// root), owner-only like every folder made under the root (the root too).
// EOutOfResources when it cannot be created.
void EnsureFolderOf(const QString &localFile);
