#pragma once
// The editable data-aware controls are shared by every screen's dialogs; they
// live with the other controls.
#include "controls/DBEditControls.h"
