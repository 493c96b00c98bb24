// The console dialogue that asks a new job's parameters until the user confirms them.
#include "job/param_entry.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "param_file/typed_values.h"
#include "param_file/value_reader.h"
#include "platform/console/console.h"

namespace {

constexpr unsigned char kExtendedKeyPrefix = 0;
constexpr std::size_t kWholeLine = std::string::npos;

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

// What a typed sequence may hold (typed_values.h). Anything else is asked again with its reason
// instead of being kept: a blank would choose b, a Ctrl-Z would end the parameter file early,
// and a longer line would be cut without a word. An empty line is asked again without one.
std::optional<std::string> typed_sequence(platform::Console& console, const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (const std::optional<std::string> fault = typed_sequence_fault(text)) {
    console.write(*fault + "\n");
    return std::nullopt;
  }
  return text;
}

void ask_sequence(platform::Console& console, ValueReader& reader, std::string& field) {
  ask(console, "sequenz : ", field, std::string(),
      [&] { return typed_sequence(console, reader.read_text(kWholeLine)); });
}

void ask_growth_rate(platform::Console& console, ValueReader& reader, float& field) {
  ask(console, "growth rate (0..1) : ", field, 0.0f, [&] { return reader.read_single(); });
}

// A typed count outside the field's range is asked again like a malformed word: the engine
// needs at least one iteration, and keeping the low 16 bits (as a parameter file's reading
// does) would run a job other than the one on the screen.
void ask_iterations(platform::Console& console, ValueReader& reader, std::uint16_t& field) {
  ask(console, "iterations : ", field, std::uint16_t{0}, [&]() -> std::optional<std::uint16_t> {
    const std::optional<std::int64_t> value = reader.read_integer();
    if (!value || !typed_iterations_fit(*value)) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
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
