// Sanitizer builds only: keeps the software GL driver loaded until the process ends. The
// driver keeps some memory for the life of the process; once it is unloaded, the leak
// checker can no longer name the library that made the memory, and the entries of
// tests/lsan_suppressions.txt cannot match it. ThreadSanitizer refuses to go on when a
// library named in tests/tsan_suppressions.txt is unloaded.

#include <dlfcn.h>

#include <initializer_list>

namespace {

struct KeepGlDriverLoaded {
    KeepGlDriverLoaded() {
        for (const char* name : {"libEGL_mesa.so.0", "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(name, RTLD_NOW | RTLD_NODELETE);  // missing libraries are no concern here
    }
} keepGlDriverLoaded;

}  // namespace
