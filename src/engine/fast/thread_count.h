// How many worker threads compute exponents: LYAPUNOV_THREADS when it names a positive number,
// otherwise one per core this process may run on.
#pragma once

namespace fast {

unsigned worker_thread_count();

}  // namespace fast
