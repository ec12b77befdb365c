"""Writes the type stubs of the qrvlx module (qrvlx.pyi) from the module itself.

    PYTHONPATH=<build>/python python3 python/stubgen.py > python/qrvlx.pyi

The properties and methods of Line come from the module's own tables, so the stubs
name exactly what the module offers; a test checks that the file in the tree is what
this script writes.
"""
import re
import sys

import qrvlx

HEADER = '''"""Line controls on the simulated telephony board (type stubs)."""
from typing import Callable, List, Optional, Union

Value = Union[None, bool, int, str, List[int]]

class Error(Exception):
    number: int
    description: str
    help_context: int
    scode: int
    def __init__(self, number: int, description: str, help_context: int = ..., scode: int = ...) -> None: ...

class Form:
    def __init__(self, run_mode: bool = ...) -> None: ...
    def add_line(self, name: str) -> Line: ...
    def find(self, name: str) -> Optional[Line]: ...
    def remove(self, name: str) -> bool: ...
    def set_run_mode(self, run_mode: bool) -> None: ...
    def on_event(self, handler: Callable[[Line, str, List[Value]], None]) -> Callable[[Line, str, List[Value]], None]: ...
    def run(self) -> int: ...
    def run_until(self, done: Callable[[], bool], timeout: Optional[float] = ...) -> bool: ...
    @staticmethod
    def quit(code: int = ...) -> None: ...
    def save(self, path: str) -> None: ...
    def load(self, path: str) -> None: ...
    def close(self) -> None: ...
    def __enter__(self) -> Form: ...
    def __exit__(self, *args: object) -> None: ...

class Line:
    @property
    def name(self) -> str: ...
    def get(self, property: str) -> Value: ...
    def set(self, property: str, value: Value) -> None: ...
    def call(self, method: str, *args: Value) -> Value: ...
'''

SIGNATURE = re.compile(r"^(\w+)\(([^):]*)\) -> (\w+)$", re.M)


def main() -> None:
    out = [HEADER]
    for name, kind, writable in qrvlx.Line._properties():
        out.append("    @property\n")
        out.append(f"    def {name}(self) -> {kind}: ...\n")
        if writable:
            out.append(f"    @{name}.setter\n")
            out.append(f"    def {name}(self, value: {kind}) -> None: ...\n")
    for name in qrvlx.Line._methods():
        doc = getattr(qrvlx.Line, name).__doc__
        method, params, returns = SIGNATURE.search(doc).groups()
        args = "".join(f", {p}: Value = ..." for p in params.split(", ") if p)
        out.append(f"    def {method}(self{args}) -> {returns}: ...\n")
    sys.stdout.write("".join(out))


if __name__ == "__main__":
    main()
