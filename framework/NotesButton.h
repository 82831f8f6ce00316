#pragma once
// The master form's notes button is the notes layer's TZNotas.
#include "notes/ZNotas.h"
