// SPDX-License-Identifier: GPL-3.0-or-later
#include "glidebar/runtime/host_error.h"

#include <cerrno>

#include "glidebar/runtime/messages.h"

namespace glidebar::runtime {
namespace {

// Translates a host errno into the tool's error number, with the attempted act deciding what the
// errno means. ToolError picks the branch for the act and hands the three file-opening acts to
// OpenError; the small predicates group errno values that share a meaning. The tests run in order
// and the first match wins, so the specific ones must stay ahead of the fallbacks.
bool Refused(int e) { return e == EACCES || e == EPERM || e == EROFS || e == EISDIR; }
bool Sharing(int e) { return e == EBUSY || e == ETXTBSY; }
bool NoMemory(int e) { return e == ENOMEM; }

std::uint16_t OpenError(HostAct act, int e) {
  // Must come before the next test, which would turn a missing input file into "Path not found".
  if (act == HostAct::kOpenInput && e == ENOENT) return err::kFileNotFound;
  if (e == ENOTDIR || e == ENOENT) return err::kPathNotFound;
  if (act == HostAct::kCreate && e == ENOSPC) return err::kTooManyFiles;
  if (Sharing(e)) return err::kPermissionDenied;
  if (Refused(e)) return err::kPathFileAccessError;
  if (e == EIO) return err::kDeviceIoError;
  // An errno not named above depends on the act: EMFILE gives 53 for an input file but 67 for an
  // output file.
  return act == HostAct::kOpenInput ? err::kFileNotFound : err::kTooManyFiles;
}

}  // namespace

std::uint16_t ToolError(HostAct act, int e, bool device) {
  switch (act) {
    case HostAct::kOpenInput:
    case HostAct::kOpenOutput:
    case HostAct::kCreate: return OpenError(act, e);
    case HostAct::kOpenDevice:
      if (e == ENOENT || e == ENXIO || e == ENODEV) return err::kDeviceUnavailable;
      if (Sharing(e)) return err::kPermissionDenied;
      if (Refused(e)) return err::kPathFileAccessError;
      return err::kDeviceIoError;
    case HostAct::kRead:
    case HostAct::kWrite:
      // The device flag is tested first, so ENOSPC on a device is 57, while on a disk file being
      // written it is 61.
      if (device || e == EIO) return err::kDeviceIoError;
      if (Sharing(e)) return err::kPermissionDenied;
      if (act == HostAct::kWrite && (e == ENOSPC || e == EDQUOT || e == EFBIG)) return err::kDiskFull;
      return err::kPathFileAccessError;
    case HostAct::kLock:
      // Another holds the file: a lock violation.
      return err::kPermissionDenied;
    case HostAct::kList:
      if (NoMemory(e)) return err::kOutOfMemory;
      if (e == EMFILE || e == ENFILE) return err::kTooManyFiles;
      if (e == EIO) return err::kDeviceIoError;
      return err::kPathFileAccessError;
    case HostAct::kCurrentDirectory:
      // A working directory that the host cannot tell: the drive's
      // directory is not there.
      return NoMemory(e) ? err::kOutOfMemory : err::kDeviceUnavailable;
    // EAGAIN is how a host reports that it lacks the resources for another process, so it counts
    // as memory running out.
    case HostAct::kSpawn: return NoMemory(e) || e == EAGAIN ? err::kOutOfMemory : err::kIllegalFunctionCall;
  }
  // Every enumerator returns above; this serves only a value outside the enumeration.
  return err::kDeviceIoError;
}

}  // namespace glidebar::runtime
