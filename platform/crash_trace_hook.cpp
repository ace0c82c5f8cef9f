// The throw hook: records the stack of every thrown exception, then throws it as usual.
// Kept apart from <cxxabi.h>, whose declaration of __cxa_throw this definition replaces.
#include <dlfcn.h>
#include <execinfo.h>

#include <typeinfo>

namespace platform::crash_trace::detail {
extern thread_local void* throw_frames[64];
extern thread_local int throw_frame_count;
// Referenced by the error handler so the linker keeps this file.
int hook_installed = 1;
}  // namespace platform::crash_trace::detail

extern "C" {

using ThrowFn = void (*)(void*, std::type_info*, void (*)(void*));

[[noreturn]] void __cxa_throw(void* exception, std::type_info* type, void (*destructor)(void*)) {
  static ThrowFn real = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
  namespace d = platform::crash_trace::detail;
  d::throw_frame_count = backtrace(d::throw_frames, 64);
  real(exception, type, destructor);
  __builtin_unreachable();
}

}  // extern "C"
