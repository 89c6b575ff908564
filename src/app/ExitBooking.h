#pragma once

#include <functional>

// Books the meter's shut-down when the process ends through exit() without
// leaving the event loop: Qt's X11 platform does so when the X server goes
// away (a crashed server, a session ended without a session manager). The
// connection's row, the balance and the log's last entries are written as
// at any exit. Leaving main() the usual way disarms it first.
class ExitBooking
{
public:
    explicit ExitBooking(std::function<void()> book);
    ~ExitBooking();
    ExitBooking(const ExitBooking &) = delete;
    ExitBooking &operator=(const ExitBooking &) = delete;
};
