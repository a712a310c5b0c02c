// The engine's message boxes as Qt message boxes, shown on the user-interface thread:
// a caller on another thread waits for the answer while that thread stays free. Shared
// by kestrix and kxscope.
#pragma once

#include <functional>

#include "platform/message_sink.h"

class QWidget;

namespace kx {

// Shows one box owned by `owner` (kept above other windows when `on_top`) and returns
// the button chosen. Must run on the user-interface thread.
platform::MessageAnswer ShowMessageBox(QWidget* owner, const platform::Message& m, bool on_top);

// A sink that shows each box on the user-interface thread, owned by `owner()`.
platform::MessageSink UiThreadMessageSink(std::function<QWidget*()> owner, bool on_top);

}  // namespace kx
