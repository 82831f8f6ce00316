/*
 * Shows modal message boxes and file and colour dialogs, translating between the suite's
 * conventions and Qt's. Button flags pass through kButtons in both directions, and file filters
 * pass through FileDialogFilter before a dialog sees them. A cancelled file dialog comes back as
 * an empty name and a cancelled colour dialog as an invalid colour.
 */
#include "platform/gui/QtPrompt.h"

#include "platform/Application.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <array>
#include <utility>

namespace {

// Pairs each button flag with its Qt button. The order matters when a box closes without one of
// these buttons and offered neither Cancel nor No: the first offered entry is then the answer. A
// flag that is not listed here gets no button.
const std::array<std::pair<TMsgDlgBtn, QMessageBox::StandardButton>, 7> kButtons{{
    {mbYes, QMessageBox::Yes},
    {mbNo, QMessageBox::No},
    {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel},
    {mbAbort, QMessageBox::Abort},
    {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},
}};

QMessageBox::Icon iconFor(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::Warning: return QMessageBox::Warning;
    case TMsgDlgType::Error: return QMessageBox::Critical;
    case TMsgDlgType::Information: return QMessageBox::Information;
    case TMsgDlgType::Confirmation: return QMessageBox::Question;
    case TMsgDlgType::Custom: return QMessageBox::NoIcon;
    }
    // Reached by a value outside the enumeration, such as one cast from an integer.
    return QMessageBox::NoIcon;
}

QWidget *dialogParent()
{
    // Null when no window of the application is active; the dialog then has no parent.
    return QApplication::activeWindow();
}

QString captionOrTitle(const QString &caption)
{
    if (!caption.isEmpty())
        return caption;
    if (!Application().Title.isEmpty())
        return Application().Title;
    return QGuiApplication::applicationDisplayName();
}

} // namespace

TMsgDlgBtn QtPrompt::messageBox(const QString &caption, const QString &text, TMsgDlgType type,
                                TMsgDlgButtons buttons)
{
    // An empty set is treated as OK, so the default button and the fallback answers below work
    // from a button that is really in the set.
    if (buttons == 0)
        buttons = mbOK;
    QMessageBox box(iconFor(type), captionOrTitle(caption), text, QMessageBox::NoButton,
                    dialogParent());
    for (const auto &[ours, qt] : kButtons)
        if (buttons & ours)
            box.addButton(qt);
    // Closing the box without a button counts as Cancel, else No, else the only button.
    for (TMsgDlgBtn escape : {mbCancel, mbNo})
        if (buttons & escape) {
            // The Qt counterpart has to be looked up in the table. The break after this lookup
            // leaves the outer loop, so with Yes, No and Cancel offered Escape gives Cancel and No
            // is not considered.
            for (const auto &[ours, qt] : kButtons)
                if (ours == escape)
                    box.setEscapeButton(qt);
            break;
        }
    // Enter presses OK, else Yes, else Retry: never a button that gives up
    // unless nothing else is offered.
    for (TMsgDlgBtn preferred : {mbOK, mbYes, mbRetry})
        if (buttons & preferred) {
            // With Yes, No and Cancel offered, OK is absent and Yes becomes the default. With just
            // Abort and Ignore no default is set here, and the choice is left to Qt.
            for (const auto &[ours, qt] : kButtons)
                if (ours == preferred)
                    box.setDefaultButton(qt);
            break;
        }
    const int pressed = box.exec();
    for (const auto &[ours, qt] : kButtons)
        if (pressed == qt)
            return ours;
    // exec returned none of the table's buttons, so the answer follows the escape order: Cancel,
    // then No, then the first offered entry of the table. For Yes and OK that is Yes.
    if (buttons & mbCancel)
        return mbCancel;
    if (buttons & mbNo)
        return mbNo;
    for (const auto &[ours, qt] : kButtons)
        if (buttons & ours)
            return ours;
    return mbCancel;
}

