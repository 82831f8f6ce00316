#pragma once
// The desktop's "open" action and starting programs.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace Shell {

// What "open" hands to the desktop for a file or an address: a text with a
// scheme ("http://...", "mailto:...", "file:///...") as that URL, "www.x.y" as
// an http address, anything else as a local path (relative to the current
// folder) in a file URL. Exception for an empty text.
QUrl urlFor(const QString &fileOrAddress);

// Opens a file or an address with the desktop's default application. A local
// file that does not exist, or a target no application takes, raises Exception.
void open(const QString &fileOrAddress);

// The call that really asks the desktop (QDesktopServices::openUrl by default).
// Tests replace it so that nothing is launched; returns the one it replaced.
using Opener = std::function<bool(const QUrl &)>;
Opener setOpener(Opener opener);

struct CommandLine {
    QString program;
    QStringList arguments;
};
// Splits a command line at blanks; double quotes group words, and three quotes in
// a row stand for one literal quote. Exception when no program is named.
CommandLine splitCommandLine(const QString &commandLine);

// Starts a program from a command line of the user's configuration, detached
// (it outlives us). Exception naming the program when it cannot be started.
void startProgram(const QString &commandLine);
// Starts a program with arguments that are already separate (nothing in them
// is split or interpreted).
void startProgram(const QString &program, const QStringList &arguments);

} // namespace Shell
