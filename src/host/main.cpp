// The frtgn command line.
#include "host/cli.h"
int main(int argc, char** argv) { return frtgn::RunCommandLine(argc, argv); }
