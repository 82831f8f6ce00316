/*
 * Sets up the notes button as a flat, fixed-size tool button.
 */
#include "framework/NotesButton.h"

TNotesButton::TNotesButton(QWidget *parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("NotasZelta"));
    setAutoRaise(true);
    setFixedSize(28, 28);
}
