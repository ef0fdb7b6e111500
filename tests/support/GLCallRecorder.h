// Records the renderer's GL calls on a real context: while a recorder lives, every entry of the
// renderer's GL table notes its name and numeric arguments and then makes the real call.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "render/GLTable.h"

namespace test_support {

struct GLCall {
  std::string name;          // the entry's name without "gl": "Enable", "Rotatef", ...
  std::vector<double> args;  // the numeric arguments in order; pointers are left out
};

class GLCallRecorder {
 public:
  GLCallRecorder() {
    Active() = this;
#define DUNVARROW_GL_HOOK(name)                    \
  Hook<&sGLTable::name>::Name = #name;             \
  gGL.name = &Hook<&sGLTable::name>::Call;
    DUNVARROW_GL_ENTRIES(DUNVARROW_GL_HOOK)
#undef DUNVARROW_GL_HOOK
    Hook<&sGLTable::Ortho2D>::Name = "Ortho2D";
    gGL.Ortho2D = &Hook<&sGLTable::Ortho2D>::Call;
    Hook<&sGLTable::Build2DMipmaps>::Name = "Build2DMipmaps";
    gGL.Build2DMipmaps = &Hook<&sGLTable::Build2DMipmaps>::Call;
  }

  ~GLCallRecorder() {
    gGL = GLDirectTable();
    Active() = nullptr;
  }

  GLCallRecorder(const GLCallRecorder&) = delete;
  GLCallRecorder& operator=(const GLCallRecorder&) = delete;

  int Count(const std::string& name) const {
    int n = 0;
    for (const GLCall& call : calls) n += call.name == name ? 1 : 0;
    return n;
  }

  // Calls of the entry whose first argument is the value (Enable of one capability, ...).
  int Count(const std::string& name, double first) const {
    int n = 0;
    for (const GLCall& call : calls) {
      n += call.name == name && !call.args.empty() && call.args[0] == first ? 1 : 0;
    }
    return n;
  }

  std::vector<GLCall> calls;

 private:
  static GLCallRecorder*& Active() {
    static GLCallRecorder* active = nullptr;
    return active;
  }

  template <typename T>
  static void Note(std::vector<double>& args, T value) {
    if constexpr (std::is_arithmetic_v<T>) args.push_back(double(value));
  }

  template <auto Member>
  struct Hook;

  template <typename R, typename... A, R (*sGLTable::*Member)(A...)>
  struct Hook<Member> {
    static inline const char* Name = "";
    static R Call(A... args) {
      if (GLCallRecorder* recorder = Active()) {
        GLCall call{Name, {}};
        (Note(call.args, args), ...);
        recorder->calls.push_back(std::move(call));
      }
      return (GLDirectTable().*Member)(args...);
    }
  };
};

}  // namespace test_support
