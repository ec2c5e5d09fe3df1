// Whether the update server can be reached before anything is fetched from it: a TCP connection to the
// host and port of the server's address. Runs a local event loop on the calling thread, so the
// caller's window keeps painting. Any thread with an event dispatcher.
#pragma once

#include <functional>

class QUrl;

namespace CInternetCheck {

inline constexpr int kDefaultTimeoutMs = 5000;

/// True when a connection to the server's host (its port, else 443 for https and 80 for http) is
/// accepted within the time-out. False for an address without a host. cancelRequested, when given, is
/// polled meanwhile and true gives up; the user's input is then handled during the wait.
bool CanReach(const QUrl& server, int timeoutMs = kDefaultTimeoutMs,
              const std::function<bool()>& cancelRequested = {});

} // namespace CInternetCheck
