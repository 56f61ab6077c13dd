// Linked into every test program of the sanitizer tree (build-fuzz/): the sanitizers' settings
// for the test runs, so that ctest and a test program run by hand behave alike (the
// environment's LSAN_OPTIONS and UBSAN_OPTIONS still override them).
#include <dlfcn.h>

extern "C" const char* __lsan_default_options() {
    return "suppressions=" TREPHINE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
extern "C" const char* __ubsan_default_options() {
    return "print_stacktrace=1";
}

#ifdef TREPHINE_MESA_DRIVER
namespace {
// Mesa's software driver is unloaded when a GL display closes, and LeakSanitizer can neither name
// the frames of a library that is gone nor see the blocks its globals held: it stays loaded until
// the program ends (cmake/lsan.supp).
[[maybe_unused]] const bool kDriverKept =
    dlopen(TREPHINE_MESA_DRIVER, RTLD_LAZY | RTLD_NODELETE) != nullptr;
}  // namespace
#endif
