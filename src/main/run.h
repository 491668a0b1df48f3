// The run driver: banner, command line, then the stages of a run in their
// fixed order, or the error and usage display. Returns the exit code.
#pragma once

int runTelvo(int argc, const char* const* argv, const char* programPath);
