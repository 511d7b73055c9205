# Sourced by the tests that run the real Editor program: a private home (settings, data, the
# registry stand-in, the single-instance marker), so the program meets nothing of the machine's;
# `log` is the log it writes there, `fail` ends the test with a reason. The caller removes "$home".
home="$(mktemp -d)"
export XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export ARVENKO_REGISTRY_DIR="$home"
export XDG_RUNTIME_DIR="$home" TMPDIR="$home" QT_QPA_PLATFORM=xcb SDL_VIDEODRIVER=dummy
fail() { echo "FAIL: $*" >&2; exit 1; }
printf '[Software\\Arvenko\\Rivelle_Editor]\nLogLevel=dword:00000003\n' > "$home/registry.ini"
log="$home/data/Arvenko/Logs/Rivelle_Editor.log"
