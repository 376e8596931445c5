// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for bench/run: the writes glidebar must make for a script of a
// given size and nothing else. The file is created and given the size in
// writes of 512 bytes, the last one the remainder, from one buffer of
// script-like bytes that is never changed, then closed. With `cut`, the new
// file is first cut to nothing, as glidebar cuts its script before the
// first write: on ext4 that makes the close start writing the file out.
//
//     write_floor FILE BYTES [cut]
//
// Exits 1 with a message when the file cannot be made or a write falls short.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBlock = 512;

// A block of the lines a crawl repeats, so that the bytes written are of
// the script's kind and not a page of zeros.
void FillBlock(char* block) {
  constexpr char kLines[] = "!|@H85KA|c00\r\n!|1C0U5AHS5U0\r\n!|1P0K5A000|BHI5AHS5U\r\n";
  constexpr std::size_t kLength = sizeof kLines - 1;
  for (std::size_t i = 0; i < kBlock; ++i) block[i] = kLines[i % kLength];
}

}  // namespace

int main(int argc, char** argv) {
  const bool cut = argc == 4 && std::strcmp(argv[3], "cut") == 0;
  if (argc != 3 && !cut) {
    std::fprintf(stderr, "usage: write_floor FILE BYTES [cut]\n");
    return 2;
  }
  char* end = nullptr;
  const unsigned long long bytes = std::strtoull(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0') {
    std::fprintf(stderr, "write_floor: not a byte count: %s\n", argv[2]);
    return 2;
  }
  const int fd = ::open(argv[1], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  if (cut && ::ftruncate(fd, 0) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  char block[kBlock];
  FillBlock(block);
  for (unsigned long long left = bytes; left > 0;) {
    const std::size_t n = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
    if (::write(fd, block, n) != static_cast<ssize_t>(n)) {
      std::perror(argv[1]);
      return 1;
    }
    left -= n;
  }
  return ::close(fd) == 0 ? 0 : 1;
}
