/*
 * Works out the bounds a view should have in exact fractions, apart from the program's own
 * arithmetic, by handing the job's first four lines and the view to a Python script. The bounds
 * come back as text, in the order amin, amax, bmin, bmax.
 */
#include "support/view_bounds.h"

#include <sstream>

#include "support/process.h"

namespace testing_support {

// Line ends may be LF or CR LF, and a final line end adds no empty line.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(read_file(path));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> exact_view_bounds(const std::string& parameter_file,
                                           const std::string& view) {
  const std::vector<std::string> job = file_lines(parameter_file);
  if (job.size() < 4) return {};
  // Pixel rows count down from bmax. For "in", the far pixel is included, hence the + 1: with amin
  // 0 and a width of 64, columns 10 to 19 give 1 to 2. The wheel kinds keep the point under the
  // pixel in place; any other kind centres on the pixel and doubles both sides. A mantissa that
  // rounds up to 16 digits is shifted back and the exponent raised.
  static const char* const kScript = R"(
import sys
from fractions import Fraction as F
amin, amax, bmin, bmax = (F(v.strip()) for v in sys.argv[1:5])
kind, *n = sys.argv[5:]
n = [int(v) for v in n]
w, h = amax - amin, bmax - bmin
if kind == 'in':
    x1, x2 = sorted((n[0], n[2])); y1, y2 = sorted((n[1], n[3]))
    bounds = (amin + x1 * w / 640, amin + (x2 + 1) * w / 640,
              bmax - (y2 + 1) * h / 480, bmax - y1 * h / 480)
elif kind in ('wheel-in', 'wheel-out'):
    f = F(1, 2) if kind == 'wheel-in' else 2
    a, b = amin + n[0] * w / 640, bmax - n[1] * h / 480
    bounds = (a - n[0] * w * f / 640, a + (640 - n[0]) * w * f / 640,
              b - (480 - n[1]) * h * f / 480, b + n[1] * h * f / 480)
else:
    ca = amin + (n[0] + F(1, 2)) * w / 640
    cb = bmax - (n[1] + F(1, 2)) * h / 480
    bounds = (ca - w, ca + w, cb - h, cb + h)
def form(q):
    sign = '-' if q < 0 else ' '
    q = abs(q)
    if q == 0:
        return ' 0.00000000000000E+0000'
    e = 0
    while q >= F(10) ** (e + 1): e += 1
    while q < F(10) ** e: e -= 1
    m = round(q / F(10) ** (e - 14))
    if m == 10 ** 15:
        m //= 10; e += 1
    d = str(m)
    return '%s%s.%sE%s%04d' % (sign, d[0], d[1:], '+' if e >= 0 else '-', abs(e))
for b in bounds: print(form(b))
)";
  std::string command = "python3 -c " + shell_quoted(kScript);
  for (std::size_t i = 0; i < 4; ++i) command += " " + shell_quoted(job[i]);
  // The view stays unquoted so that the shell splits it into the kind and its pixel numbers.
  command += " " + view;
  std::vector<std::string> bounds;
  std::istringstream in(command_output(command));
  for (std::string line; std::getline(in, line);) bounds.push_back(line);
  return bounds;
}

}  // namespace testing_support
