#!/bin/bash
# Runs inside the fresh root made by tools/package-test.sh: installs /tmp/zelmora.deb, uses the
# station as clinicians would, updates it with /tmp/zelmora-update.deb, removes and purges it,
# checking at each step what is left. Leaves its screenshots in /tmp: menu.xwd (the menu entry
# in a launcher), menu-started.xwd (the station it started), started.png and help.png.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8

step() { echo "== $*"; }
fail() {
    echo "FAIL: $*"
    exit 1
}
mode_is() {
    local got
    got=$(stat -c '%U:%G %a' "$1")
    [ "$got" = "$2" ] || fail "$1 is $got, not $2"
}
# Runs a command as a user with that user's groups, as a login would.
as() {
    local user=$1
    shift
    setpriv --reuid="$user" --regid="$user" --init-groups \
        env HOME="/home/$user" XDG_RUNTIME_DIR="/tmp/rt-$user" "$@"
}
cli() {
    local user=$1
    shift
    as "$user" zelmora-cli --instance "$INSTANCE" "$@"
}

step "install with the declared dependencies alone"
apt-get update -qq
apt-get install -y -qq --no-install-recommends /tmp/zelmora.deb >/tmp/apt.log 2>&1 ||
    { cat /tmp/apt.log; fail "the package does not install"; }
dpkg-query -W -f='${Status}\n' zelmora | grep -qx "install ok installed" || fail "not installed"
dpkg -L zelmora | sort >/tmp/files.list
conffiles=$(dpkg-query -W -f='${Conffiles}\n' zelmora | awk 'NF {print $1}' | sort)
[ -n "$conffiles" ] || fail "no conffiles"
# The first instance, as the system directory names it.
INSTANCE=$(sed -n 's/^\([A-Za-z0-9_-]*\)=.*/\1/p' /etc/zelmora/zelenvironement.cfg | head -n 1)
[ -n "$INSTANCE" ] || fail "no instance in /etc/zelmora/zelenvironement.cfg"
CONFIG=/etc/zelmora/$INSTANCE
DATA=/var/lib/zelmora/$INSTANCE

step "zelmora-cli --version"
zelmora-cli --version | tee /dev/stderr | grep -q "^KESTOVA Zelmora Version" || fail "version"
zelmora-cli resources help index.html | grep -q '"found":"/usr/share/zelmora/help/index.html"' ||
    fail "the installed help is not the one found"

step "group, shared directories, nothing world-writable, nothing setuid"
getent group zelmora >/dev/null || fail "no group zelmora"
mode_is /etc/zelmora "root:root 755"
mode_is "$CONFIG" "root:zelmora 2775"
mode_is /var/lib/zelmora "root:root 755"
for d in "$DATA" "$DATA/database" "$DATA/export" "$DATA/batch"; do mode_is "$d" "root:zelmora 2770"; done
writable=$(find /etc/zelmora /var/lib/zelmora /usr/lib/zelmora /usr/share/zelmora \
    /etc/security/limits.d/zelmora.conf -perm -0002 ! -type l)
[ -z "$writable" ] || fail "world-writable: $writable"
while read -r f; do
    if [ -f "$f" ] && [ -n "$(find "$f" -perm /6000)" ]; then fail "setuid or setgid file: $f"; fi
done </tmp/files.list
grep -q '^#@zelmora' /etc/security/limits.d/zelmora.conf || fail "priority grant not opt-in"
if grep -q '^@zelmora' /etc/security/limits.d/zelmora.conf; then fail "priority granted"; fi

step "two clinicians of the group share the database; a user outside it cannot read it"
useradd -m -G zelmora alice
useradd -m -G zelmora bob
useradd -m carol
for u in alice bob carol; do install -d -m 700 -o "$u" -g "$u" "/tmp/rt-$u"; done
cli alice patients create --name DUPONT --first-name Jean >/dev/null || fail "alice creates"
cli bob patients create --name MARTIN --first-name Anne >/dev/null || fail "bob writes alice's database"
cli alice patients list | grep -q MARTIN || fail "alice does not see bob's patient"
if cli carol patients list >/dev/null 2>&1; then fail "a user outside the group read the database"; fi
[ -z "$(find "$DATA" -perm -0004 ! -type d)" ] || fail "patient files readable by everyone"
ls -l "$DATA/database"
getfacl -p "$DATA/database" 2>/dev/null | sed -n '/^default/p'

