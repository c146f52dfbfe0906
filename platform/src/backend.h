// What the shared code of the platform layer asks of the back end.
#pragma once

namespace gui::backend {

// Handles every pending window message without waiting.
void pumpPendingMessages();
// Wakes the message loop so that it sees lTerminate.
void quitLoop();

}  // namespace gui::backend
