// Book learning: the game's result taught to the book, move by move of the engine's side.
#pragma once

namespace adapter {

// "result R": learns a decisive or drawn result when the book and learning are on.
void learn_result(const char* result);

}  // namespace adapter
