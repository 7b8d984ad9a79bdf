// Entry of the engine thread.
#pragma once

namespace engine {

int main_engine(int argc, char* argv[]);

}  // namespace engine
