// Replies to a check: legal and pseudo-legal evasions, and whether any legal one exists.
#pragma once

#include "engine/attack.h"
#include "engine/board.h"
#include "engine/list.h"

namespace engine {

void gen_legal_evasions(list_t* list, const board_t* board, const attack_t* attack);
void gen_pseudo_evasions(list_t* list, const board_t* board, const attack_t* attack);
bool legal_evasion_exist(const board_t* board, const attack_t* attack);

}  // namespace engine
