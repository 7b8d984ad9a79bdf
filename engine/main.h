// Entry of the engine thread.
#pragma once

namespace engine {

// The descriptors the engine reads its UCI commands from and writes its answers to, handed
// to `main_engine` by whoever starts its thread (the adapter's side, or in UCI mode the
// front end's relay).
struct channels_t {
  int input;
  int output;
};

int main_engine(const channels_t* channels);

}  // namespace engine
