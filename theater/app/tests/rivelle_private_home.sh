# Sourced by the tests that run one Rivelle of their own: a private home and shared memory
# namespace (no other test's blocks or settings), "fail" that shows Rivelle's log, a cleanup
# that ends what the test started (each pid in "pids") and "startRivelle" that waits until it runs.
#   . rivelle_private_home.sh NAME
work="$(mktemp -d)"
pids=()
ns="$1$$."
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -f /dev/shm/"$ns"* 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
log="$work/data/Arvenko/Logs/Rivelle_PlayerAssistant.log"
fail() { echo "FAIL: $*" >&2; cat "$log" 2>/dev/null; exit 1; }
export TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen XDG_DATA_HOME="$work/data" \
    XDG_CONFIG_HOME="$work/config" ARVENKO_REGISTRY_DIR="$work" XDG_RUNTIME_DIR="$work" \
    ARVENKO_SHM_NAMESPACE="$ns"
mkdir -p "$TMPDIR" "$work/config/Arvenko" "$work/media"
settings="$work/config/Arvenko/Rivelle Player.conf"
printf '[Software\\Arvenko\\Rivelle_PlayerAssistant]\nLogLevel=dword:00000003\n' > "$work/registry.ini"

startRivelle() { # RIVELLE
    "$1" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 300); do grep -q 'Rivelle exec' "$log" 2>/dev/null && break; sleep 0.1; done
    grep -q 'Rivelle exec' "$log" 2>/dev/null || fail "Rivelle did not start"
}
