// The run driver: banner, command line, then the stages of a run in their
// fixed order, or the error and usage display. Returns the exit code (255
// when the usage was asked for with "/?").
#pragma once

// argv[0] is the program's path; programPath is its DOS path, or empty.
int runTelvo(int argc, const char* const* argv, const char* programPath);
