// The front end's threads carry their names, so that `top -H`, a debugger or a sanitizer
// report tells them apart: the terminal's reader, the SIGINT waiter and the writers of the
// pipes the front end writes.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "harness/harness.h"

namespace {

// The names of the running program's threads, from the system's view of them.
std::vector<std::string> thread_names(int pid) {
  std::vector<std::string> names;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(tasks.c_str());
  if (d == nullptr) return names;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(tasks + "/" + e->d_name + "/comm");
    std::string name;
    if (std::getline(comm, name)) names.push_back(name);
  }
  closedir(d);
  return names;
}

bool has(const std::vector<std::string>& names, const char* name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The names once all of `wanted` are among them; a thread names itself as it starts, which
// on a loaded machine may come a little after the first output.
std::vector<std::string> names_with(int pid, std::initializer_list<const char*> wanted) {
  std::vector<std::string> names;
  for (int tries = 0; tries < 200; tries++) {
    names = thread_names(pid);
    if (std::all_of(wanted.begin(), wanted.end(), [&](const char* n) { return has(names, n); }))
      break;
    usleep(50000);
  }
  return names;
}

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names) text += n + " ";
  return text;
}

TEST(FrontendThreads, EveryThreadOfTheFrontEndIsNamed) {
  // At the console: the input thread shows the prompt, so every thread has started; the
  // answer to "ping" shows that the writer to the adapter has written.
  proc_t p = harness_start({"-q"});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "ping 7\n");
  ASSERT_TRUE(harness_expect(p, "pong 7\n")) << p.out;
  std::vector<std::string> names =
      names_with(p.pid, {"input", "interrupt", "writer-fe>ad", "writer-in>fe"});
  for (const char* name : {"input", "interrupt", "writer-fe>ad", "writer-in>fe"})
    EXPECT_TRUE(has(names, name)) << name << " missing from: " << joined(names);
  EXPECT_FALSE(has(names, "writer-fe>en")) << "no pass-through outside UCI mode";
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0) << p.out;
  harness_kill(p);

  // In UCI mode the front end only relays: no input thread, and its writer to the engine.
  p = harness_start({"-u"});
  harness_send(p, "uci\nisready\n");
  ASSERT_TRUE(harness_expect(p, "readyok\n")) << p.out;
  names = names_with(p.pid, {"interrupt", "writer-fe>en"});
  for (const char* name : {"interrupt", "writer-fe>en"})
    EXPECT_TRUE(has(names, name)) << name << " missing from: " << joined(names);
  EXPECT_FALSE(has(names, "input"));
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p, 20000), 0) << p.out;
  harness_kill(p);
}

}  // namespace
