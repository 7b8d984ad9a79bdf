// The playing strength as the console and the configuration file set it: a skill level, a
// rating, or full strength, passed to the engine as its strength options.
#pragma once

#include <cstddef>

#include "adapter/uci.h"

namespace adapter {

// "full", a level "0" to "20", or "elo N" (also "eloN"): sets the engine's options "Skill
// Level", "UCI_LimitStrength" and "UCI_Elo"; false, with nothing changed, for other text.
bool strength_set(uci_t* uci, const char* text);
// Whether strength_set would take the text (for a run with no engine).
bool strength_is_valid(const char* text);
// "full", "level N" or "N Elo", from the engine's options as last sent or declared.
void strength_describe(const uci_t* uci, char* text, size_t size);

}  // namespace adapter
