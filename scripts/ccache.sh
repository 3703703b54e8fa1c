# Sourced by the build scripts. Compiles through ccache where it is
# installed, so that a rebuild, and a build in another clone of the
# repository, reuses every object whose sources did not change.
#
# Paths under the clone are taken relative to it (CCACHE_BASEDIR), and the
# folder the compiler runs in is left out of the hash (CCACHE_NOHASHDIR):
# ccache hashes that folder for every object with debug information, so the
# presets built with -g would otherwise miss in each new clone. An object
# taken from another clone names that clone's build folder in its debug
# information; the source file names in it are relative and stay right.
#
#   use_ccache [BASE]   sets `launcher`, the CMake arguments to pass
use_ccache() {
  export CCACHE_BASEDIR="${1:-$PWD}"
  export CCACHE_NOHASHDIR=true
  launcher=()
  if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
}
