#pragma once
// The application's hint follows the mouse, as the platform's application
// object does it: entering a widget makes the hint of that widget (or of its
// nearest ancestor that has one) the application's hint (TZApplication::Hint,
// which fires its hint event); leaving a widget for no other widget of the
// application empties it; a status tip that a menu item shows becomes the hint
// too. A widget's hint is its status tip, else its tool tip; of a two-part
// hint "short|long", the long part.

#include <QString>

class QWidget;

namespace ApplicationHints {

// The hint `widget` itself carries (empty when it has none).
QString HintOf(const QWidget *widget);
// The hint of `widget` or of its nearest ancestor that carries one.
QString HintUnder(const QWidget *widget);

// Starts following the mouse for the running application; once is enough,
// further calls do nothing. Nothing happens without a QApplication.
void Install();

} // namespace ApplicationHints
