// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/reserve.h"

#include <cstdlib>
#include <new>

namespace glidebar::runtime {
namespace {

// Far more than the end of a run needs, and small enough to come from the
// heap itself, where what is given back can be taken again.
constexpr std::size_t kReserveSize = 64 * 1024;

void* g_reserve = nullptr;

// Called when an allocation fails: the reserve goes back, and the
// allocation fails all the same, so that the run ends with room to spare.
void OnMemoryRunOut() {
  ReleaseMemoryReserve();
  throw std::bad_alloc();
}

}  // namespace

bool TakeMemoryReserve() {
  if (g_reserve != nullptr) return true;
  g_reserve = std::malloc(kReserveSize);
  if (g_reserve == nullptr) return false;
  // Touch every page, so that the reserve is memory the host has given.
  for (std::size_t i = 0; i < kReserveSize; i += 4096) static_cast<volatile char*>(g_reserve)[i] = 0;
  std::set_new_handler(OnMemoryRunOut);
  return true;
}

void ReleaseMemoryReserve() {
  if (g_reserve == nullptr) return;
  std::set_new_handler(nullptr);
  std::free(g_reserve);
  g_reserve = nullptr;
}

}  // namespace glidebar::runtime
