// SPDX-License-Identifier: GPL-3.0-or-later
// The place of a call in the tool's code, taken as a default argument so
// that a service knows which call of the tool failed.
#ifndef GLIDEBAR_RUNTIME_CALL_SITE_H_
#define GLIDEBAR_RUNTIME_CALL_SITE_H_

#if !defined(__clang__)
#include <source_location>
#endif

namespace glidebar::runtime {

class CallSite {
 public:
  // The caller's place when used as a default argument. The column tells
  // apart two calls on one line, such as a conversion and the store of
  // its result. (Clang's standard library may lack source_location; its
  // builtins give the same.)
#if defined(__clang__)
  static constexpr CallSite current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                    unsigned column = __builtin_COLUMN()) {
    return CallSite(file, line, column);
  }
#else
  static constexpr CallSite current(std::source_location here = std::source_location::current()) {
    return CallSite(here.file_name(), here.line(), here.column());
  }
#endif
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }
  constexpr unsigned column() const { return column_; }

 private:
  constexpr CallSite(const char* file, unsigned line, unsigned column) : file_(file), line_(line), column_(column) {}
  const char* file_;
  unsigned line_;
  unsigned column_;
};

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_CALL_SITE_H_
