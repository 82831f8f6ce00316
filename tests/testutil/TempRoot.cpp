/*
 * Points ZELTA_ROOT at a temporary folder, gives access to files in it and restores the variable
 * at the end.
 */
#include "TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

TempRoot::TempRoot()
{
    // qgetenv() returns an empty array for both an unset and an empty variable; this flag tells
    // them apart.
    m_hadPrevious = qEnvironmentVariableIsSet("ZELTA_ROOT");
    m_previous = qgetenv("ZELTA_ROOT");
    QVERIFY2(m_dir.isValid(), "cannot create a temporary data root");
    qputenv("ZELTA_ROOT", m_dir.path().toUtf8());
}

TempRoot::~TempRoot()
{
    if (m_hadPrevious)
        qputenv("ZELTA_ROOT", m_previous);
    else
        qunsetenv("ZELTA_ROOT");
}

QString TempRoot::file(const QString &relative) const
{
    const QString p = m_dir.filePath(relative);
    QDir().mkpath(QFileInfo(p).absolutePath());
    return p;
}

void TempRoot::write(const QString &relative, const QByteArray &content) const
{
    QFile f(file(relative));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(f.fileName()));
    f.write(content);
}

// Creates no folders, unlike file(); a file that cannot be opened reads the same as an empty one.
QByteArray TempRoot::read(const QString &relative) const
{
    QFile f(m_dir.filePath(relative));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}