step "the workstation starts headless from the menu entry's command and finds its plug-in"
desktop=$(ls /usr/share/applications/*.desktop)
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_line" = "zelmora -i $INSTANCE" ] || fail "menu entry runs '$exec_line'"
cli alice device info --name VIRTUAL | grep -q '"loaded":true' || fail "VIRTUAL does not load"
cat >/tmp/start.zs <<'EOF'
auto-msgbox Warning OK
dialog DLGINTRO
press 1
wait-title Zelmora
command Help
wait-window Aide de Zelmora
quit
EOF
chmod 644 /tmp/start.zs
# shellcheck disable=SC2086  # the Exec line is words, as the desktop splits it
as alice env QT_QPA_PLATFORM=offscreen $exec_line --automation /tmp/start.zs >/tmp/start.log 2>&1 ||
    { cat /tmp/start.log; fail "the workstation did not start and quit"; }
grep -q 'window "Aide de Zelmora"' /tmp/start.log || { cat /tmp/start.log; fail "no help window"; }
cat /tmp/start.log

step "a replay file is known by its type, from its name or its first bytes"
apt-get install -y -qq --no-install-recommends shared-mime-info libglib2.0-bin >/tmp/apt-mime.log 2>&1 ||
    { cat /tmp/apt-mime.log; fail "shared-mime-info"; }
cli alice simulate frames --out /tmp/rt-alice/eye.zvr --seconds 0.1 >/dev/null || fail "simulate"
cp /tmp/rt-alice/eye.zvr /tmp/rt-alice/eye.bin
for f in eye.zvr eye.bin; do
    gio info -a standard::content-type "/tmp/rt-alice/$f" | grep -q 'application/x-zelmora-replay' ||
        fail "$f is not a Zelmora replay file for the desktop"
done

step "under Xvfb: the menu entry in a launcher, the station started from it, the main window"
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool rofi hicolor-icon-theme \
    >/tmp/apt-x.log 2>&1 || { cat /tmp/apt-x.log; fail "xvfb"; }
# A launcher reads the installed menu entry as a desktop's menu does: its name and icon shown,
# Enter runs its command. The screen's frame buffer is copied out as it is drawn.
install -d -m 700 -o alice -g alice /tmp/fb
# Started without the function, so that $! is the process itself (setpriv and env exec it).
alice=(setpriv --reuid=alice --regid=alice --init-groups env HOME=/home/alice
    XDG_RUNTIME_DIR=/tmp/rt-alice)
"${alice[@]}" Xvfb :99 -screen 0 1280x800x24 -fbdir /tmp/fb -nolisten tcp >/tmp/xvfb.log 2>&1 &
xvfb=$!
export DISPLAY=:99
timeout 20 bash -c 'until [ -e /tmp/.X11-unix/X99 ]; do sleep 0.1; done' || fail "no Xvfb"
"${alice[@]}" rofi -show drun -filter Zelmora -show-icons >/tmp/rofi.log 2>&1 &
launcher=$!
as alice timeout 30 xdotool search --sync --class rofi >/dev/null || fail "no launcher window"
sleep 1
cp /tmp/fb/Xvfb_screen0 /tmp/menu.xwd
as alice xdotool key Return
window=$(as alice timeout 60 xdotool search --sync --name '^Zelmora - Base' | head -n 1) || true
[ -n "$window" ] || fail "the menu entry did not start the workstation"
sleep 1
cp /tmp/fb/Xvfb_screen0 /tmp/menu-started.xwd
station=$(as alice xdotool getwindowpid "$window")
kill "$station"
kill "$launcher" 2>/dev/null || true
kill "$xvfb"
wait "$xvfb" 2>/dev/null || true
unset DISPLAY

cat >/tmp/shot.zs <<'EOF'
auto-msgbox Warning OK
dialog DLGINTRO
press 1
wait-title Zelmora
sleep 500
screenshot /tmp/started.png
command Help
wait-window Aide de Zelmora
sleep 300
screenshot Aide de Zelmora /tmp/help.png
quit
EOF
chmod 644 /tmp/shot.zs
# shellcheck disable=SC2086
as alice xvfb-run -a -s "-screen 0 1280x1024x24" $exec_line --automation /tmp/shot.zs \
    >/tmp/shot.log 2>&1 || { cat /tmp/shot.log; fail "no screenshot under Xvfb"; }
for f in /tmp/started.png /tmp/help.png; do [ -s "$f" ] || fail "empty screenshot $f"; done

step "the clinic edits its configuration; an update keeps it and the patient data"
cli bob config set zelmora.cfg CALIBRATION device_title_0 "Cible du cabinet" >/dev/null ||
    fail "a clinician cannot change the configuration"
apt-get install -y -qq --no-install-recommends /tmp/zelmora-update.deb >/tmp/apt-up.log 2>&1 ||
    { cat /tmp/apt-up.log; fail "the update does not install"; }
dpkg-query -W -f='${Version}\n' zelmora | grep -q '+update1$' || fail "not updated"
grep -qx "device_title_0=Cible du cabinet" "$CONFIG/zelmora.cfg" || fail "the clinic's edit is lost"
grep -qx "; Updated sequence file." "$CONFIG/zelsaccade.cfg" || fail "untouched conffile not updated"
cli alice patients list | grep -q DUPONT || fail "patient lost in the update"
mode_is "$CONFIG" "root:zelmora 2775"

step "removal leaves the configuration and the patient data, nothing else"
dpkg -r zelmora >/dev/null
dpkg-query -W -f='${Status}\n' zelmora | grep -qx "deinstall ok config-files" || fail "status"
while read -r f; do
    [ -e "$f" ] || continue
    [ -d "$f" ] && continue # a directory is left only while something else is in it
    grep -qx "$f" <<<"$conffiles" || fail "left behind: $f"
done </tmp/files.list
for f in $conffiles; do [ -f "$f" ] || fail "configuration removed: $f"; done
for f in /usr/bin/zelmora /usr/bin/zelmora-cli /usr/lib/zelmora /usr/share/zelmora; do
    [ ! -e "$f" ] || fail "left behind: $f"
done
ls "$DATA/database/$INSTANCE.bdm" >/dev/null || fail "patient database removed"
grep -qx "device_title_0=Cible du cabinet" "$CONFIG/zelmora.cfg" || fail "configuration changed"

step "installing again finds the configuration and the patients as they were"
apt-get install -y -qq --no-install-recommends /tmp/zelmora-update.deb >/tmp/apt-re.log 2>&1 ||
    { cat /tmp/apt-re.log; fail "reinstall"; }
cli bob patients list | grep -q DUPONT || fail "patient lost"
grep -qx "device_title_0=Cible du cabinet" "$CONFIG/zelmora.cfg" || fail "configuration lost"

step "a purge takes the configuration and still leaves the patient data"
dpkg -P zelmora >/dev/null
[ ! -e /etc/zelmora/zelenvironement.cfg ] || fail "purge left the configuration"
ls "$DATA/database/$INSTANCE.bdm" >/dev/null || fail "purge removed the patient data"

step "all checks passed"
