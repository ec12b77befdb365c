# Answer a call on line 1, play a prompt, hang up: the C++ first call in Python.
import subprocess
import sys

import qrvlx

prompt = sys.argv[1] if len(sys.argv) > 1 else "welcome.vox"
with qrvlx.Form() as form:
    line = form.add_line("Line1")
    events = []
    form.on_event(lambda line, event, args: events.append(event))
    line.PhoneLine = 1                      # properties are attributes
    subprocess.run(["farend", "RING", "1", "ani=5551234", "after=500"], check=True)
    if not form.run_until(lambda: "IncomingCall" in events, timeout=60):
        sys.exit("no call")
    print("call from", line.ANI)
    line.OffHook()
    try:
        line.PlayVox(prompt, StopTones="#")  # optional arguments by keyword
    except qrvlx.Error as error:             # the control's errors: number, text, help context
        print("error", error.number, error.description)
    line.OnHook()
