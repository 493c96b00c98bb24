// LYAPUNOV_VBE: the card settings it names, and what it refuses.
#include "platform/card/card_settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/card/emulated_card.h"

namespace {

using platform::CardSettings;

// A refused text is recorded as a failure but does not stop the test: the caller still gets a
// CardSettings and goes on with it.
CardSettings parsed(const std::string& text) {
  CardSettings settings;
  std::string error;
  EXPECT_TRUE(platform::parse_card_settings(text, settings, error)) << text << ": " << error;
  return settings;
}

struct GoodSetting {
  const char* text;
  CardSettings expected;
};

// Starts from the defaults, so a case states just what differs from them. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture anything.
CardSettings with(void (*change)(CardSettings&)) {
  CardSettings settings;
  change(settings);
  return settings;
}

TEST(CardSettings, ParsesEveryItemAndCombinations) {
  // Items that name a default, such as "granularity=64", expect an untouched CardSettings.
  // "window=B,window=A" shows that the later item wins, and the last case that blanks around items
  // are dropped.
  const GoodSetting cases[] = {
      {"", CardSettings{}},
      {"none", with([](CardSettings& s) { s.has_vbe = false; })},
      {"no112", with([](CardSettings& s) { s.supports_mode_112h = false; })},
      {"setfail", with([](CardSettings& s) { s.set_mode_fails = true; })},
      {"granularity=4", with([](CardSettings& s) { s.granularity_kib = 4; })},
      {"granularity=16", with([](CardSettings& s) { s.granularity_kib = 16; })},
      {"granularity=64", CardSettings{}},
      {"window=B", with([](CardSettings& s) { s.writable_window_b = true; })},
      {"window=b", with([](CardSettings& s) { s.writable_window_b = true; })},
      {"window=B,window=A", CardSettings{}},
      {"winfunc=null", with([](CardSettings& s) { s.window_function_null = true; })},
      {"winfunc=direct", CardSettings{}},
      {"pitch=1920", CardSettings{}},
      {"pitch=65535", with([](CardSettings& s) { s.bytes_per_line = 65535; })},
      {"memory=1024", with([](CardSettings& s) { s.memory_kib = 1024; })},
      {" granularity=16 , window=B,winfunc=null,pitch=2560,memory=8192,setfail ",
       with([](CardSettings& s) {
         s.granularity_kib = 16;
         s.writable_window_b = true;
         s.window_function_null = true;
         s.bytes_per_line = 2560;
         s.memory_kib = 8192;
         s.set_mode_fails = true;
       })},
  };
  for (const GoodSetting& c : cases) {
    SCOPED_TRACE(c.text);
    const CardSettings s = parsed(c.text);
    // Fields are compared singly so that a failure names the one that is wrong. A field added to
    // CardSettings needs its own line here, or a mismatch in it passes unnoticed.
    EXPECT_EQ(s.has_vbe, c.expected.has_vbe);
    EXPECT_EQ(s.supports_mode_112h, c.expected.supports_mode_112h);
    EXPECT_EQ(s.set_mode_fails, c.expected.set_mode_fails);
    EXPECT_EQ(s.granularity_kib, c.expected.granularity_kib);
    EXPECT_EQ(s.writable_window_b, c.expected.writable_window_b);
    EXPECT_EQ(s.window_function_null, c.expected.window_function_null);
    EXPECT_EQ(s.bytes_per_line, c.expected.bytes_per_line);
    EXPECT_EQ(s.memory_kib, c.expected.memory_kib);
  }
}

TEST(CardSettings, RejectsMalformedItemsAndLeavesTheSettingsAlone) {
  const struct {
    const char* text;
    // A part of the message, not all of it. An unknown item is quoted as typed, and that includes
    // a known name with a value it does not take ("none=1") or without the one it needs ("pitch").
    // A bad value has to name its key. The pitch limits are tested one step outside: 1919 and
    // 65536 fail where 1920 and 65535 pass.
    const char* error_part;
  } cases[] = {
      {"foo", "unknown item \"foo\""},
      {"none,foo", "unknown item \"foo\""},
      {"none=1", "unknown item \"none=1\""},
      {"pitch", "unknown item \"pitch\""},
      {"colour=red", "unknown item \"colour=red\""},
      {"granularity=8", "granularity"},
      {"granularity=", "granularity"},
      {"granularity=064", "granularity"},
      {"window=C", "window"},
      {"winfunc=far", "winfunc"},
      {"pitch=1919", "pitch"},
      {"pitch=65536", "pitch"},
      {"pitch=2k", "pitch"},
      {"pitch=-2000", "pitch"},
      {"memory=100", "memory"},
      {"memory=0", "memory"},
      {"memory=131072", "memory"},
      {"none,,setfail", "empty item"},
      {"none,", "empty item"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CardSettings settings;
    settings.bytes_per_line = 3000;  // a value that no case sets
    std::string error;
    EXPECT_FALSE(platform::parse_card_settings(c.text, settings, error));
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(settings.bytes_per_line, 3000);
    // The case "none,foo" needs this: "none" is valid and comes first, yet has_vbe must stay true,
    // so nothing may reach the caller's settings until the whole text has parsed.
    EXPECT_TRUE(settings.has_vbe);
  }
}

TEST(CardSettingsDeathTest, AMalformedEnvironmentSettingIsRefusedWithItsName) {
  // The statement runs in a child process, so the environment variable and the exit do not reach
  // other tests. Code 7 means refused and 8 accepted; the message is matched on standard error.
  EXPECT_EXIT(
      {
        setenv("LYAPUNOV_VBE", "granularity=16,foo", 1);
        std::string error;
        const bool refused = !platform::card_settings_from_environment(error).has_value();
        std::fprintf(stderr, "%s\n", error.c_str());
        std::exit(refused ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "^LYAPUNOV_VBE: unknown item \"foo\"\n$");
}

TEST(CardSettingsDeathTest, AGoodEnvironmentSettingMakesTheProgramsCard) {
  // Three exit codes tell the outcomes apart: 9 when the text is refused, 8 when the card has
  // another pitch, 7 when the pitch arrived. The configured card ends with the child process.
  EXPECT_EXIT(
      {
        setenv("LYAPUNOV_VBE", "window=B,pitch=2048", 1);
        std::string error;
        const std::optional<CardSettings> settings =
            platform::card_settings_from_environment(error);
        if (!settings) std::exit(9);
        platform::configure_emulated_card(*settings);
        const bool ok = platform::emulated_card().bytes_per_line() == 2048;
        std::exit(ok ? 7 : 8);
      },
      ::testing::ExitedWithCode(7), "");
}

}  // namespace
