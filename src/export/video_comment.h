// The "comment" tag of a video file, as VideoWriter keeps it: what says which movie a video is.
#pragma once

#include <optional>
#include <string>

// The tag, read through the platform's file system; nullopt when the file is missing, is no
// video FFmpeg reads, or has no such tag.
std::optional<std::string> read_video_comment(const std::string& path);
