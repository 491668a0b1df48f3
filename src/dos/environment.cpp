#include "dos/environment.h"

#include <cstdlib>

namespace dos {

const char* pathVariable() {
  const char* value = std::getenv("TELVO_PATH");
  return value != nullptr ? value : "";
}

}  // namespace dos
