// The engine's UCI options, kept as text and converted when read.
#pragma once

namespace engine {

void option_init();
void option_list();
bool option_set(const char name[], const char value[]);
const char* option_get(const char name[]);
const char* option_get_string(const char name[]);
// A spin option's value is held within its declared range.
int option_get_int(const char name[]);
bool option_get_bool(const char name[]);
// The leading integer of a text, as atoi reads it, saturated to int's range.
int option_parse_int(const char text[]);

}  // namespace engine
