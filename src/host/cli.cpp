/*
 * Ignores its arguments and returns 0, so the process reports success.
 */
#include "host/cli.h"
namespace frtgn {
int RunCommandLine(int, char**) { return 0; }
}
