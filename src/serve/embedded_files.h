// The page and Leaflet, built into the program: the server reads no file of its own at run time.
#pragma once

#include <string_view>
#include <vector>

struct EmbeddedFile {
  std::string_view name;  // "leaflet.js", "app.js", "index.html", ...
  std::string_view bytes;
};

const std::vector<EmbeddedFile>& embedded_files();
