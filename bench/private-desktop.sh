# Sourced by the bench's shell scripts: a display and a session bus of their
# own for the program, their processes added to the caller's pids.
start_private_desktop() {
    local display=:$((200 + RANDOM % 500))
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    local bus
    bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | head -2)
    export DBUS_SESSION_BUS_ADDRESS=$(echo "$bus" | head -1)
    pids+=($(echo "$bus" | tail -1))
    sleep 1
}
