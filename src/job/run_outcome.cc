#include "job/run_outcome.h"

#include "engine/scan.h"

std::string job_outcome(const FractalParams& params) {
  if (params.cur_y >= kPictureHeight) return "complete";
  return "stopped at row " + std::to_string(params.cur_y) + ", column " +
         std::to_string(params.cur_x);
}
