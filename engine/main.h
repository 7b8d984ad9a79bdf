// Entry of the engine thread.
#pragma once

namespace engine {

int main_engine(int argc, char* argv[]);
// The fixed tables, built once before any board is set up.
void engine_init();

}  // namespace engine
