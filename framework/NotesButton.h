#pragma once
// The notes button of the master form's toolbar: it carries what the screen
// tells the notes (the user, the screen's form name and title, the
// connection) and the picture that says whether the record has notes. The
// notes themselves open from it once the notes layer is part of the build.

#include <QToolButton>

class SDCOMConnection;

class TNotesButton : public QToolButton {
    Q_OBJECT
public:
    explicit TNotesButton(QWidget *parent = nullptr);

    QString Usuario;
    // Form name of the screen (the notes' FOR_NOTA).
    QString Forma;
    // Title of the screen, used in captions.
    QString TituloForma;
    SDCOMConnection *Servidor = nullptr;

    // Whether the screen has notes; none while notes are not part of the build.
    bool ExistenNotas() const { return false; }
};
