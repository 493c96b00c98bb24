// This process's number, for names that two processes must not share.
#pragma once

namespace platform {

long this_process_id();

}  // namespace platform
