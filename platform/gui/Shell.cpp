/*
 * Opens files and addresses through the desktop and starts detached programs, raising Exception
 * when something fails. open turns its text into a URL with urlFor, checks that a local file
 * exists and then calls the replaceable function held by currentOpener. The startProgram that
 * takes a command line splits it and passes the parts to the other one.
 */
#include "platform/gui/Shell.h"

#include "platform/Exceptions.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace Shell {

namespace {
Opener &currentOpener()
{
    static Opener opener = [](const QUrl &url) { return QDesktopServices::openUrl(url); };
    return opener;
}
} // namespace

QUrl urlFor(const QString &fileOrAddress)
{
    const QString target = fileOrAddress.trimmed();
    if (target.isEmpty())
        throw Exception(QStringLiteral("Nothing to open: no file or address given"));
    // A scheme has two letters at least, so "C:" style names are not taken for one.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(target).hasMatch()) {
        // A text that begins like a scheme but gives no valid URL falls through and may end up as
        // a file name.
        const QUrl url(target, QUrl::TolerantMode);
        if (url.isValid() && !url.scheme().isEmpty())
            return url;
    }
    if (target.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) {
        const QUrl url(QStringLiteral("http://") + target, QUrl::TolerantMode);
        if (url.isValid())
            return url;
    }
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

Opener setOpener(Opener opener)
{
    // The old function is moved out before the new one goes in, so a caller can restore it by
    // passing the returned value back.
    Opener previous = std::move(currentOpener());
    currentOpener() = std::move(opener);
    return previous;
}

void open(const QString &fileOrAddress)
{
    const QUrl url = urlFor(fileOrAddress);
    // Checked first so that a missing file gets its own message instead of the general one below.
    // Folders pass as well, since exists accepts them.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        throw Exception(QStringLiteral("The file %1 does not exist").arg(url.toLocalFile()));
    const Opener &opener = currentOpener();
    // An empty opener counts as a refusal; calling an empty std::function would throw
    // std::bad_function_call instead of Exception.
    if (!opener || !opener(url))
        throw Exception(QStringLiteral("No application could open %1")
                            .arg(url.isLocalFile() ? url.toLocalFile() : url.toString()));
}

CommandLine splitCommandLine(const QString &commandLine)
{
    QStringList parts = QProcess::splitCommand(commandLine);
    if (parts.isEmpty() || parts.constFirst().isEmpty())
        throw Exception(QStringLiteral("No program to start in the command line \"%1\"").arg(commandLine));
    CommandLine c;
    c.program = parts.takeFirst();
    // takeFirst has removed the program, so the rest are its arguments: viewer "a b.txt" gives the
    // program viewer and the single argument a b.txt.
    c.arguments = parts;
    return c;
}

void startProgram(const QString &program, const QStringList &arguments)
{
    if (program.trimmed().isEmpty())
        throw Exception(QStringLiteral("No program to start"));
    // The result tells whether the program started, not how it ended.
    if (!QProcess::startDetached(program, arguments))
        throw Exception(QStringLiteral("Cannot start the program %1").arg(program));
}

void startProgram(const QString &commandLine)
{
    const CommandLine c = splitCommandLine(commandLine);
    startProgram(c.program, c.arguments);
}

} // namespace Shell
