#pragma once

#include <QtGlobal>

#include <optional>

// The cookie of this process's network namespace, as the kernel program
// keys the counts; none on a kernel without SO_NETNS_COOKIE.
std::optional<quint64> ownNetnsCookie();
