/* The far end of the simulated TAPI lines: the callers and the switch behind every
 * line device of the provider (libtapi32.so).
 *
 * Line devices are numbered from 1 in the order of <root>/windows/tapi.ini. Everything
 * is driven by one line-based text protocol, reached in-process through
 * qrvlx_tapi_farend_command() and from other processes through the control socket (an
 * abstract-namespace Unix stream socket named like the machine's other kernel objects,
 * kind "sock", name "tapi.farend"; only peers of the same user are served). The process
 * that opened a line serves it; when that process ends, the next one to open a line
 * does. One command per line; the reply is one line starting "OK" or "ERR", and a
 * command that is not understood leaves the connection open. Times are simulated
 * milliseconds, 0 to a year; "after=ms" delays an action from now.
 *
 *   LINES                                   -> OK <count>
 *   RING <line> [ani=..] [dnis=..] [name=..] [rings=n] [after=ms]
 *        a call is offered to the open line (LINE_CALLSTATE OFFERING, LINE_CALLINFO with
 *        the caller and called ids, then LINE_LINEDEVSTATE RINGING every 6 s, counting
 *        from 1); after n rings (default: never) the caller gives up (IDLE). A line
 *        forwarded with rings r lets r rings pass, then the call goes on to the
 *        forwarding destination (IDLE); r = 0 sends it on without ringing.
 *   DIGITS <line> <digits> [after=ms]        the caller presses keys, one every 100 ms:
 *        LINE_MONITORDIGITS on the line's connected call that monitors DTMF
 *   SPEAK <line> <file> [after=ms]           the caller speaks a WAVE file: its data
 *        bytes are what the line's wave-in device gives next (silence after them)
 *   OUTCOME <number> connected|busy|noanswer|silent|none [delay=ms]
 *        what every call to that number finds (default connected, delay 2000):
 *        PROCEEDING at once, then after the delay CONNECTED, BUSY, RINGBACK (then
 *        DISCONNECTED with NOANSWER 30 s later) or nothing at all
 *   HANGUP <line> [party=<number>] [after=ms]
 *        the far party hangs up: the line's talking (or offered) calls, or only the
 *        calls to or from that party (a held call, a conference party):
 *        DISCONNECTED (NORMAL); an offered call goes IDLE
 *   OFFER <group> <address> [ani=..] [after=ms]
 *        a call rings at another extension of a pickup group (linePickup takes it)
 *   FAIL <function> <LINEERR name>|never|none [reply]
 *        the next call of a line function fails: with the error as its result, or
 *        with "reply" as the LINE_REPLY of the request it starts; "never" starts the
 *        request and never replies; "none" clears
 *   STATUS <line> -> OK open=yes|no address=<own number> rings=<n>
 *                    calls=<handle>:<state>:<role>:<party>[:secure],...|none
 *                    forward=<destination>/<rings>|none forwarded=<count>
 *                    conference=<handle>:<party>+<party>...|none
 *                    parked=<orbit>:<party>,...|none transfers=<party>><dest>,...|none
 *                    redirects=<party>><dest>,...|none media=<last media mode, hex>
 *                    digits=<generated digits>|none tones=<mode or Hz>/<ms>,...|none
 *        roles: incoming, outgoing, consult, conference, unparked, pickedup
 *   SCALE [factor]  -> OK <factor>            simulated seconds per real second
 *   NOW             -> OK <simulated ms>
 *
 * What the program plays is captured in <root>/farend/tapi<line>/: one WAVE file per
 * output stream ("0001-play.wav", the bytes as played) and capture.log lines
 * "<ms> play <file> <bytes>", "<ms> digits <digits>", "<ms> tone <tone>/<ms>". */
#ifndef QRVLX_TAPI_FAREND_H
#define QRVLX_TAPI_FAREND_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Runs one command; the reply (NUL-terminated, cut to reply_size) in reply. Returns 0
 * for an OK reply, -1 for ERR. */
int qrvlx_tapi_farend_command(const char* command, char* reply, size_t reply_size);

#ifdef __cplusplus
}
#endif

#endif
