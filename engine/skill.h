// Playing strength below full: a shallower, shorter search whose move is chosen among the best
// root moves with a random error that grows as the strength falls.
#pragma once

#include <cstdint>

#include "engine/list.h"
#include "engine/search.h"

namespace engine {

constexpr int SKILL_LEVEL_MAX = 20;  // full strength: the search is left as it is

// The strength of the coming search from the options "Skill Level", "UCI_LimitStrength" and
// "UCI_Elo"; below full strength it caps the input's depth and time and returns true.
bool skill_start(search_input_t* input);
bool skill_active();
// Raises the number of root lines to the candidates a weakened search chooses from.
void skill_set_lines();
// The number under which root line `multipv` is reported: a weakened search shows only the
// lines "MultiPV" asks for (-1: not shown), one of them without a number.
int skill_line_shown(int multipv);
// Keeps the root moves and values of a completed iteration within the depth cap.
void skill_note_iteration(const list_t* list, int depth);
// Replaces the best move by the chosen candidate and reports its line.
void skill_choose(search_thread_t* thread);
// Under a clock, waits until the human-like time of the move has passed since "go", reading
// and answering commands meanwhile; "stop" and "quit" end the wait.
void skill_wait(search_thread_t* thread);

// The strength, 0 to 20 with fractions, that plays at about `elo`, from the measured ratings.
double skill_strength_of_elo(int elo);
// The parameters of a strength (exposed for the tests and the manual's table).
int skill_depth_cap(double strength);
int skill_candidates(double strength);
int skill_noise(double strength);  // centipawns, the spread of the error added to each value
// The seed of the choice: ZELVANCHESS_SKILL_SEED when set, else the clock at the first search.
uint64_t skill_seed();

}  // namespace engine
