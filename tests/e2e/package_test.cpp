// Packaging: the opening books compiled at build time hold the expected moves, and a tree
// installed with "cmake --install" finds its configuration and books.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "harness/harness.h"

#ifndef ZELVAN_STAGE_DIR
#error "ZELVAN_STAGE_DIR must name the build tree's data directory"
#endif

namespace {

// One 16-byte book entry, every field big-endian.
struct book_entry_t {
  uint64_t key;
  uint16_t move;
  uint16_t count;
  uint16_t n;
  uint16_t sum;
};

constexpr uint64_t START_KEY = 0x463B96181691FC9Cull;  // the initial position
constexpr uint64_t E4_KEY = 0x823C9B50FD114196ull;     // after 1. e4

uint64_t read_be(const unsigned char* p, int size) {
  uint64_t v = 0;
  for (int i = 0; i < size; i++) v = v << 8 | p[i];
  return v;
}

// Reads a whole book; `ok` is false when the file is missing or not whole entries.
std::vector<book_entry_t> read_book(const std::string& path, bool& ok) {
  std::vector<book_entry_t> entries;
  std::ifstream in(path, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ok = in.good() || in.eof();
  ok = ok && !data.empty() && data.size() % 16 == 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  for (size_t i = 0; ok && i < data.size(); i += 16) {
    entries.push_back({read_be(bytes + i, 8), (uint16_t)read_be(bytes + i + 8, 2),
                       (uint16_t)read_be(bytes + i + 10, 2), (uint16_t)read_be(bytes + i + 12, 2),
                       (uint16_t)read_be(bytes + i + 14, 2)});
  }
  return entries;
}

// The book move as coordinates: destination bits 0-5, origin bits 6-11, a1 = 0.
std::string move_name(uint16_t move) {
  auto square = [](int sq) { return std::string{char('a' + sq % 8), char('1' + sq / 8)}; };
  std::string text = square((move >> 6) & 63) + square(move & 63);
  static const char promote[] = " nbrq";
  int piece = (move >> 12) & 7;
  if (piece >= 1 && piece <= 4) text += promote[piece];
  return text;
}

// The moves of one position with their weights.
std::map<std::string, int> moves_of(const std::vector<book_entry_t>& book, uint64_t key) {
  std::map<std::string, int> moves;
  for (const auto& e : book) {
    if (e.key == key) moves[move_name(e.move)] += e.count;
  }
  return moves;
}

bool exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

// Runs a shell command line; its standard output and error are returned in `out`.
int run_shell(const std::string& command, std::string& out) {
  std::string log = harness_tempdir() + "/out.txt";
  int status = system((command + " >'" + log + "' 2>&1").c_str());
  out = harness_slurp(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PackageBooks, BuiltBooksHoldTheMainOpeningMoves) {
  for (const char* name : {"book.bin", "book_small.bin"}) {
    SCOPED_TRACE(name);
    bool ok = false;
    std::vector<book_entry_t> book = read_book(std::string(ZELVAN_STAGE_DIR) + "/" + name, ok);
    ASSERT_TRUE(ok) << "missing or broken book in " ZELVAN_STAGE_DIR;

    // Readers bisect on the key: the entries must be sorted, and books made by the program
    // carry no learning data.
    for (size_t i = 1; i < book.size(); i++) {
      ASSERT_LE(book[i - 1].key, book[i].key) << "entry " << i << " out of order";
    }
    for (const auto& e : book) {
      ASSERT_EQ(e.n, 0);
      ASSERT_EQ(e.sum, 0);
      ASSERT_NE(e.move, 0);
    }

    // The initial position: the four usual first moves, 1. e4 the most played.
    std::map<std::string, int> start = moves_of(book, START_KEY);
    for (const char* move : {"e2e4", "d2d4", "c2c4", "g1f3"}) {
      EXPECT_GT(start[move], 0) << move << " missing from the initial position";
    }
    for (const auto& [move, count] : start) {
      if (move != "e2e4") {
        EXPECT_GT(start["e2e4"], count) << move;
      }
    }
    // After 1. e4: the open game, the Sicilian, the French and the Caro-Kann.
    std::map<std::string, int> e4 = moves_of(book, E4_KEY);
    for (const char* move : {"e7e5", "c7c5", "e7e6", "c7c6"}) {
      EXPECT_GT(e4[move], 0) << move << " missing after 1. e4";
    }
    // Castling is stored as the king taking its own rook, never as the king's two steps.
    int king_takes_rook = 0, two_steps = 0;
    for (const auto& e : book) {
      std::string m = move_name(e.move);
      king_takes_rook += m == "e1h1" || m == "e8h8" || m == "e1a1" || m == "e8a8";
      two_steps += m == "e1g1" || m == "e8g8" || m == "e1c1" || m == "e8c8";
    }
    EXPECT_GT(king_takes_rook, 0);
    EXPECT_EQ(two_steps, 0);
  }
}

// Installs the build into a scratch directory (DESTDIR) and runs the installed program with
// its data directory pointing there. The install names its component (all of the program's
// files are in the default one), so that its manifest is a file of its own and the build
// tree's install_manifest.txt, which the uninstall target reads, keeps the user's own install.
class PackageInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = harness_tempdir();
    std::string out;
    int status = run_shell("DESTDIR='" + root_ +
                               "' '" ZELVAN_CMAKE "' --install '" ZELVAN_BUILD_DIR
                               "' --component Unspecified",
                           out);
    ASSERT_EQ(status, 0) << out;
    prefix_ = root_ + ZELVAN_INSTALL_PREFIX;
    data_ = root_ + ZELVAN_PKGDATADIR;
    binary_ = prefix_ + "/bin/zelvanchess";
  }

  // Starts the installed program in a fresh directory, its data directory the installed
  // one, on pipes that the harness then drives (standard error joined to output).
  proc_t start(const std::vector<std::string>& args) {
    return harness_start_program(binary_, args, false, harness_tempdir(),
                                 {"ZELVANCHESS_PKGDATADIR=" + data_});
  }

  std::string root_, prefix_, data_, binary_;
};

TEST_F(PackageInstall, TreeHoldsProgramDataAndManual) {
  EXPECT_TRUE(exists(binary_));
  EXPECT_EQ(access(binary_.c_str(), X_OK), 0);
  for (const char* name : {"book.bin", "book_small.bin", "zelvanchess.ini"}) {
    EXPECT_TRUE(exists(data_ + "/" + name)) << name << " not in " << data_;
  }
  EXPECT_TRUE(exists(prefix_ + "/share/man/man6/zelvanchess.6"));
  // The Info manual is built when makeinfo is there, and then installed.
  if (exists(ZELVAN_BUILD_DIR "/doc/zelvanchess.info")) {
    EXPECT_TRUE(exists(prefix_ + "/share/info/zelvanchess.info"));
  }
  // The installed configuration is the project's commented default, with its engine section.
  std::string ini = harness_slurp(data_ + "/zelvanchess.ini");
  EXPECT_NE(ini.find("\n[Engine]\n"), std::string::npos);
  EXPECT_NE(ini.find("\nBookFile = book.bin"), std::string::npos);
  EXPECT_NE(ini.find("\nBookFile = book_small.bin"), std::string::npos);
}

// The uninstall script removes every file the install put down, and the program's own
// directories once empty; a file of the user's keeps its directory. The manifest is the list
// of the files found in the fresh install tree.
TEST_F(PackageInstall, UninstallRemovesWhatTheInstallPutDown) {
  std::string out;
  std::string manifest = harness_tempdir() + "/manifest.txt";
  ASSERT_EQ(
      run_shell("(cd '" + root_ + "' && find . -type f | sed 's/^\\.//' > '" + manifest + "')",
                out),
      0)
      << out;
  std::string listed = harness_slurp(manifest);
  EXPECT_NE(listed.find("/bin/zelvanchess\n"), std::string::npos) << listed;
  std::string user_file = prefix_ + "/share/man/man6/other.6";
  std::ofstream(user_file) << "another program's page\n";
  ASSERT_EQ(run_shell("DESTDIR='" + root_ + "' '" ZELVAN_CMAKE "' -DMANIFEST='" + manifest +
                          "' -P '" ZELVAN_UNINSTALL_SCRIPT "'",
                      out),
            0)
      << out;
  EXPECT_FALSE(exists(binary_));
  for (const char* name : {"book.bin", "book_small.bin", "zelvanchess.ini"})
    EXPECT_FALSE(exists(data_ + "/" + name)) << name;
  struct stat st;
  EXPECT_NE(stat(data_.c_str(), &st), 0) << "data directory left";
  EXPECT_NE(stat((prefix_ + "/share/doc/zelvanchess").c_str(), &st), 0) << "doc directory left";
  EXPECT_FALSE(exists(prefix_ + "/share/man/man6/zelvanchess.6"));
  EXPECT_TRUE(exists(user_file));
  ASSERT_EQ(run_shell("cd '" + root_ + "' && find . -type f", out), 0);
  EXPECT_EQ(out, "./" + user_file.substr(root_.size() + 1) + "\n");
}

TEST_F(PackageInstall, InstalledProgramFindsItsConfigurationAndBook) {
  // "bk" lists the adapter's book moves for the initial position, found in the data
  // directory; the configuration there is read without complaint.
  proc_t p = start({"-q"});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  harness_send(p, "book on\nbk\n");
  EXPECT_TRUE(harness_expect(p, "book is now on")) << p.out;
  EXPECT_TRUE(harness_expect(p, " e4 (")) << p.out;
  EXPECT_TRUE(harness_expect(p, " d4 (")) << p.out;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << p.out;
  harness_kill(p);
  EXPECT_EQ(p.out.find("Can't open file"), std::string::npos) << p.out;
}

TEST_F(PackageInstall, InstalledEngineAnswersFromItsOwnBook) {
  // After 1. e4 e5 2. Nf3 Nc6 3. Bc4 Nf6 4. Ng5 d5 5. exd5 the book holds only 5... Na5, a
  // pawn down, which a search of one ply would not choose over 5... Nxd5. Several searches,
  // so that a lucky one cannot pass for the book.
  proc_t p = start({"-u"});
  harness_send(p, "uci\n");
  ASSERT_TRUE(harness_expect(p, "uciok\n")) << p.out;
  for (int i = 0; i < 4; i++) {
    harness_send(p,
                 "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 f3g5 d7d5 e4d5\n"
                 "go depth 1\n");
    ASSERT_TRUE(harness_expect(p, "bestmove ", 20000)) << p.out;
    ASSERT_TRUE(harness_expect(p, "\n")) << p.out;
    EXPECT_EQ(p.out.substr(p.out.rfind("bestmove ") + 9, 4), "c6a5") << p.out;
  }
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0) << p.out;
  harness_kill(p);
}

}  // namespace
TEST(PackageDataDir, DefaultFollowsTheBuildSetting) {
  // Without the variable and with no data beside the program (a copy of it alone in a
  // directory), the program looks in the data directory the build chose.
  std::string dir = harness_tempdir();
  std::string out;
  ASSERT_EQ(run_shell("cp '" ZELVAN_BINARY "' '" + dir + "/zelvanchess'", out), 0) << out;
  std::string line = "(printf 'quit\\n') | (cd '" + dir +
                     "' && env -u ZELVANCHESS_PKGDATADIR timeout 60 ./zelvanchess -q)";
  ASSERT_EQ(run_shell(line, out), 0) << out;
  std::string ini = std::string(ZELVAN_PKGDATADIR) + "/zelvanchess.ini";
  if (access(ini.c_str(), R_OK) == 0) {
    EXPECT_EQ(out.find("Can't open file"), std::string::npos) << out;
  } else {
    EXPECT_NE(out.find("Can't open file \"" + ini + "\""), std::string::npos) << out;
    // The notice comes before the first prompt.
    EXPECT_LT(out.find("Can't open file"), out.find("White (1) : ")) << out;
  }
  run_shell("rm -rf '" + dir + "'", out);
}

