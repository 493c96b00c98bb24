/*
 * Checks the two lookups that turn the end of a terminal's escape sequence, a letter or a number,
 * into a PC scan code. Together the tests require that different forms of a key agree, that
 * different keys differ, and that anything else gives 0.
 */
#include "platform/console/pc_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace platform {
namespace {

// Terminals differ in how they send some keys; every form of one key is that key.
TEST(PcKeys, EveryFormOfOneKeyGivesItsScanCode) {
  // One key with its letter and all numbers that also stand for it: home is H, 1 or 7.
  struct Forms {
    const char* key;
    char letter;
    std::set<int> numbers;
  };
  const Forms forms[] = {
      {"home", 'H', {1, 7}}, {"end", 'F', {4, 8}}, {"F1", 'P', {11}},
      {"F2", 'Q', {12}},     {"F3", 'R', {13}},    {"F4", 'S', {14}},
  };
  for (const Forms& f : forms) {
    SCOPED_TRACE(f.key);
    const unsigned char code = scan_code_of_escape_letter(static_cast<unsigned char>(f.letter));
    // Without this check a key unknown in every form would pass, since 0 would equal 0.
    EXPECT_NE(code, 0);
    for (const int number : f.numbers) EXPECT_EQ(scan_code_of_escape_number(number), code);
  }
}

TEST(PcKeys, DifferentKeysNeverShareAScanCode) {
  // Each key once, in the form most terminals send.
  const std::map<std::string, unsigned char> keys = {
      {"up", scan_code_of_escape_letter('A')},        {"down", scan_code_of_escape_letter('B')},
      {"right", scan_code_of_escape_letter('C')},     {"left", scan_code_of_escape_letter('D')},
      {"home", scan_code_of_escape_letter('H')},      {"end", scan_code_of_escape_letter('F')},
      {"shift-tab", scan_code_of_escape_letter('Z')}, {"insert", scan_code_of_escape_number(2)},
      {"delete", scan_code_of_escape_number(3)},      {"page up", scan_code_of_escape_number(5)},
      {"page down", scan_code_of_escape_number(6)},   {"F1", scan_code_of_escape_letter('P')},
      {"F2", scan_code_of_escape_letter('Q')},        {"F3", scan_code_of_escape_letter('R')},
      {"F4", scan_code_of_escape_letter('S')},        {"F5", scan_code_of_escape_number(15)},
      {"F6", scan_code_of_escape_number(17)},         {"F7", scan_code_of_escape_number(18)},
      {"F8", scan_code_of_escape_number(19)},         {"F9", scan_code_of_escape_number(20)},
      {"F10", scan_code_of_escape_number(21)},        {"F11", scan_code_of_escape_number(23)},
      {"F12", scan_code_of_escape_number(24)},
  };
  // Maps each scan code to the first key found with it. emplace leaves an existing entry alone, so
  // on a clash fresh is false and owner still names the earlier key for the message.
  std::map<unsigned char, std::string> owners;
  for (const auto& [key, code] : keys) {
    EXPECT_NE(code, 0) << key;
    const auto [owner, fresh] = owners.emplace(code, key);
    EXPECT_TRUE(fresh) << key << " has the scan code of " << owner->second;
  }
}

TEST(PcKeys, SequencesNamingNoPcKeyGiveNone) {
  // Lower case is not taken for upper case: 'a' gives 0 although 'A' is the up key.
  for (const char letter : {'E', 'G', 'a', 'z', '~', '@'}) {
    EXPECT_EQ(scan_code_of_escape_letter(static_cast<unsigned char>(letter)), 0) << letter;
  }
  // The numbers lie in the gaps and just past the end: 16 falls between F5 at 15 and F6 at 17, 22
  // between F10 at 21 and F11 at 23, and 25 follows F12 at 24.
  for (const int number : {0, 9, 10, 16, 22, 25, 99}) {
    EXPECT_EQ(scan_code_of_escape_number(number), 0) << number;
  }
}

}  // namespace
}  // namespace platform
