// The engine's threads as a debugger sees them: the engine thread, its search helpers and its
// writer each carry their name while a search runs, and none of them is left once the engine
// thread has answered "quit" and returned.
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "engine/main.h"

namespace {

// The names of this process's threads.
std::multiset<std::string> thread_names() {
  std::multiset<std::string> names;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::string path = std::string("/proc/self/task/") + entry->d_name + "/comm";
    FILE* file = fopen(path.c_str(), "r");
    if (file == nullptr) continue;  // the thread has just ended
    char name[32] = "";
    if (fgets(name, sizeof name, file) != nullptr) {
      name[strcspn(name, "\n")] = '\0';
      names.insert(name);
    }
    fclose(file);
  }
  closedir(dir);
  return names;
}

// Reads the engine's output until `text` has come; false after 60 seconds without it.
bool read_until(int fd, std::string* out, const char* text) {
  while (out->find(text) == std::string::npos) {
    pollfd ready = {fd, POLLIN, 0};
    if (poll(&ready, 1, 60000) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    out->append(buffer, static_cast<size_t>(n));
  }
  return true;
}

// Whether the thread names satisfy `test`, waiting up to ten seconds for it: a new thread
// names itself only once it runs, and a joined one may stay listed for a moment.
template <typename Test>
bool names_become(Test test, std::multiset<std::string>* names) {
  for (int i = 0; i < 1000; i++) {
    *names = thread_names();
    if (test(*names)) return true;
    usleep(10000);
  }
  return false;
}

void write_text(int fd, const char* text) {
  size_t len = strlen(text);
  if (write(fd, text, len) != static_cast<ssize_t>(len)) _exit(10);
}

// Runs in a process of its own (the death test below): exits 0 when every check holds, or with
// the number of the first that failed, after saying why on standard error.
void engine_threads_session() {
  int to_engine[2], from_engine[2];
  if (pipe(to_engine) != 0 || pipe(from_engine) != 0) _exit(11);
  engine::channels_t channels = {to_engine[0], from_engine[1]};
  std::thread engine_thread([&channels] { engine::main_engine(&channels); });

  write_text(to_engine[1],
             "setoption name OwnBook value false\nsetoption name Threads value 3\n"
             "position startpos\ngo infinite\n");
  std::string out;
  // The helpers start once the first iteration has ordered the root.
  if (!read_until(from_engine[0], &out, "info depth 3")) {
    fprintf(stderr, "no third iteration:\n%s\n", out.c_str());
    _exit(1);
  }
  std::multiset<std::string> names;
  auto all_named = [](const std::multiset<std::string>& n) {
    return n.count("engine") == 1 && n.count("search-1") == 1 && n.count("search-2") == 1 &&
           n.count("writer-en>ad") == 1;
  };
  if (!names_become(all_named, &names)) {
    fprintf(stderr, "not one thread each named engine, search-1, search-2, writer-en>ad:");
    for (const std::string& n : names) fprintf(stderr, " %s", n.c_str());
    fprintf(stderr, "\n");
    _exit(2);
  }
  if (names.count("search-3") != 0) _exit(3);  // Threads 3: two helpers

  write_text(to_engine[1], "stop\n");
  if (!read_until(from_engine[0], &out, "bestmove ")) {
    fprintf(stderr, "no best move after stop:\n%s\n", out.c_str());
    _exit(4);
  }
  write_text(to_engine[1], "quit\n");
  engine_thread.join();

  auto none_left = [](const std::multiset<std::string>& n) {
    for (const std::string& name : n) {
      if (name == "engine" || name == "writer-en>ad" || name.rfind("search-", 0) == 0) return false;
    }
    return true;
  };
  if (!names_become(none_left, &names)) {
    fprintf(stderr, "threads still run after quit:");
    for (const std::string& n : names) fprintf(stderr, " %s", n.c_str());
    fprintf(stderr, "\n");
    _exit(5);
  }
  _exit(0);
}

}  // namespace

// A process of its own, started afresh: the tests before may have left search helpers of
// their own in this one, and the engine set-up here must not meet their tables.
TEST(EngineThreadsDeathTest, NamedWhileSearchingAndAllJoinedAtQuit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(engine_threads_session(), testing::ExitedWithCode(0), "");
}
