"""The Python module's tests: one machine root for the run (the simulated board is
loaded once per process), the far end through the farend tool, and the programs of
the build tree."""
import os
import pathlib
import subprocess
import tempfile

import pytest

BIN = pathlib.Path(os.environ["QRVLX_BIN_DIR"])
BUILD = pathlib.Path(os.environ["QRVLX_BUILD_DIR"])
SOURCE = pathlib.Path(os.environ["QRVLX_SOURCE_DIR"])

_root = pathlib.Path(tempfile.mkdtemp(prefix="qrvlx-python-"))
(_root / "windows").mkdir()
(_root / "windows" / "qrvlx.ini").write_text(
    f"[Control]\nLogDir={_root}\nErrorPopup=No\nShowDeviceDialog=no\n")
os.environ["QRVLX_ROOT"] = str(_root)
os.environ["QRVLX_TIME_SCALE"] = "20"

import qrvlx  # noqa: E402  (after the machine root is chosen)


def program_env():
    """The environment of the build tree's own programs: they carry their sanitizer
    runtime themselves, and check for leaks as every other test does."""
    env = dict(os.environ)
    env.pop("LD_PRELOAD", None)
    if "ASAN_OPTIONS" in env:
        env["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=1"
    return env


def farend(command):
    """Runs one far-end command; returns the reply."""
    done = subprocess.run([str(BIN / "farend"), *command.split()], capture_output=True, text=True,
                          env=program_env(), check=False)
    return done.stdout.strip()


@pytest.fixture
def root():
    return _root


@pytest.fixture
def form():
    with qrvlx.Form() as f:
        yield f
        # What a test left scheduled on the far end goes with it (the board runtime
        # is loaded while a form is open).
        farend("RESET")


@pytest.fixture
def line(form):
    line = form.add_line("Line1")
    line.PhoneLine = 1
    return line
