# Shared by the scripts: install the Debian packages that are missing, and
# only those.
install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run as root, or install them)" >&2
    return 1
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# True when clang++ links a libFuzzer target with ASan and UBSan, that is
# when the runtimes for the clang found are installed.
clang_links_fuzzer() {
  local probe
  probe="$(mktemp -d)"
  printf '%s\n' 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) {' \
    '  return 0;' '}' >"$probe/probe.cpp"
  local status=0
  clang++ -fsanitize=fuzzer,address,undefined "$probe/probe.cpp" -o "$probe/probe" \
    >/dev/null 2>&1 || status=$?
  rm -rf -- "$probe"
  return "$status"
}

# Installs the sanitizer and libFuzzer runtimes of the clang found, whatever
# its version: libclang-rt-N-dev where the release has that package (Debian
# 12, Ubuntu 23.04 and later), else libclang-common-N-dev, which held them
# before.
install_clang_runtime() {
  clang_links_fuzzer && return 0
  local major
  major="$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\)\..*/\1/p' | head -n 1)"
  if [ -z "$major" ]; then
    echo "cannot tell the version of clang: $(clang --version | head -n 1)" >&2
    return 1
  fi
  [ "$(id -u)" -ne 0 ] || apt-get update -qq
  local package="libclang-rt-$major-dev"
  apt-cache show "$package" >/dev/null 2>&1 || package="libclang-common-$major-dev"
  install_missing "$package"
  if ! clang_links_fuzzer; then
    echo "clang $major links no libFuzzer target with ASan and UBSan, even with $package" >&2
    return 1
  fi
}

# The repository root, whatever the current directory.
repo_root() {
  cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd
}
