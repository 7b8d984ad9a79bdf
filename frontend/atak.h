// Attack tests on the front end's position.
#pragma once

#include "frontend/common.h"

namespace frontend {

bool SqAtakd(int sq, int side);
BitBoard AttackTo(int sq, int side);
int PinnedOnKing(int sq, int side);

}  // namespace frontend
