/*
 * The default WaitForEvents only sleeps the timeout; zero or less returns at once.
 */
#include "status/StatusSink.h"

#include <chrono>
#include <thread>

namespace tx {

void IStatusSink::WaitForEvents(int timeoutMs) {
  if (timeoutMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
}

}  // namespace tx
