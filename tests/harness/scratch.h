// Guards for unit tests that touch the file system or the process's environment: each
// undoes its change when it goes out of scope, so a failing assertion that leaves the test
// early leaves no directory behind and no working directory or variable changed.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

// A fresh empty directory under TMPDIR (else /tmp), removed with all it holds.
struct scratch_dir_t {
  std::string path;
  explicit scratch_dir_t(const char* prefix = "zelvan-unit") {
    const char* base = getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
    if (mkdtemp(templ.data()) != nullptr) path = templ;
  }
  ~scratch_dir_t() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  scratch_dir_t(const scratch_dir_t&) = delete;
  scratch_dir_t& operator=(const scratch_dir_t&) = delete;
};

// Enters a directory; the old working directory comes back with the guard.
struct cwd_guard_t {
  std::string old;
  bool entered = false;
  explicit cwd_guard_t(const std::string& dir) {
    std::error_code error;
    old = std::filesystem::current_path(error).string();
    entered = !error && chdir(dir.c_str()) == 0;
  }
  ~cwd_guard_t() {
    if (entered && chdir(old.c_str()) != 0) abort();  // later tests would run elsewhere
  }
  cwd_guard_t(const cwd_guard_t&) = delete;
  cwd_guard_t& operator=(const cwd_guard_t&) = delete;
};

// Sets (or, with a null value, removes) an environment variable; its old value or absence
// comes back with the guard.
struct env_guard_t {
  std::string name, old;
  bool had = false;
  env_guard_t(const char* variable, const char* value) : name(variable) {
    const char* current = getenv(variable);
    had = current != nullptr;
    if (had) old = current;
    if (value != nullptr)
      setenv(variable, value, 1);
    else
      unsetenv(variable);
  }
  ~env_guard_t() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  env_guard_t(const env_guard_t&) = delete;
  env_guard_t& operator=(const env_guard_t&) = delete;
};
