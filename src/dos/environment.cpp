#include "dos/environment.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#if defined(_WIN32)
// windows.h first: shellapi.h stands on its types.
#include <windows.h>
#include <shellapi.h>

#include <vector>

#include "dos/cp932.h"
#include "dos/windows_host.h"
#endif

namespace dos {

namespace {

bool beginsWith(const char* value, const char* prefix) {
  return value != nullptr && std::strncmp(value, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

const char* pathVariable() {
  const char* value = std::getenv("TELVO_PATH");
  return value != nullptr ? value : "";
}

#if defined(_WIN32)
char** programArguments(int argc, char** argv) {
  static std::vector<std::string> texts;
  static std::vector<char*> pointers;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return argv;
  if (count != argc) {
    LocalFree(wide);
    return argv;
  }
  texts.assign(static_cast<size_t>(argc), std::string());
  pointers.assign(static_cast<size_t>(argc) + 1, nullptr);
  for (int i = 0; i < argc; ++i) {
    std::string utf8;
    char sjis[1024];
    if (i > 0 && win::toUtf8(wide[i], &utf8) && utf8ToCp932(utf8.data(), utf8.size(), sjis, sizeof sjis)) {
      texts[static_cast<size_t>(i)] = sjis;
    } else {
      texts[static_cast<size_t>(i)] = argv[i];
    }
    pointers[static_cast<size_t>(i)] = texts[static_cast<size_t>(i)].data();
  }
  LocalFree(wide);
  return pointers.data();
}

const char* programHostPath() {
  static std::string path;
  if (path.empty()) {
    wchar_t wide[win::kWidePath];
    const DWORD n = GetModuleFileNameW(nullptr, wide, win::kWidePath);
    if (n == 0 || n >= win::kWidePath || !win::toUtf8(wide, n, &path)) path.clear();
  }
  return path.c_str();
}

bool programHostDirectory(char* out, size_t cap) {
  std::string real;
  if (!win::realPath(programHostPath(), &real)) return false;
  const size_t cut = real.rfind('\\');
  if (cut == std::string::npos) return false;
  // A drive's root keeps its separator.
  const size_t n = cut <= 2 ? cut + 1 : cut;
  if (n >= cap) return false;
  std::memcpy(out, real.data(), n);
  out[n] = '\0';
  return true;
}
#else
char** programArguments(int, char** argv) { return argv; }

const char* programHostPath() { return "/proc/self/exe"; }

bool programHostDirectory(char* out, size_t cap) {
  char real[PATH_MAX];
  if (realpath("/proc/self/exe", real) == nullptr) return false;
  char* slash = std::strrchr(real, '/');
  if (slash == nullptr) return false;
  size_t n = slash == real ? 1 : static_cast<size_t>(slash - real);
  if (n >= cap) return false;
  std::memcpy(out, real, n);
  out[n] = '\0';
  return true;

}
#endif

Language chooseLanguage(const char* telvoLang, const char* lcAll, const char* lcMessages, const char* lang) {
  if (beginsWith(telvoLang, "en")) return Language::English;
  if (beginsWith(telvoLang, "ja")) return Language::Japanese;
  for (const char* locale : {lcAll, lcMessages, lang}) {
    if (locale != nullptr && locale[0] != '\0') {
      return beginsWith(locale, "en") ? Language::English : Language::Japanese;
    }
  }
  return Language::Japanese;
}

Language messageLanguage() {
  return chooseLanguage(std::getenv("TELVO_LANG"), std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                        std::getenv("LANG"));
}

}  // namespace dos
