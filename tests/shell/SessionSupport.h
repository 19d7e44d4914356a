#pragma once

// Network games in the window's tests: sessions on 127.0.0.1 with short waits, and
// a bounded wait that runs this thread's events.

#include "../EventPoll.h"
#include "platform/XCPeerDP.h"

#include <functional>

namespace session_test
{
inline PeerOptions Loopback()
{
    PeerOptions options;
    options.listen_address = QHostAddress::LocalHost;
    options.port = 0;
    options.lookup_ms = 1000;
    options.probe_ms = 600;
    options.probe_interval_ms = 150;
    options.connect_ms = 3000;
    options.hello_ms = 3000;
    options.return_ms = 2000;
    return options;
}

// Runs this thread's events until `done` holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 8000)
{
    return PumpEventsUntil(done, std::chrono::milliseconds(ms));
}
} // namespace session_test
