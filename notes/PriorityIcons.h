#pragma once
// The pictures of the alert priorities: 0 high, 1 medium, 2 low.

#include <QIcon>

namespace PriorityIcons {
// A null icon for any other index.
QIcon Icono(int prioridad);
} // namespace PriorityIcons
