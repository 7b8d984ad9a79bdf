// The engine's options offered to an xboard (CECP) interface: announced as "feature option"
// lines, and set from its "option NAME=VALUE" commands.
#pragma once

#include "adapter/io.h"
#include "adapter/uci.h"

namespace adapter {

// One "feature option=..." line for every option the engine declared that the adapter does
// not drive itself, in the engine's order, each name once.
void xboard_option_features(io_t* xboard, const uci_t* uci);
// "option NAME=VALUE" (or "option NAME" for a button) with `text` the part after "option ";
// false when the name is not one announced or the value does not fit its kind.
bool xboard_option_set(uci_t* uci, const char* text);

}  // namespace adapter
