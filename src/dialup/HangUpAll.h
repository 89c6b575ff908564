#pragma once

#include "dialup/DialUp.h"

// The strip's Disconnect command: starts hanging up every active connection
// that has a name, once, without waiting and without a word to the user.
void HangUpAll(DialUp &dialUp);
