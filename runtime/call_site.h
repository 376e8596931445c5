// The place of a call in the tool's code, taken as a default argument so
// that a service knows which call of the tool failed.
#ifndef GLIDEBAR_RUNTIME_CALL_SITE_H_
#define GLIDEBAR_RUNTIME_CALL_SITE_H_

namespace glidebar::runtime {

class CallSite {
 public:
  // The caller's place when used as a default argument.
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    unsigned line = __builtin_LINE()) {
    return CallSite(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr CallSite(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

}  // namespace glidebar::runtime

#endif  // GLIDEBAR_RUNTIME_CALL_SITE_H_
