// zelta-host: the suite's main window.
#include "host/FrmAdmon.h"
#include "platform/Application.h"
#include "platform/gui/QtPrompt.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("zelta-host"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zelta"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Zelta: the suite's main window"));
    parser.addHelpOption();
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save a picture of the main window to <file> once it is shown, then quit."),
        QStringLiteral("file"));
    parser.addOption(screenshot);
    parser.process(app);

    QtPrompt::installAsCurrent();
    Application().Title = QStringLiteral("Zelta - Administración");
    // A screen that refuses to run asks the application to quit.
    QObject::connect(&Application(), &TZApplication::terminateRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);

    TFrmAdmon frm;
    frm.resize(1024, 700);
    frm.show();

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        QTimer::singleShot(300, &frm, [&frm, file] {
            const bool saved = frm.grab().save(file);
            if (!saved)
                std::fprintf(stderr, "zelta-host: cannot save the picture to %s\n", qPrintable(file));
            QCoreApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
