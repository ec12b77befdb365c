"""The type stubs in the tree are what python/stubgen.py writes from the module."""
import subprocess
import sys

from conftest import SOURCE


def test_the_stubs_name_every_member_of_the_module():
    generated = subprocess.run([sys.executable, str(SOURCE / "python" / "stubgen.py")], capture_output=True,
                               text=True, check=True).stdout
    assert generated == (SOURCE / "python" / "qrvlx.pyi").read_text(), \
        "python/qrvlx.pyi is stale: regenerate it with python/stubgen.py"
