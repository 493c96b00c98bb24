// Standard input, output and error as the program finds them at start: any of them may be
// closed (`<&-`) or lead to a pipe whose reader has gone (`| true`).
#pragma once

namespace platform {

// Opens /dev/null in the place of a closed standard stream, before any other file or pipe can
// take its descriptor: a closed input then reads as one that has ended, a closed output drops
// what is written. Call first thing at start.
void claim_standard_streams();

}  // namespace platform
