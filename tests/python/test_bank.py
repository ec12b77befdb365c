"""examples/python/bank.py and the C++ demo it retells: both complete the call, and
the transcripts of methods and events are the same (output folders aside)."""
import os
import subprocess
import sys

from conftest import BIN, BUILD, SOURCE, program_env


def transcript(command, out, env):
    done = subprocess.run(command + ["--out", str(out), "--scale", "40"], capture_output=True, text=True, env=env,
                          timeout=240)
    assert done.returncode == 0, done.stdout + done.stderr
    lines = [l for l in done.stdout.splitlines() if l.startswith(("  app ", "  event "))]
    return [l.replace(str(out), "<out>") for l in lines]


def test_bank_py_tells_the_demo_call_as_the_cpp_demo_does(tmp_path):
    python_env = dict(os.environ)
    python_env.pop("QRVLX_ROOT")  # each program makes its own machine root
    cpp_env = program_env()
    cpp_env.pop("QRVLX_ROOT")
    python = transcript([sys.executable, str(SOURCE / "examples" / "python" / "bank.py"), str(BUILD)],
                        tmp_path / "python", python_env)
    cpp = transcript([str(BIN / "ivr-demo")], tmp_path / "cpp", cpp_env)
    assert python == cpp
    assert '  app     GetDigits(5, 12, 12, "#")  -> "4321#"' in python
    assert (tmp_path / "python" / "message.wav").stat().st_size > 0
    assert len((SOURCE / "examples" / "python" / "bank.py").read_text().splitlines()) <= 80
