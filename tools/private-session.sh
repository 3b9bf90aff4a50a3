#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring, a scratch HOME and
# runtime folder (removed afterwards), so tests, benchmarks and the package check use a real Secret
# Service and never the developer's own keyring or files.
# Usage: tools/private-session.sh [--in-home] COMMAND [arguments...]
#   --in-home  run COMMAND from the scratch HOME (as a program started from a desktop entry is)
set -euo pipefail
in_home=0
if [ "${1:-}" = "--in-home" ]; then
  in_home=1
  shift
fi
[ $# -ge 1 ] || { sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
for tool in dbus-run-session gnome-keyring-daemon gdbus; do
  command -v "$tool" >/dev/null || { echo "private-session: '$tool' is missing (run tools/dev.sh build to install it)" >&2; exit 2; }
done

export KESTROVA_SESSION_IN_HOME=$in_home
exec dbus-run-session -- bash -c '
  set -euo pipefail
  scratch=$(mktemp -d)
  trap "rm -rf \"$scratch\"" EXIT
  export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/run"
  mkdir -p "$HOME/.local/share/keyrings" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
  eval "$(printf "private\n" | gnome-keyring-daemon --unlock --components=secrets)" >/dev/null
  # Tests start only once the daemon owns the Secret Service and its keyring is open: a client that
  # asks earlier starts a second daemon through D-Bus activation, whose keyring is locked.
  gdbus wait --session --timeout 30 org.freedesktop.secrets \
    || { echo "private-session: the keyring did not come up in 30 s" >&2; exit 2; }
  locked=$(gdbus call --session --dest org.freedesktop.secrets --object-path /org/freedesktop/secrets/aliases/default \
    --method org.freedesktop.DBus.Properties.Get org.freedesktop.Secret.Collection Locked 2>&1 || true)
  [ "$locked" = "(<false>,)" ] || { echo "private-session: the keyring is not open: $locked" >&2; exit 2; }
  if [ "$KESTROVA_SESSION_IN_HOME" = 1 ]; then cd "$HOME"; fi
  unset KESTROVA_SESSION_IN_HOME
  "$@"
' private-session "$@"
