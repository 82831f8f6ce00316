#pragma once
// A temporary data root for one test: sets ZELTA_ROOT to a fresh folder for the
// object's lifetime and restores the previous value afterwards.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class TempRoot {
public:
    TempRoot();
    ~TempRoot();
    TempRoot(const TempRoot &) = delete;
    TempRoot &operator=(const TempRoot &) = delete;

    QString path() const { return m_dir.path(); }
    // Absolute path of a file below the root; folders are created.
    QString file(const QString &relative) const;
    // Writes a file below the root (creating folders) with the given bytes.
    void write(const QString &relative, const QByteArray &content) const;
    QByteArray read(const QString &relative) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};
