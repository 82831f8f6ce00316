// zelta-host: the suite's main window.
#include "host/FrmAdmon.h"
#include "host/HostLogin.h"
#include "platform/Application.h"
#include "platform/gui/QtPrompt.h"
#include "platform/gui/QtTranslations.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstring>

namespace {

// The main window, with the dialog in front of it drawn over it when one is open.
QPixmap picture(TFrmAdmon &frm)
{
    QPixmap pm = frm.grab();
    if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog != &frm) {
        QPainter p(&pm);
        const QPixmap d = dialog->grab();
        p.drawPixmap((pm.width() - d.width()) / 2, (pm.height() - d.height()) / 2, d);
    }
    return pm;
}

const char kUsage[] =
    "Usage: zelta-host [options]\n"
    "Zelta: the suite's main window.\n"
    "\n"
    "Options:\n"
    "  -h, --help         Show this help and exit.\n"
    "  --demo             Log in as the demo user on the embedded demo database and\n"
    "                     open the unions screen.\n"
    "  --screenshot FILE  Save a picture of the main window to FILE once it is\n"
    "                     shown, then quit.\n"
    "\n"
    "The window needs a display (an X server, or QT_QPA_PLATFORM=offscreen).\n"
    "ZELTA_ROOT names the data root (default ~/.zelta).\n";

// Whether the command line asks for the help, which needs no display and so
// is answered before the application (and its window system) starts.
bool asksForHelp(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0
            || std::strcmp(argv[i], "-help") == 0 || std::strcmp(argv[i], "-?") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char **argv)
{
    if (asksForHelp(argc, argv)) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QApplication app(argc, argv);
    // No application display name: the window system would append it to
    // every window title ("Zelta - Administración — Zelta").
    QApplication::setApplicationName(QStringLiteral("zelta-host"));
    QtTranslations::installSpanish();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zelta: the suite's main window"));
    const QCommandLineOption demo(
        QStringLiteral("demo"),
        QStringLiteral("Log in as the demo user on the embedded demo database and open the unions screen."));
    parser.addOption(demo);
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window to <file> once it is shown, then quit."),
        QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.process(app);

    QtPrompt::installAsCurrent();
    Application().Title = QStringLiteral("Zelta - Administración");
    // A screen that refuses to run asks its application to end: the module
    // sends that to the main window (HostMessage::Terminate), which closes the
    // screen and stays, so the user can log in again.
    HostLogin::PrepararServidor();

    TFrmAdmon frm;
    frm.resize(1280, 800);
    frm.show();

    if (parser.isSet(screenshot)) {
        // Started before the demo login, so it also catches a message box the
        // login leaves open.
        const QString file = parser.value(screenshot);
        QTimer::singleShot(parser.isSet(demo) ? 1500 : 300, &frm, [&frm, file] {
            const bool saved = picture(frm).save(file);
            if (!saved)
                std::fprintf(stderr, "zelta-host: cannot save the picture to %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    if (parser.isSet(demo))
        QTimer::singleShot(0, &frm, [&frm] { frm.LanzarDemo(); });
    return app.exec();
}
