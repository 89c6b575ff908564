#pragma once

#include "dialup/DialUp.h"

#include <QStringList>

// The strip's Disconnect command: starts hanging up every active connection
// that has a name, once, without waiting, but those on the interfaces named
// in `leave` (a network manager ends those itself). Returns the names of the
// connections the system refused to hang up.
QStringList HangUpAll(DialUp &dialUp, const QStringList &leave = {});
