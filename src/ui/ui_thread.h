// Carries a call to the thread that owns `target` and waits for its result, so a worker's
// view operation takes effect in order and completes before the worker goes on. On that
// thread itself the call runs at once.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <optional>
#include <type_traits>

namespace zizo {

template <typename Call>
auto OnUiThread(QObject* target, Call call) -> std::invoke_result_t<Call> {
  using Result = std::invoke_result_t<Call>;
  if (QThread::currentThread() == target->thread()) {
    return call();
  }
  if constexpr (std::is_void_v<Result>) {
    QMetaObject::invokeMethod(target, call, Qt::BlockingQueuedConnection);
  } else {
    std::optional<Result> result;
    QMetaObject::invokeMethod(
        target, [&] { result.emplace(call()); }, Qt::BlockingQueuedConnection);
    return result ? std::move(*result) : Result{};
  }
}

}  // namespace zizo
