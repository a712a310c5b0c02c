// Message boxes for the engine's ShowMessage: a modal box owned by the main window,
// shown on the user-interface thread; a calling thread waits for the answer while the
// others go on.
#pragma once

#include "platform/message_sink.h"

class QWidget;

namespace kx {

// Installs the sink; boxes are owned by `owner`.
void InstallGuiMessageSink(QWidget* owner);

}  // namespace kx
