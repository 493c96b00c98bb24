/*
 * Converts a tool's command-line words into a FractalParams field by field, then checks the
 * sequence's length and the iteration count before handing it back.
 */
#include "job_arguments.h"

#include <cstdio>
#include <cstdlib>

namespace bench {

std::optional<FractalParams> job_from_arguments(const char* program, int count, char** arguments) {
  // The count includes the program's own name, so seven values make 8.
  if (count != 8) {
    std::fprintf(stderr, "usage: %s AMIN AMAX BMIN BMAX SEQUENCE GROWTH_RATE ITERATIONS\n",
                 program);
    return std::nullopt;
  }
  FractalParams params;
  params.amin = std::strtold(arguments[1], nullptr);
  params.amax = std::strtold(arguments[2], nullptr);
  params.bmin = std::strtold(arguments[3], nullptr);
  params.bmax = std::strtold(arguments[4], nullptr);
  params.sequenz = arguments[5];
  params.growth_rate = std::strtof(arguments[6], nullptr);
  // Kept wide for the range test below: 65537 narrowed to 16 bits would be 1 and pass, while text
  // without a number gives 0 and is refused.
  const unsigned long iterations = std::strtoul(arguments[7], nullptr, 10);
  params.iterations = static_cast<std::uint16_t>(iterations);
  if (params.sequenz.empty() || params.sequenz.size() > kMaxSequenzChars || iterations == 0 ||
      iterations > 65535) {
    std::fprintf(stderr, "%s: a sequence of 1 to %zu letters and 1 to 65535 iterations, please\n",
                 program, kMaxSequenzChars);
    return std::nullopt;
  }
  return params;
}

}  // namespace bench
