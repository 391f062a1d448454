#!/bin/sh
# Starts the platform stand-in of a build tree in the foreground.
#
#   tools/standin/standin.sh [<build folder>] [standin options...]
#
# The build folder defaults to "build" beside this repository's sources; the options go to the
# program as they are (--port, --state, --seed). The program prints the address it serves and
# where its certificate authority is, and stops on Ctrl-C.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build="$here/../../build"
if [ $# -gt 0 ] && [ "${1#--}" = "$1" ]; then
  build=$1
  shift
fi
program="$build/tools/standin/standin"
if [ ! -x "$program" ]; then
  echo "standin.sh: $program is not built (cmake --build $build --target standin)" >&2
  exit 1
fi
exec "$program" --seed "$here/../../examples/platform" "$@"
