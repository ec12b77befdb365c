"""The qrvlx module against the simulated board: properties, methods and their
keyword arguments, errors, events and their by-reference arguments, handler
exceptions, and the interpreter lock while the message loop waits."""
import sys
import threading

import pytest

import qrvlx
from conftest import farend


def ring(form, line, events):
    assert farend("RING 1 rings=1 ani=5551234") == "OK"
    assert form.run_until(lambda: "IncomingCall" in events, timeout=20)


def test_properties_read_and_write_as_attributes(line):
    assert line.PhoneLine == 1
    assert line.Version == 5200
    line.TermTones = "#*"
    assert line.TermTones == "#*"
    line.OnHangupErr = False
    assert line.OnHangupErr is False
    assert line.get("VoxFileType") == 0
    line.set("VoxFileType", 1)
    assert line.VoxFileType == 1


def test_control_errors_arrive_as_qrvlx_error(line, tmp_path):
    cases = [
        ("a missing file", lambda: line.PlayVox(str(tmp_path / "none.vox")), 20023,
         f'FileName="{tmp_path / "none.vox"}" OPEN error 2 File not found'),
        ("a read-only property", lambda: setattr(line, "ANI", "1"), 383, None),
        ("a wrong argument type", lambda: line.GetDigits(4, MaxSilence="3"), 20022,
         "You must use a INTEGER Data Type when specifying MaxSilence."),
        ("hooks in asynchronous mode", lambda: (setattr(line, "AsyncMode", True), line.OffHook()), 20128,
         "The OffHook method is not supported in Asynchronous mode. Line = 1"),
    ]
    for name, act, number, text in cases:
        with pytest.raises(qrvlx.Error) as raised:
            act()
        assert raised.value.number == number, name
        if text is not None:
            assert raised.value.description == text, name
            assert raised.value.help_context == number - 16000, name
            assert raised.value.scode == 0x800A0000 + number, name
            assert str(raised.value) == f"error {number}: {text}", name


def test_keyword_arguments_fill_the_named_parameters(form, line):
    events = []
    form.on_event(lambda l, event, args: events.append(event))
    ring(form, line, events)
    line.OffHook()
    line.ClearDigits()
    assert farend("DIGITS 1 123 after=500") == "OK"
    assert line.GetDigits(3, MaxSecs=10) == "123"
    # Each keyword reaches its own parameter: the control names the one it rejects.
    for keyword, wrong in (("MaxSecs", "9"), ("MaxSilence", "3"), ("TermTones", 5)):
        with pytest.raises(qrvlx.Error, match=f"specifying {keyword}"):
            line.GetDigits(1, **{keyword: wrong})
    with pytest.raises(TypeError, match="unexpected keyword argument 'Seconds'"):
        line.GetDigits(5, Seconds=3)
    with pytest.raises(TypeError, match="multiple values for argument 'MaxDigits'"):
        line.GetDigits(5, MaxDigits=3)
    with pytest.raises(TypeError, match="at most 4 arguments"):
        line.GetDigits(1, 2, 3, "#", 5)
    with pytest.raises(TypeError):
        line.PlayVox(object())


def test_a_handler_exception_is_reported_and_the_loop_goes_on(form, line, monkeypatch):
    reported = []
    monkeypatch.setattr(sys, "excepthook", lambda kind, value, trace: reported.append((kind, str(value))))
    events = []

    @form.on_event
    def broken(l, event, args):
        raise ValueError(f"handler failed on {event}")

    form.on_event(lambda l, event, args: events.append((l.name, event)))
    assert farend("RING 1 rings=1") == "OK"
    assert form.run_until(lambda: ("Line1", "IncomingCall") in events, timeout=20)
    assert (ValueError, "handler failed on IncomingCall") in reported
    # The loop still delivers what comes next (a hang-up the program triggers itself).
    line.TriggerHangUp()
    assert form.run_until(lambda: ("Line1", "CallerHangUp") in events, timeout=20)
    assert (ValueError, "handler failed on CallerHangUp") in reported


def test_an_exception_in_the_wait_condition_ends_run_until(form, line):
    def condition():
        raise KeyError("stop")

    with pytest.raises(KeyError):
        form.run_until(condition, timeout=5)
    assert form.run_until(lambda: True) is True
    assert form.run_until(lambda: False, timeout=0.2) is False


def test_handlers_answer_requests_through_their_arguments(form):
    first = form.add_line("Line1")
    first.PhoneLine = 1
    second = form.add_line("Line2")
    second.PhoneLine = 2
    replies = []

    def handle(line, event, args):
        if event == "QRvlxAsyncRequest" and line == second:
            source, _, request, request_type, _ = args
            args[4] = f"{request}/{request_type} from line {source}"
        elif event == "Reply" and line == first:
            replies.append(args[1])

    form.on_event(handle)
    request_id = first.QRvlxAsyncRequest(2, Request="ping", RequestType="test")
    assert isinstance(request_id, int)
    assert form.run_until(lambda: replies, timeout=30)
    assert replies == ["ping/test from line 1"]


def test_run_until_lets_other_threads_run(form, line):
    # With a long switch interval the interpreter hands the lock over only where it
    # is released: the worker runs while the message loop waits.
    old = sys.getswitchinterval()
    sys.setswitchinterval(1000)
    try:
        done = threading.Event()
        worker = threading.Thread(target=done.set)
        worker.start()
        assert form.run_until(done.is_set, timeout=30)
        worker.join()
    finally:
        sys.setswitchinterval(old)


def test_a_line_removed_from_its_form_is_an_error(form):
    line = form.add_line("Line9")
    assert form.find("Line9") == line
    with pytest.raises(ValueError):
        form.add_line("Line9")
    assert form.remove("Line9")
    assert form.find("Line9") is None
    with pytest.raises(ValueError, match="no longer on its form"):
        line.PhoneLine
    form.close()
    with pytest.raises(ValueError, match="closed"):
        form.add_line("Line1")
