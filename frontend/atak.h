// Attack tests on the front end's position.
#pragma once

#include "frontend/common.h"

bool SqAtakd(int sq, int side);
BitBoard AttackTo(int sq, int side);
int PinnedOnKing(int sq, int side);
