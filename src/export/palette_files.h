// Palette files: Fractint's .map and GIMP's .gpl read, .map written.
//
// .map: one colour a line, "R G B" as three decimal numbers 0 to 255 separated by spaces or
// tabs; whatever follows the third number after a space or tab is a comment (many published
// maps name their colours or their author there). Lines of only spaces and tabs are skipped,
// so that a blank line at the end does not refuse a file. A line may end in CR LF.
// .gpl: the first line is "GIMP Palette"; then "Name: ..." names the palette, "Columns: ..."
// is ignored, lines starting with # are comments, blank lines are skipped, and every other
// line is "R G B" with an optional colour name after it.
// Both: 2 to 65536 colours. A palette's name is the file's Name: line, or else the file name
// without its directory and its last extension.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "export/palette.h"
#include "platform/os/file_failure.h"
#include "platform/os/files.h"

using PaletteRead = std::variant<Palette, platform::FileFailure>;

// The text of a file named file_name (used for the name and the messages) as a palette.
PaletteRead read_map(std::string_view file_name, std::string_view text);
PaletteRead read_gpl(std::string_view file_name, std::string_view text);

// The palette as a .map file's text, "R G B" and LF on every line; empty for the classic map,
// which is no table.
std::optional<std::string> write_map(const Palette& palette);

// Reads a palette file: .gpl when it starts with the GIMP header, .map otherwise. Files over
// kMaxPaletteFileBytes are refused before they are parsed.
inline constexpr std::size_t kMaxPaletteFileBytes = 16 * 1024 * 1024;
PaletteRead load_palette_file(platform::FileSystem& files, const std::string& name);
