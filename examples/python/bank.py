#!/usr/bin/env python3
"""The demo bank of examples/ivr-demo in Python, with the same transcript of methods
and events; the farend tool plays the caller. <tree> is a qrvlx build tree or
installed prefix:  PYTHONPATH=<tree>/python bank.py <tree> [--out DIR] [--scale N]"""
import argparse, datetime, os, pathlib, shutil, subprocess

import qrvlx


def say(who, text):
    print(f"  {who:<7} {text}", flush=True)

def show(value):  # as the C++ demo writes values: texts quoted, True and False
    return f'"{value}"' if isinstance(value, str) else str(value)

def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("tree", type=pathlib.Path)
    parser.add_argument("--out", type=pathlib.Path, default=pathlib.Path("bank-output"))
    parser.add_argument("--scale", default="10")
    opts = parser.parse_args()
    data, out = opts.tree / "share" / "qrvlx", opts.out.resolve()
    words, root, failures, events = data / "prompts" / "32k", out / "root", [], []
    shutil.rmtree(out, ignore_errors=True)
    (root / "windows").mkdir(parents=True)
    (root / "windows" / "qrvlx.ini").write_text(f"[Control]\nLogDir={out}\nErrorPopup=No\nShowDeviceDialog=no\n"
                                                f"[Voice]\nIPFD={words / 'D.ipf'}\nIPFS={words / 'S.ipf'}\n")
    os.environ.update(QRVLX_ROOT=str(root), QRVLX_TIME_SCALE=opts.scale)

    def caller(*command):
        done = subprocess.run([str(opts.tree / "bin" / "farend"), *command], capture_output=True, text=True)
        say("caller", " ".join(command) + "  -> " + (done.stdout.strip() or "no answer"))

    def call(method, *args):
        text = f"{method}({', '.join(show(a) for a in args)})"
        try:
            result = getattr(line, method)(*args)
        except qrvlx.Error as error:
            return failures.append(say("app", f"{text}  -> error {error.number}: {error.description}"))
        return say("app", text + (f"  -> {show(result)}" if result is not None else "")) or result

    def assign(name, value):
        setattr(line, name, value)
        say("app", f"{name} = {show(value)}")

    form = qrvlx.Form()
    line = form.add_line("Line1")
    form.on_event(lambda line, event, args: (say("event", event), events.append(event)))
    assign("PhoneLine", 1)
    assign("VoxFileType", 1)
    caller("RING", "1", "rings=2", "ani=5551234", "dnis=8005550100", "name=Pat Caller")
    if not form.run_until(lambda: "IncomingCall" in events, timeout=60):
        say("app", "no call came in")
        return 1
    say("app", f"caller ANI={line.ANI} DNIS={line.DNIS} CallerName={line.CallerName}")
    prompt = lambda name: str(data / "ivr-demo" / f"{name}.vox")
    call("OffHook")
    for step in ("welcome", "balance", "mny=1234.56", "today", f"date={datetime.date.today():%Y%m%d}"):
        call("PlayPhrase", step) if "=" in step else call("PlayVox", prompt(step))
    call("ClearDigits")
    call("PlayVox", prompt("askpin"))
    caller("DIGITS", "1", "4321#", "after=1500")
    pin = (call("GetDigits", 5, 12, 12, "#") or "").rstrip("#*")
    call("PlayVox", prompt("youentered"))
    call("PlayPhrase", "str=" + pin) if pin else None
    call("PlayVox", prompt("askmsg"))
    caller("SPEAK", "1", str(data / "ivr-demo" / "callermsg.wav"), "after=700")
    call("RecordWave", str(out / "message.wav"), 10, 2, 5)
    for step in ("thanks", "goodbye"):
        call("PlayVox", prompt(step))
    call("OnHook")
    assign("PhoneLine", 0)
    say("app", "the caller hung up before the end") if "CallerHangUp" in events else None
    form.close()
    return 1 if failures else 0


if __name__ == "__main__":
    raise SystemExit(main())
