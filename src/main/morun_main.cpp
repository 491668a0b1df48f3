// telvo-morun: the version list as editable text, and such a text turned
// back into a MORUN.DAT that telvo accepts.
#include <cstdio>

int main() {
  std::fputs("usage: telvo-morun dump [MORUN.DAT] | build FILE -o MORUN.DAT\n", stderr);
  return 2;
}
