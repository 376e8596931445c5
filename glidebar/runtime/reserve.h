// SPDX-License-Identifier: GPL-3.0-or-later
// Memory set aside at start for the end of the run.
//
// Ending a run takes a little memory of its own (the host's records of
// what is thrown to end it). The reserve is taken before anything else and
// given back the moment the tool's memory runs out, and whenever a fatal
// report begins, so that the report, the end steps and the end itself
// always find room.
#ifndef GLIDEBAR_RUNTIME_RESERVE_H_
#define GLIDEBAR_RUNTIME_RESERVE_H_

namespace glidebar::runtime {

// Sets the reserve aside; false when there is not even room for it, which
// is the start-up failure "Out of memory".
bool TakeMemoryReserve();

// Gives the reserve back; a second call, or one without a reserve, does
// nothing.
void ReleaseMemoryReserve();

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_RESERVE_H_
