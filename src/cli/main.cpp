// The frtgn command line.
#include "cli/cli.h"
int main(int argc, char** argv) { return frtgn::RunCommandLine(argc, argv); }
