// Built into the executables of a sanitizer build only (FRTGN_ASAN): leaks
// the leak checker is not to report, because they are not leaks of ours.
// fontconfig keeps its configuration and caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// The suppressions used are not listed on stderr at exit: a program's
// messages stay what the tests compare.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
