#include "app/ExitBooking.h"

#include <cstdlib>
#include <utility>

namespace {

std::function<void()> &booking()
{
    static std::function<void()> book;
    return book;
}

void bookAtExit()
{
    // Taken out first: whatever the booking calls must not book twice.
    const std::function<void()> book = std::exchange(booking(), nullptr);
    if (book)
        book();
}

} // namespace

ExitBooking::ExitBooking(std::function<void()> book)
{
    // The holder first, so that its own clean-up at exit comes after the
    // booking that reads it.
    booking() = std::move(book);
    static const bool registered = std::atexit(bookAtExit) == 0;
    (void)registered;
}

ExitBooking::~ExitBooking()
{
    booking() = nullptr;
}
