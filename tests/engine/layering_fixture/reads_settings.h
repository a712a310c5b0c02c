// A header of the layering check's fixture: it reaches a settings header on the way, as
// an engine header that included one would.
#pragma once

#include "main/settings/preferences.h"
