// The engine's UCI options, kept as text and converted when read.
#pragma once

namespace engine {

void option_init();
void option_list();
bool option_set(const char name[], const char value[]);
const char* option_get(const char name[]);
const char* option_get_string(const char name[]);
int option_get_int(const char name[]);
bool option_get_bool(const char name[]);

}  // namespace engine
