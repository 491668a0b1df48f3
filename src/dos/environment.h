// The DOS environment as the program reads it.
//
//   pathVariable   the DOS PATH: directories separated by ";"
#pragma once

namespace dos {

// "C:\BIN;D:\TOOLS", taken from TELVO_PATH on the host (the host's own PATH
// names host directories, not DOS ones); "" when unset. Never null.
const char* pathVariable();

}  // namespace dos
