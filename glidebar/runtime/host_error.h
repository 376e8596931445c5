// SPDX-License-Identifier: GPL-3.0-or-later
// The one place where a host error (errno) becomes the tool's error number.
//
// The same errno means different things depending on what the host was
// asked to do: ENOENT is "File not found" for an input file, "Path not
// found" for a file being created and "Device unavailable" for a device.
#ifndef GLIDEBAR_RUNTIME_HOST_ERROR_H_
#define GLIDEBAR_RUNTIME_HOST_ERROR_H_

#include <cstdint>

namespace glidebar::runtime {

// What the host was asked to do when it failed.
enum class HostAct {
  kOpenInput,         // open an existing file for reading
  kOpenOutput,        // open an existing file for writing
  kCreate,            // create a new file
  kOpenDevice,        // open the host's node of a named device
  kRead,              // read from an open channel
  kWrite,             // write to, cut or close an output channel
  kLock,              // lock a file open for output
  kList,              // list a directory while a name is looked up
  kCurrentDirectory,  // tell the working directory
  kSpawn,             // start the command interpreter
};

// The tool's error number for `host_error` (an errno) after `act`;
// `device` tells a channel on a device, whose failures are I/O errors.
std::uint16_t ToolError(HostAct act, int host_error, bool device = false);

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_HOST_ERROR_H_
