// The console dialogue that asks a new job's parameters until the user confirms them.
#include "job/param_entry.h"

#include <optional>
#include <string_view>

#include "param_file/number_words.h"
#include "param_file/value_reader.h"
#include "platform/console/console.h"

namespace {

constexpr unsigned char kExtendedKeyPrefix = 0;
constexpr char kEndOfFileMark = 26;  // Ctrl-Z

// One prompt of the dialogue. A refused entry gives the field its "nothing read" value and
// writes the prompt again; the cursor already stands at the start of a new line.
template <typename Field, typename ReadValue>
void ask(platform::Console& console, std::string_view prompt, Field& field, Field refused,
         ReadValue read_value) {
  console.write(prompt);
  for (;;) {
    const std::optional<Field> value = read_value();
    if (value) {
      field = *value;
      return;
    }
    field = refused;
    console.write(prompt);
  }
}

void ask_real(platform::Console& console, ValueReader& reader, std::string_view prompt,
              long double& field) {
  ask(console, prompt, field, 0.0L, [&] { return reader.read_real(); });
}

// The engine needs at least one letter in the sequence and at least one iteration, so the
// dialogue does not take an empty sequence or an iteration count of 0. A typed Ctrl-Z ends the
// sequence: the parameter file ends there when it is read back, and the job must resume as it
// was entered.
void ask_sequence(platform::Console& console, ValueReader& reader, std::string& field) {
  ask(console, "sequenz : ", field, std::string(), [&]() -> std::optional<std::string> {
    std::string text = reader.read_text(kMaxSequenzChars);
    text = text.substr(0, text.find(kEndOfFileMark));
    if (text.empty()) return std::nullopt;
    return text;
  });
}

void ask_growth_rate(platform::Console& console, ValueReader& reader, float& field) {
  ask(console, "growth rate (0..1) : ", field, 0.0f, [&] { return reader.read_single(); });
}

void ask_iterations(platform::Console& console, ValueReader& reader, std::uint16_t& field) {
  ask(console, "iterations : ", field, std::uint16_t{0}, [&]() -> std::optional<std::uint16_t> {
    const std::optional<std::int64_t> value = reader.read_integer();
    if (!value || low_16_bits(*value) == 0) return std::nullopt;
    return low_16_bits(*value);
  });
}

bool confirmed(platform::Console& console) {
  const unsigned char key = console.read_key();
  // A function or cursor key arrives as two codes; both together are one refusal.
  if (key == kExtendedKeyPrefix) console.read_key();
  // "y" and Enter is one answer: the Enter must neither stop the scan nor stand for a value.
  console.discard_line_end_after_key(platform::kLineEndAfterKeyWaitMs);
  return key == 'Y' || key == 'y';
}

}  // namespace

void enter_params(FractalParams& params) {
  platform::Console& console = platform::console();
  ConsoleCharSource source(console);
  ValueReader reader(source);
  do {
    console.clear_screen();
    ask_real(console, reader, "amin : ", params.amin);
    ask_real(console, reader, "amax : ", params.amax);
    ask_real(console, reader, "bmin : ", params.bmin);
    ask_real(console, reader, "bmax : ", params.bmax);
    ask_sequence(console, reader, params.sequenz);
    ask_growth_rate(console, reader, params.growth_rate);
    ask_iterations(console, reader, params.iterations);
    console.write("Everything allright  (Y/N) ?\n");
  } while (!confirmed(console));
  params.cur_x = 0;
  params.cur_y = 0;
}
