// Entry of the adapter thread and its start-up hand-shake with the front end.
#pragma once

#include <pthread.h>

namespace adapter {

// Initialised and locked by the front end before it starts the adapter thread; the adapter
// sets `adapter_ready` under the mutex and signals once it can read its pipe.
extern pthread_mutex_t adapter_init_mutex;
extern pthread_cond_t adapter_init_cond;
extern bool adapter_ready;

int main_adapter(int argc, char* argv[]);

}  // namespace adapter
