// The job's values as a person types them, at the dialogue's prompts or as the seven values of
// an inline job (--job AMIN,AMAX,BMIN,BMAX,SEQUENCE,X0,ITERATIONS): one set of rules for both.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "record/fractal_params.h"

inline constexpr std::int64_t kMaxTypedIterations = 65535;

// Why a typed sequence cannot be the job's, or nullopt when it can: only the letters that
// choose a and b, at least one and at most 20. Blanks around letters cannot be seen on the
// screen and are named apart, as a blank would choose b.
std::optional<std::string> typed_sequence_fault(const std::string& text);

// Whether a typed iteration count is one the engine can run and the field holds unchanged.
inline bool typed_iterations_fit(std::int64_t count) {
  return count >= 1 && count <= kMaxTypedIterations;
}

// A real typed as one answer: its first word read as the dialogue reads it, the rest ignored;
// nullopt for an answer without a word or with a malformed one.
std::optional<long double> read_typed_real(std::string_view answer);

// The seven comma-separated values of an inline job, each read as the dialogue reads its answer
// (numbers as words, the rest of an answer skipped after its word), or what is wrong with them,
// naming the value ("bmin: not a number").
struct TypedJob {
  std::optional<FractalParams> params;  // the scan position at the start
  std::string fault;
};
TypedJob read_typed_job(std::string_view values);
