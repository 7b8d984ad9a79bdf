// The adapter's threads carry their names, so that a debugger or `top -H` tells them apart:
// the adapter itself and the writers of its two channels.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "harness/harness.h"

namespace {

std::set<std::string> thread_names(int pid) {
  std::set<std::string> names;
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const auto& task : std::filesystem::directory_iterator(tasks)) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (std::getline(comm, name)) names.insert(name);
  }
  return names;
}

}  // namespace

TEST(AdapterThreads, AdapterAndItsWritersAreNamed) {
  // The features came through the writer to the front end, after the engine's hand-shake
  // went through the writer to the engine: all three threads have run.
  proc_t p = harness_start_xboard();
  ASSERT_FALSE(HasFailure()) << p.out;
  std::set<std::string> names = thread_names(p.pid);
  for (const char* name : {"adapter", "writer-ad>fe", "writer-ad>en"})
    EXPECT_EQ(names.count(name), 1u) << name;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << harness_rest(p);
}
