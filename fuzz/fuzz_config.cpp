// The configuration file reader on arbitrary bytes: lines are read as the adapter reads
// "zelvanchess.ini" (fixed line buffer), split into name and value, and the adapter section's
// options are set; the engine section's lines are only split. Nothing may overflow, a split
// must give non-empty, bounded texts, and every option must still read back afterwards.
#include <cstdio>
#include <cstring>

#include "adapter/main.h"
#include "adapter/option.h"
#include "adapter_check.h"
#include "fuzz_support.h"

using namespace adapter;

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  adapter_fuzz_init();
  option_init();
  FILE* file = fmemopen(const_cast<unsigned char*>(data), size, "r");
  if (file == nullptr) return 0;
  char line[CONFIG_LINE_SIZE], name[CONFIG_LINE_SIZE], value[CONFIG_LINE_SIZE];
  bool engine_section = false;
  while (my_file_read_line(file, line, sizeof line)) {
    if (my_string_case_equal(line, "[engine]")) {
      engine_section = true;
      continue;
    }
    if (!parse_line(line, name, value)) continue;
    size_t n = strnlen(name, sizeof name), v = strnlen(value, sizeof value);
    if (n == 0 || n >= sizeof name || v == 0 || v >= sizeof value)
      fuzz_fail("parse_line gives an empty or unbounded text", line);
    if (name[0] == ' ' || name[n - 1] == ' ' || value[0] == ' ' || value[v - 1] == ' ')
      fuzz_fail("parse_line keeps surrounding spaces", line);
    if (!engine_section) option_set(name, value);
  }
  fclose(file);
  for (const option_t* option = Option; option->name != nullptr; option++) {
    if (option_get(option->name) == nullptr) fuzz_fail("option without a value", option->name);
    option_get_bool(option->name);
    option_get_int(option->name);
    option_get_double(option->name);
  }
  return 0;
}
