// Construction of the front end's tables and of the start position.
#pragma once

namespace frontend {

void Initialize();
void InitLzArray();
void InitBitPosArray();
void InitMoveArray();
void InitRay();
void InitFromToRay();
void InitRankFileBit();
void InitBitCount();
void InitRotAtak();
void InitVars();
void NewPosition();

}  // namespace frontend
