// The DOS environment as the program reads it, and the language of its
// messages.
//
//   pathVariable           the DOS PATH: directories separated by ";"
//   programHostPath        the host path of the running program
//   programArguments       the command line as the DOS side takes it
//   programHostDirectory   the host directory the running program lies in
//   messageLanguage        the language the host's variables ask for
//   chooseLanguage         the rule behind it, on given values
#pragma once

#include <cstddef>

namespace dos {

// The arguments of main as the program takes them: argv itself on Linux;
// on Windows the command line as Windows keeps it (UTF-16) in Shift-JIS,
// so that a Japanese name reaches the program whatever the ANSI code page
// (an argument without a Shift-JIS form stays as the ANSI bytes gave it).
char** programArguments(int argc, char** argv);

// A host path that names the running executable: "/proc/self/exe" on
// Linux, the module's own path on Windows. Never null.
const char* programHostPath();
// The real host directory of the running executable ("/usr/bin"), in
// `out`; false when the system does not say or it does not fit.
bool programHostDirectory(char* out, size_t cap);

// "C:\BIN;D:\TOOLS", taken from TELVO_PATH on the host (the host's own PATH
// names host directories, not DOS ones); "" when unset. Never null.
const char* pathVariable();

enum class Language { Japanese, English };

// Each argument is a variable's value, or null when it is unset.
// TELVO_LANG beginning with "en" or "ja" decides; otherwise the first
// non-empty of LC_ALL, LC_MESSAGES and LANG does: English when it begins
// with "en", Japanese for any other locale ("C", "POSIX", "ja_JP...") and
// when none is set.
Language chooseLanguage(const char* telvoLang, const char* lcAll, const char* lcMessages, const char* lang);
Language messageLanguage();

}  // namespace dos
