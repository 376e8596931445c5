// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/play.h"

#include <sys/stat.h>

namespace glidebar::player::testing {

std::string CorpusDir() {
  const std::string dir = GLIDEBAR_CORPUS_DIR;
  struct stat st {};
  if (::stat((dir + "/rips").c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return dir;
}

}  // namespace glidebar::player::testing
