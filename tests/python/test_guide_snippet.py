"""The Python snippet of the guide runs against the simulated board."""
import os
import subprocess
import sys

from conftest import BIN, BUILD, SOURCE


def test_the_python_first_call_of_the_guide_runs(tmp_path):
    root = tmp_path / "root"
    (root / "windows").mkdir(parents=True)
    (root / "windows" / "qrvlx.ini").write_text(f"[Control]\nLogDir={root}\nErrorPopup=No\nShowDeviceDialog=no\n")
    env = dict(os.environ, QRVLX_ROOT=str(root), PATH=f"{BIN}:{os.environ['PATH']}")
    done = subprocess.run([sys.executable, str(SOURCE / "docs" / "snippets" / "first_call.py"),
                           str(BUILD / "share" / "qrvlx" / "ivr-demo" / "welcome.vox")],
                          capture_output=True, text=True, env=env, timeout=120)
    assert done.returncode == 0, done.stdout + done.stderr
    assert "call from 5551234" in done.stdout.splitlines()
    assert "error" not in done.stdout
