// The palettes lyapunov-export knows by name.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "export/palette.h"

// Every built-in name, "classic" first, for --palette list.
const std::vector<std::string_view>& palette_names();

// A line for --palette list: what the palette looks like.
std::string_view palette_description(std::string_view name);

// The built-in palette of that name; empty for an unknown name.
std::optional<Palette> builtin_palette(std::string_view name);
