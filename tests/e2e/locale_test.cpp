// Numbers in the program's output and in what it reads keep the C form ("2.5") whatever the
// user's locale says about decimal points. Needs a locale with a decimal comma; skipped
// where none is installed (LOCPATH may point at one made with localedef).
#include <gtest/gtest.h>
#include <locale.h>

#include <cstdio>
#include <cstring>
#include <regex>
#include <string>

#include "harness/harness.h"

namespace {

// The name of an installed locale that writes 2.5 as "2,5", or empty.
std::string comma_locale() {
  std::string found;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                           "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"}) {
    if (setlocale(LC_NUMERIC, name) == nullptr) continue;
    bool comma = strcmp(localeconv()->decimal_point, ",") == 0;
    setlocale(LC_NUMERIC, "C");
    if (comma) {
      found = name;
      break;
    }
  }
  return found;
}

TEST(Locale, ConsoleReadsAndPrintsDecimalPoints) {
  std::string name = comma_locale();
  if (name.empty())
    GTEST_SKIP() << "no locale with a decimal comma is installed (Debian package locales-all)";
  proc_t p = harness_start({"-q"}, false, "", {"LC_ALL=" + name});
  ASSERT_TRUE(harness_expect(p, "White (1) : ")) << p.out;
  // 2.5 minutes, not 2 (the number cut at the point) nor "150,00".
  harness_send(p, "level 40 2.5 0\n");
  EXPECT_TRUE(harness_expect(p, "Time Control: 40 moves in 150.00 secs\n")) << harness_rest(p);
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
}

TEST(Locale, AdapterProtocolLinesKeepTheDecimalPoint) {
  std::string name = comma_locale();
  if (name.empty())
    GTEST_SKIP() << "no locale with a decimal comma is installed (Debian package locales-all)";
  std::string dir = harness_tempdir();
  FILE* ini = fopen((dir + "/zelvanchess.ini").c_str(), "w");
  ASSERT_NE(ini, nullptr);
  fputs("KibitzMove = true\n[Engine]\n", ini);
  fclose(ini);
  proc_t p = harness_start({"-x"}, false, dir, {"LC_ALL=" + name, "ZELVANCHESS_PKGDATADIR=" + dir});
  ASSERT_TRUE(harness_expect(p, "Chess\n")) << p.out;
  harness_send(p, "xboard\nprotover 2\nnew\nsd 2\nusermove e2e4\n");
  ASSERT_TRUE(harness_expect(p, "My move is : ", 20000)) << harness_rest(p);
  // The kibitz line goes out with the move: time in seconds and score in pawns, two decimals.
  const std::regex KIBITZ(
      "tellall depth=[0-9]+ time=[0-9]+\\.[0-9]{2} node=[0-9]+ "
      "speed=[0-9]+ score=[-+][0-9]+\\.[0-9]{2} pv=");
  EXPECT_TRUE(std::regex_search(p.out, KIBITZ)) << p.out;
  harness_send(p, "quit\n");
  EXPECT_EQ(harness_wait(p), 0);
}

}  // namespace
