// Opening and closing the file of a saved stream.
#pragma once

#include <cstdio>
#include <cstring>

#include <qox/random.h>

#include "common/scratch.hpp"

namespace qox::rng {

// Runs use(FILE*) on the open file and returns its status, unless the file does not close.
template <class Use>
int with_file(const char* name, int name_length, const char* mode, Use use) {
  if (name_length >= 0) {
    const size_t length = name_length;
    Scratch<char> terminated(length + 1);
    if (!terminated) return QOX_RNG_ERROR_NO_MEMORY;
    std::memcpy(terminated.data(), name, length);
    terminated.data()[length] = '\0';
    return with_file(terminated.data(), -1, mode, use);
  }
  std::FILE* file = std::fopen(name, mode);
  if (!file) return QOX_RNG_ERROR_FILE_OPEN;
  const int status = use(file);
  return std::fclose(file) == 0 ? status : QOX_RNG_ERROR_FILE_CLOSE;
}

}  // namespace qox::rng
