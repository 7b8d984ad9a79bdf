// Static exchange evaluation on one square.
#pragma once

#include "frontend/common.h"

namespace frontend {

int SwapOff(int move);
void AddXrayPiece(int target, int sq, int side, BitBoard* first, BitBoard* second);

}  // namespace frontend
