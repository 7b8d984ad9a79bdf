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

// The option's name as declared, null when there is none of that name (letter case ignored).
const char* option_name(const char name[]);
// The option's UCI type, and its range or choices ("true or false" for a check).
const char* option_type(const char name[]);
const char* option_extra(const char name[]);

// Whether a value suits the option's type: an integer for a spin, true or false (yes or no,
// 1 or 0) for a check, one of the choices for a combo, anything for a string.
enum { OPTION_VALUE_OK, OPTION_VALUE_OUT_OF_RANGE, OPTION_VALUE_BAD };
int option_check(const char name[], const char value[]);

}  // namespace engine
