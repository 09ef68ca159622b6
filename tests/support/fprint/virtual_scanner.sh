# press PID IMAGE...: plays a scanner on libfprint's virtual image driver, whose socket
# FP_VIRTUAL_IMAGE names: sends the images in turn, one a second, while process PID runs.
#
# A message is two native int32 values (width, height), then the grey pixels, dark ridges on a
# light background. libfprint drops an image that arrives between two captures, so sending
# again is what a user pressing again would do. Needs python3 and ImageMagick; $work is the
# caller's scratch folder.
press() {
  local pid=$1 n=0 image args=()
  shift
  for image in "$@"; do
    convert "$image" -depth 8 "gray:$work/press$n.raw" || return 1
    # shellcheck disable=SC2207
    args+=("$work/press$n.raw" $(identify -format '%w %h' "$image")) || return 1
    n=$((n + 1))
  done
  python3 - "$FP_VIRTUAL_IMAGE" "$pid" "${args[@]}" <<'PY'
import os, socket, struct, sys, time
path, pid, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
images = []
for i in range(0, len(rest), 3):
    pixels = open(rest[i], "rb").read()
    width, height = int(rest[i + 1]), int(rest[i + 2])
    assert len(pixels) == width * height
    images.append(struct.pack("=ii", width, height) + pixels)
def running():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False
n = 0
while running():
    if os.path.exists(path):
        try:
            with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
                s.connect(path)
                s.sendall(images[n % len(images)])
                n += 1
                time.sleep(0.2)
        except OSError:
            pass
    time.sleep(1)
PY
}

# scanner_command PID FIRST SECOND [COUNT [GAP_MS]]: sends a command COUNT times (default once)
# over one connection, GAP_MS apart, as soon as the driver's socket answers, while process PID
# runs. FIRST is negative: -1 retry (SECOND the retry code), -2 error (SECOND the error code),
# -5 unplug. Fails when PID ended before the command was sent.
scanner_command() {
  python3 - "$FP_VIRTUAL_IMAGE" "$@" <<'PY'
import os, socket, struct, sys, time
path, pid, first, second = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
count = int(sys.argv[5]) if len(sys.argv) > 5 else 1
gap = int(sys.argv[6]) / 1000 if len(sys.argv) > 6 else 0
def running():
    try:
        os.kill(pid, 0)
        return True
    except OSError:
        return False
while running():
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.connect(path)
            for i in range(count):
                if i and gap:
                    time.sleep(gap)
                s.sendall(struct.pack("=ii", first, second))
            time.sleep(0.2)
        sys.exit(0)
    except OSError:
        time.sleep(0.05)
sys.exit(1)
PY
}
