// The table of published perft counts (tests/data/perft.tsv): one position per line, the FEN,
// the depth and the node count separated by tabs; blank lines, '#' comments and the "fen"
// heading line are skipped. Shared by the perft tests of the three components.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct perft_case_t {
  std::string fen;
  int depth;
  uint64_t nodes;
};

// The cases of the table at `path` whose count is at most `max_nodes`.
inline std::vector<perft_case_t> perft_table_read(const std::string& path,
                                                  uint64_t max_nodes = UINT64_MAX) {
  std::vector<perft_case_t> cases;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#' || line.rfind("fen\t", 0) == 0) continue;
    std::istringstream fields(line);
    perft_case_t c;
    std::string depth, nodes;
    std::getline(fields, c.fen, '\t');
    std::getline(fields, depth, '\t');
    std::getline(fields, nodes, '\t');
    c.depth = std::stoi(depth);
    c.nodes = std::stoull(nodes);
    if (c.nodes <= max_nodes) cases.push_back(c);
  }
  return cases;
}
