// Shared pieces of the fuzz targets: running code whose fatal path ends the process, and
// reporting a broken rule as a finding.
#pragma once

#include <cstddef>
#include <string>

// Runs `body(arg)`. If it reaches exit() or _exit() (a component's fatal path), control comes
// back here and the result is false; otherwise true.
bool fuzz_guard(void (*body)(void*), void* arg);

// Prints the message and aborts, so that libFuzzer records the input as a crash.
[[noreturn]] void fuzz_fail(const char* what, const std::string& detail);

// The fuzz input as a NUL-terminated string (bytes after an embedded NUL are kept in `bytes`).
std::string fuzz_text(const unsigned char* data, size_t size);
