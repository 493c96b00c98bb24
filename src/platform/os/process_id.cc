/*
 * Nothing is kept here, so a forked child reads its own number.
 */
#include "platform/os/process_id.h"

#include <unistd.h>

namespace platform {

long this_process_id() { return static_cast<long>(::getpid()); }

}  // namespace platform
