// Qt's own texts in Spanish: the translator is installed once per
// application, and a message box of the prompt service shows "Sí", "No" and
// "Cancelar" (pictured into ZELTA_SCREENSHOT_DIR when that is set).
#include "platform/Prompt.h"
#include "platform/gui/QtPrompt.h"
#include "platform/gui/QtTranslations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

class TstQtTranslations : public QObject {
    Q_OBJECT
private slots:
    void installedOnce()
    {
        if (!QFileInfo::exists(QtTranslations::spanishFile()))
            QFAIL(qPrintable(QStringLiteral("missing %1 (package qt6-translations-l10n)").arg(QtTranslations::spanishFile())));
        QVERIFY(QtTranslations::installSpanish());
        // A second copy of the code (the module's, in the host's process) finds it.
        QVERIFY(QtTranslations::installSpanish());
        const auto translators = qApp->findChildren<QTranslator *>(QString::fromLatin1(QtTranslations::kObjectName),
                                                                   Qt::FindDirectChildrenOnly);
        QCOMPARE(translators.size(), 1);
    }

    void standardButtonsReadSpanish()
    {
        QVERIFY(QtTranslations::installSpanish());
        QtPrompt prompt;
        QStringList texts;
        QString picture;
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (QAbstractButton *b : box->buttons())
                texts << b->text().remove(QLatin1Char('&'));
            const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                picture = QDir(dir).filePath(QStringLiteral("botones-estandar.png"));
                box->grab().save(picture);
            }
            box->button(QMessageBox::Cancel)->click();
        });
        const TMsgDlgBtn answer = prompt.messageBox(QStringLiteral("Zelta"), QStringLiteral("¿Guardar los cambios?"),
                                                   TMsgDlgType::Confirmation, mbYes | mbNo | mbCancel);
        QCOMPARE(answer, mbCancel);
        texts.sort();
        QCOMPARE(texts, QStringList({QStringLiteral("Cancelar"), QStringLiteral("No"), QStringLiteral("Sí")}));
        if (!picture.isEmpty())
            qInfo("picture: %s", qPrintable(picture));
    }
};

QTEST_MAIN(TstQtTranslations)
#include "tst_qttranslations.moc"