// The book moves "bk" lists for the initial position (" e4 (55%)" lines, the first one
// after the prompt it answers).
static std::vector<std::string> listed_book_moves(const std::string& out) {
  std::vector<std::string> moves;
  std::regex entry(" ([A-Za-z0-9+#=-]+) \\([0-9]+%\\)$");
  std::istringstream in(out);
  std::string line;
  std::smatch m;
  while (std::getline(in, line))
    if (std::regex_search(line, m, entry)) moves.push_back(m[1]);
  return moves;
}

TEST(PackageDataDir, BuildTreeProgramFindsItsDataBesideIt) {
  // The program run from its build tree, as the README says, with no variable set: no
  // complaint, and with the book on it lists the book moves and plays one of them.
  std::string dir = harness_tempdir();
  std::string out;
  std::string line = "(printf 'book on\\nbk\\ngo\\n') | (cd '" + dir +
                     "' && env -u ZELVANCHESS_PKGDATADIR timeout 60 '" ZELVAN_BINARY "' -q)";
  ASSERT_EQ(run_shell(line, out), 0) << out;
  EXPECT_EQ(out.find("Can't open file"), std::string::npos) << out;
  EXPECT_EQ(out.find("Error"), std::string::npos) << out;
  std::vector<std::string> moves = listed_book_moves(out);
  ASSERT_FALSE(moves.empty()) << out;
  size_t at = out.find("My move is : ");
  ASSERT_NE(at, std::string::npos) << out;
  std::string played = out.substr(at + 13, out.find('\n', at) - at - 13);
  EXPECT_NE(std::find(moves.begin(), moves.end(), played), moves.end()) << played << "\n" << out;
  run_shell("rm -rf '" + dir + "'", out);
}

TEST_F(PackageInstall, MovedTreeFindsItsDataFromItsOwnPlace) {
  // The whole installed tree moved elsewhere: the program finds ../share/zelvanchess from
  // its bin/ directory, with no variable set.
  std::string moved = root_ + "/moved";
  std::string out;
  ASSERT_EQ(run_shell("mv '" + prefix_ + "' '" + moved + "'", out), 0) << out;
  std::string dir = harness_tempdir();
  std::string line = "(printf 'book on\\nbk\\nquit\\n') | (cd '" + dir +
                     "' && env -u ZELVANCHESS_PKGDATADIR timeout 60 '" + moved +
                     "/bin/zelvanchess' -q)";
  ASSERT_EQ(run_shell(line, out), 0) << out;
  EXPECT_EQ(out.find("Can't open file"), std::string::npos) << out;
  EXPECT_FALSE(listed_book_moves(out).empty()) << out;
  run_shell("rm -rf '" + dir + "' '" + root_ + "'", out);
}
