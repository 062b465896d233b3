# Sourced by scripts/run and scripts/test: the one configuration of the
# build folder build/, so that the demo's build and the test build share it
# and a second command builds only what changed since the first.
#
# CMAKE_BUILD_PARALLEL_LEVEL, when set, holds the build (and the test run) to
# that many jobs; otherwise every core is used.

t1_jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
if ! [[ "$t1_jobs" =~ ^[1-9][0-9]*$ ]]; then
  echo "CMAKE_BUILD_PARALLEL_LEVEL must be a number of jobs (1 or more), not '$t1_jobs'" >&2
  exit 2
fi

# Line tables and function names only (-g1): enough for backtraces and the
# sanitizers' reports, and a build folder a fifth the size of a full -g one
# (every test program links the whole app).
t1_debug_flags="-O2 -g1 -DNDEBUG"

# t1_configure DIR [CMAKE ARGUMENTS...]: configures DIR with the project's
# flags; later arguments win over these.
t1_configure() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$t1_debug_flags" -DCMAKE_C_FLAGS_RELWITHDEBINFO="$t1_debug_flags" "$@" >/dev/null
}
