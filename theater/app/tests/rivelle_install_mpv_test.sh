#!/usr/bin/env bash
# "Rivelle --install-mpv-plugin" from a console without a display: the plug-in lands in the
# user's mpv scripts folder, a second run finds it in place, a missing plug-in fails with a
# reason and exit code 1, and nothing else of Rivelle starts.
#   rivelle_install_mpv_test.sh PATH_TO_RIVELLE PATH_TO_MPV_PLUGIN
set -euo pipefail
rivelle="$1"
plugin="$2"
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
unset DISPLAY WAYLAND_DISPLAY MPV_HOME
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" ARVENKO_REGISTRY_DIR="$home"
export XDG_RUNTIME_DIR="$home" TMPDIR="$home"
fail() { echo "FAIL: $*" >&2; exit 1; }
printf '[SOFTWARE\\Arvenko\\Rivelle]\nInstallationPath=%s\n' "$home/install" > "$home/registry.ini"
mkdir -p "$home/install/PlayerPlugins/mpv"
cp "$plugin" "$home/install/PlayerPlugins/mpv/arvenko_rivelle.so"
installed="$home/config/mpv/scripts/arvenko_rivelle.so"

out="$(timeout 30 "$rivelle" --install-mpv-plugin)" || fail "install failed: $out"
cmp "$plugin" "$installed" || fail "the installed plug-in differs from the installation's"
[[ "$out" == *"is installed: $installed"* ]] || fail "unexpected output: $out"
out="$(timeout 30 "$rivelle" --install-mpv-plugin)" || fail "second install failed: $out"
[[ "$out" == *"already installed"* ]] || fail "unexpected output: $out"
[[ ! -e "$home/data/Arvenko/Logs/Rivelle_PlayerAssistant.log" ]] || fail "the program started"

rm "$home/install/PlayerPlugins/mpv/arvenko_rivelle.so" "$installed"
if err="$(timeout 30 "$rivelle" --install-mpv-plugin 2>&1)"; then
    fail "installing a missing plug-in succeeded: $err"
fi
[[ "$err" == *"Failed to install the mpv plug-in: the plug-in is not available"* ]] ||
    fail "unexpected message: $err"
[[ ! -e "$installed" ]] || fail "something was installed"
echo "mpv install checks passed"
