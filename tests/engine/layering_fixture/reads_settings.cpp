// The layering check's fixture: an engine-like source whose header includes a settings
// header, which the check must find.
#include "reads_settings.h"

#include "main/engine/results_text.h"