namespace {
QString runFileDialog(QFileDialog::AcceptMode mode, const QString &caption, const QString &filter,
                      const QString &defaultExt, const QString &initialName)
{
    QFileDialog dialog(dialogParent(), captionOrTitle(caption));
    dialog.setAcceptMode(mode);
    // AnyFile lets the user type the name of a file that does not exist yet; opening accepts
    // existing files.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                       : QFileDialog::ExistingFile);
    const QString qtFilter = FileDialogFilter::toQt(filter);
    if (!qtFilter.isEmpty())
        dialog.setNameFilter(qtFilter);
    // Callers may give "xls" or ".xls"; without the dot both mean the same to the dialog and to
    // the completion of the name below.
    QString ext = defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    if (!initialName.isEmpty()) {
        // A folder as the initial name sets where the dialog starts, with no file selected.
        const QFileInfo info(initialName);
        if (info.isDir())
            dialog.setDirectory(info.absoluteFilePath());
        else
            dialog.selectFile(initialName);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    // The dialog may have added the suffix already. withDefaultExtension leaves a name with an
    // extension alone, so it is not added twice.
    return mode == QFileDialog::AcceptSave ? FileDialogFilter::withDefaultExtension(chosen, ext)
                                           : chosen;
}
} // namespace

QString QtPrompt::saveFileName(const QString &caption, const QString &filter,
                               const QString &defaultExt, const QString &initialName)
{
    return runFileDialog(QFileDialog::AcceptSave, caption, filter, defaultExt, initialName);
}

QString QtPrompt::openFileName(const QString &caption, const QString &filter,
                               const QString &defaultExt, const QString &initialName)
{
    return runFileDialog(QFileDialog::AcceptOpen, caption, filter, defaultExt, initialName);
}

QColor QtPrompt::chooseColor(const QString &caption, const QColor &initial)
{
    // White is just the starting colour; callers tell a cancel from a choice with isValid on the
    // result.
    return QColorDialog::getColor(initial.isValid() ? initial : QColor(Qt::white), dialogParent(),
                                  captionOrTitle(caption));
}

void QtPrompt::installAsCurrent()
{
    Prompt::install(std::make_shared<QtPrompt>());
}

namespace FileDialogFilter {

// "Excel (*.xls)|*.xls;*.xlsx" becomes "Excel (*.xls *.xlsx)": the parenthesis in the description
// is dropped and rebuilt from the patterns that really apply.
QString toQt(const QString &filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    // Takes description and patterns in pairs; a last description without patterns has no partner
    // and is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        QStringList patterns = parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &p : patterns) {
            p = p.trimmed();
            if (p == QLatin1String("*.*")) // every file, with or without an extension
                p = QStringLiteral("*");
        }
        // Trimming can leave an empty pattern: in "*.xls; " the part after the semicolon is a
        // blank, which SkipEmptyParts keeps.
        patterns.removeAll(QString());
        if (patterns.isEmpty())
            continue;
        // The description usually shows its patterns already; Qt reads the patterns
        // from the last parenthesis, so the real ones go there.
        description.remove(trailingPatterns);
        if (description.isEmpty())
            description = patterns.join(QLatin1Char(' '));
        // Both texts go into one arg call, so a "%2" inside a description is not taken for a
        // placeholder.
        entries.append(QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' '))));
    }
    return entries.join(QStringLiteral(";;"));
}

QString withDefaultExtension(const QString &fileName, const QString &defaultExt)
{
    QString ext = defaultExt.trimmed();
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    if (fileName.isEmpty() || ext.isEmpty())
        return fileName;
    // The suffix is what follows the last dot. "report.v2" has one and stays as it is; "report."
    // has none, loses its dot below and becomes "report.xls" for the extension "xls".
    if (!QFileInfo(fileName).suffix().isEmpty())
        return fileName;
    QString name = fileName;
    if (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name + QLatin1Char('.') + ext;
}

} // namespace FileDialogFilter
