// Work that takes the interface thread seconds (deleting a large work folder) done on a helper
// thread, while the interface thread goes on handling events, so the window never freezes.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

namespace zizo {

// Runs `work` on a helper thread and returns once it is done: nothing, or what it threw.
// Meanwhile this thread handles events: the windows repaint and timers run. The wait cursor
// shows, and the user's clicks, keys, wheel turns, drops and closes in `window` are dropped, not
// kept to act later on a state that will have passed.
std::optional<std::string> RunAside(const QWidget* window, const std::function<void()>& work);

}  // namespace zizo
