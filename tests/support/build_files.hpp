// Reads files of the source tree and of the build.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace qalpik_test {

inline std::string file_text(const std::filesystem::path &path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace qalpik_test
