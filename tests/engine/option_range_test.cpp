// Spin options set outside their declared ranges: every one is read within its range, and
// the tables built from them and a search with them stay defined (run under UBSan too).
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/eval.h"
#include "engine/material.h"
#include "engine/pawn.h"
#include "engine/pst.h"
#include "search_test_util.h"

using namespace engine;

namespace {

struct spin_t {
  std::string name;
  int min, max;
};

// The spin options as the engine declares them to a GUI.
std::vector<spin_t> declared_spins() {
  search_test::capture_t capture;
  search_test::capture_begin(&capture);
  option_list();
  std::string text = search_test::capture_end(&capture);
  std::vector<spin_t> spins;
  static const std::regex spin(
      "^option name (.+) type spin default -?[0-9]+ min (-?[0-9]+) "
      "max (-?[0-9]+)$");
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::smatch m;
    if (std::regex_match(line, m, spin)) spins.push_back({m[1], std::stoi(m[2]), std::stoi(m[3])});
  }
  return spins;
}

const char* const CRAFTED[] = {
    "99999999999999999999", "-99999999999999999999", "2147483647", "-2147483648", "-1", "1000000"};

TEST(EngineOptionRange, EverySpinOptionIsHeldInItsRange) {
  search_test::init_engine();
  std::vector<spin_t> spins = declared_spins();
  ASSERT_GE(spins.size(), 12u);
  for (const auto& spin : spins) {
    std::string saved = option_get(spin.name.c_str());
    for (const char* value : CRAFTED) {
      option_set(spin.name.c_str(), value);
      int got = option_get_int(spin.name.c_str());
      EXPECT_GE(got, spin.min) << spin.name << " = " << value;
      EXPECT_LE(got, spin.max) << spin.name << " = " << value;
    }
    // Inside the range the value is read as it stands.
    option_set(spin.name.c_str(), std::to_string(spin.max).c_str());
    EXPECT_EQ(option_get_int(spin.name.c_str()), spin.max) << spin.name;
    option_set(spin.name.c_str(), std::to_string(spin.min).c_str());
    EXPECT_EQ(option_get_int(spin.name.c_str()), spin.min) << spin.name;
    option_set(spin.name.c_str(), saved.c_str());
  }
}

TEST(EngineOptionRange, CraftedValuesBuildTablesAndSearch) {
  search_test::init_engine();
  std::vector<spin_t> spins = declared_spins();
  std::vector<std::string> saved;
  for (const auto& spin : spins) saved.push_back(option_get(spin.name.c_str()));
  for (const char* value : {"2147483647", "-2147483648", "99999999999999999999"}) {
    // Hash and Threads would only make the test slow: a large table, 64 search threads.
    for (const auto& spin : spins) {
      if (spin.name != "Hash" && spin.name != "Threads") option_set(spin.name.c_str(), value);
    }
    pawn_init();
    material_init();
    pst_init();
    eval_init();
    std::string text = search_test::search_depth(
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 4);
    EXPECT_NE(text.find("\nbestmove "), std::string::npos) << value << "\n" << text;
  }
  for (size_t i = 0; i < spins.size(); i++) option_set(spins[i].name.c_str(), saved[i].c_str());
  pawn_init();
  material_init();
  pst_init();
  eval_init();
}

}  // namespace
