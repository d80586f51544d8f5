// The frtgn command line: init, demo, run, explain, runs, trace.
#pragma once
namespace frtgn {
int RunCommandLine(int argc, char** argv);
}
