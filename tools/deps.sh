# Sourced by the scripts in tools/: makes sure the Debian packages named in
# $TELVO_PACKAGES are installed, installing them when run as root.
telvo_need_packages() {
  local missing=()
  for p in "$@"; do
    [[ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" == *"install ok installed"* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "Installing: ${missing[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null && apt-get install -y -qq "${missing[@]}" >/dev/null || {
      echo "apt-get could not install: ${missing[*]}" >&2
      return 1
    }
    return 0
  fi
  echo "Please install these Debian packages first: sudo apt-get install ${missing[*]}" >&2
  return 1
}

telvo_build() {
  local dir=$1
  shift
  cmake -S "$TELVO_ROOT" -B "$dir" "$@" >/dev/null &&
    cmake --build "$dir" -j"$(nproc)" >/dev/null
}
