// Draw offers: whether one is accepted, from the rules, the material and the engine's last
// scores.
#pragma once

namespace adapter {

// A new game or position: no scores remembered.
void draw_reset();
// The score of the engine's search just ended (none when it found no line).
void draw_remember_score();
bool draw_is_acceptable();

}  // namespace adapter
