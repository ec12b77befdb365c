/* The far end of the simulated Dialogic lines: the callers and the network behind every
 * phone line of the simulated boards.
 *
 * Lines are numbered from 1 in board order: the analog channels of the voice boards,
 * then the time slots of the T1/E1 boards (the order the board scan numbers its
 * interface lines in), then the channels of the IP boards. A line may also be named by its device (dxxxB1C2, dtiB1T5).
 *
 * Everything is driven by one line-based text protocol, reached in-process through
 * qrvlx_farend_command() and from other processes through the control socket (an
 * abstract-namespace Unix stream socket named like the machine's other kernel objects,
 * kind "sock", name "dialogic.farend"; only peers of the same user are served). One
 * command per line; the reply is one line starting "OK" or "ERR". Times are simulated
 * milliseconds, 0 to a year (31622400000); "after=ms" delays an action from now.
 *
 *   LINES                                  -> OK <count>
 *   RING <line> [rings=n] [ani=..] [dnis=..] [name=..] [after=ms]
 *        ani=P gives "blocked", ani=O "out of area"; rings come every 6 s
 *   DIGITS <line> <digits> [type=dtmf|mf] [after=ms]   one digit every 100 ms
 *   SPEAK <line> <file> [rate=bytes/s] [after=ms]
 *        the caller speaks: a WAVE file's data chunk, or a headerless file at rate
 *        (default 8000); a recording of the same format receives exactly these bytes
 *   OUTCOME <line> <busy|noanswer|noringback|connected|intercept|nodialtone|fax|stopped|N>
 *        [conntype=n] [delay=ms] [standing]
 *        what the next dial finds, once, after delay (default 4000); with "standing",
 *        what every dial finds that has no outcome of its own. "none" clears either.
 *        Without any outcome the far end itself decides, and call analysis listens
 *        to its audio with the call-progress tone definitions (dx_chgfreq, dx_chgdur,
 *        dx_chgrepcnt) and the dial's DX_CAP: busy periods -> busy; ca_nbrdna
 *        ring-backs (default 4) -> no answer; a ring-back that pauses longer than
 *        ca_maxintering -> connected (cadence break); a fax tone -> fax; nothing at
 *        all within ca_cnosig -> no ringback; the far end speaking (SPEAK) ->
 *        connected (positive voice); ANSWER -> connected (loop current). A far end
 *        that sends no tone answers by itself 4 s after the dial.
 *        A far end that answers gives the line's answer supervision: an analog line
 *        reverses polarity (DE_LCREV), a T1/E1 far end turns its A and B bits on.
 *   ANSWER <line> [after=ms]               the far end answers the call the board
 *                                          dialled to it, ending its tone
 *   HANGUP <line> [after=ms]               caller hangs up (T1/E1: received A and B off)
 *   TONE <line> f1=Hz [f2=Hz] [on=ms] [off=ms] [count=n (0 to 10000)] [after=ms]
 *        the far end sends a tone (count cadences, default 4 with off, else one on
 *        period of at least 500 ms): audio towards the board, and the tone templates
 *        that match it report once it has been heard
 *   BITS <line> <ABCD, e.g. 1100> [after=ms]  received signalling bits (T1/E1)
 *   WINK <line> [after=ms]
 *   STATUS <line>  -> OK hook=on|off state=idle|ringing|connected|hungup tx=ABCD rx=ABCD
 *                     dialled=<digits> captures=<count> heard=<slot>|none
 *                     from=<device transmitting on that slot>|none
 *                     audio=<ms when the line's latest play first reached it>|none
 *                     dir=<capture folder>
 *   PARM <device> <n> -> OK <value>          a parameter of a board (dxxxB1, dtiB1) or
 *                     channel (dxxxB1C1, dtiB1T1) as the runtime holds it; n decimal or
 *                     0x hexadecimal; voice and board values are 16 bits, T1/E1 32 bits;
 *                     an ISDN line device's (cc_SetParm) are its time slot's, 32 bits
 *
 * On the time slots of a board in ISDN mode calls are call-control messages, not bits:
 *   RING <line> [ani=..] [dnis=..] [after=ms]  offers a call (SETUP) to the line device
 *        waiting on the slot (cc_WaitCall); refused while the slot has a call
 *   OUTCOME <line> connected|busy|noanswer|fail|never|cause=N [delay=ms] [standing]
 *        what the next call the board places finds after delay (default 2000):
 *        ALERTING then CONNECT at half the delay and at the delay; busy is release
 *        cause 17, noanswer cause 18, cause=N any cause; fail makes the placing task
 *        fail (cause 41); never answers nothing. Without an outcome the call waits
 *        for ANSWER or HANGUP. "none" clears.
 *   ANSWER <line> [after=ms]               the far end connects a call the board placed
 *   HANGUP <line> [cause=N] [after=ms]     the far end clears the call (default cause 16)
 *   ACCEPT <line> supported|unsupported    whether the protocol lets the board accept
 *        an offered call (unsupported: cc_AcceptCall fails with cause 170)
 *   STATUS on such a slot adds: call=idle|offered|accepted|placing|alerting|connected|
 *        disconnected|dropped called=<number> calledsub=<sub-address> calling=<number>
 *        type=<number type>
 *        plan=<numbering plan> (as received with the last SETUP the board sent)
 *        cause=<last release cause> accept=supported|unsupported
 *   Every message goes to capture.log ("<ms> isdn SETUP ...") and, while the program's
 *   protocol trace runs (cc_StartTrace), to its trace file.
 *
 * On the channels of an IP board (DM3 family, mnt* calls) the calls are firmware
 * messages and events:
 *   EVENT <line> <code> [reason] [text=..] [length=n] [error=n] [ani=..] [dnis=..]
 *        [name=..] [uui=..] [after=ms]
 *        a raw firmware event (six words: label, code, 0, call id, 0, reason) to the
 *        path detecting events of the channel, whatever the code; a call-state code
 *        (4656 Null .. 4673 Alerting) also moves the channel's call there (leaving Null
 *        starts a call). text= gives the H.245 data of 7680 / 7681 (at most 256 bytes
 *        kept), length= a data length field other than the text's; ani, dnis, name and
 *        uui are the call information the channel then gives (caller id, called id,
 *        display, user-to-user). error=n instead completes the path's next event
 *        buffer unfilled with that system error (121: the semaphore time-out).
 *   STATUS on such a line adds: call=<call state name> coder=pcmu|pcma|none
 *        peer=<host:port>|none rtp_sent=n rtp_received=n rtp_lost=n messages=n
 *   Every message the channel takes or gives goes to capture.log as "<ms> dm3
 *   <cmd|reply|failure|event> <message type> <body in hex, '-' when empty>".
 *
 *   SCALE [factor]  -> OK <factor>            simulated seconds per real second
 *   NOW             -> OK <simulated ms>
 *   RESET                                     close every device, reread the board set,
 *                                             restore the built-in call-progress tones
 *
 * Routing: every voice channel and every line transmits on a time slot of its own and
 * listens to at most one (dx_listen, ag_listen, dt_listen; a slot nobody transmits on
 * is refused with EDX_BADPARM). An analog channel's voice and front end start out
 * hearing each other; a T1/E1 time slot and a resource-only voice channel hear nothing
 * until routed. What a voice channel plays, tones, beeps and dials reaches every line
 * listening to its slot; what a caller says, presses, sends and tones reaches every
 * voice channel listening to the line's slot. A line listening to another line's slot hears
 * that caller: NNNN-heard.wav holds the bytes the other caller spoke (headerless speech
 * is labelled mu-law at its byte rate), with "<ms> heard line<N> NNNN-heard.wav
 * <bytes>", "<ms> heard line<N> digit <d>" and "<ms> heard line<N> tone <f1> <f2> <on ms>
 * <off ms> <count>" in capture.log. A voice channel listening to another voice channel's
 * slot records what that one plays. A route changed while a play runs counts from that
 * moment: a line that stops listening keeps what it heard so far, one that starts gets
 * a capture from then on. dx_mreciottdata records the sum
 * of the callers on its slots (spoken in the recording's format), coded again.
 *
 * Capture: everything the program sends towards a line is written under
 * <machine root>/farend/line<N>/, numbered NNNN in the order heard: each play operation
 * as NNNN-play.wav, a WAVE file in exactly the format played (Dialogic ADPCM as format
 * tag 0x17, G.711 A-law 6, mu-law 7, PCM 1) whose data chunk holds exactly the bytes the
 * caller heard, so a test compares it with the played file's data byte for byte; the
 * tones the board generates as 16-bit linear WAVE files at 8 kHz holding the very
 * samples: NNNN-tone.wav (dx_playtone, each tone of a cadence), NNNN-beep.wav (the beep
 * of a recording started with RM_TONE, QRVLX_FAREND_BEEP_HZ for QRVLX_FAREND_BEEP_MS,
 * after which the recording starts), NNNN-dial.wav (dialled digits as DTMF, 50 ms on
 * and 50 ms off each, 2 s per ','); and capture.log, one line per thing heard
 * ("<ms> audio NNNN-play.wav" when a play's first byte reaches the line, "<ms> play
 * NNNN-play.wav <format> <bytes>" when it ends, "<ms> dial <digits> NNNN-dial.wav",
 * "<ms> tone <f1> <f2> <ms> NNNN-tone.wav", "<ms> beep <Hz> <ms> NNNN-beep.wav",
 * "<ms> hook on|off", "<ms> wink", "<ms> bits ABCD", "<ms> answer").
 * QRVLX_CAPTURE=0 turns capture off.
 *
 * Time: simulated time runs QRVLX_TIME_SCALE (default 1; larger than 1000000 counts as
 * 1000000) times faster than real time; SCALE changes it while running.
 *
 * The board set comes from <machine root>/windows/dialogic.ini, read at first use:
 *   [Voice1]  Channels=4  Analog=1      voice board dxxxB1 (Analog=0: resources only;
 *                                       Fax=1: its channels are fax capable too;
 *                                       Formats=mulaw or a list of pcm, alaw, mulaw,
 *                                       adpcm: the only data formats its channels play
 *                                       and record, others fail with EDX_XPBPARM)
 * A play fed by the program's read function (IO_UIO) asks for its data one transfer
 * buffer ahead of the channel (dx_setchxfercnt: identifier 0 to 4, 16 KB halved at
 * each step; 1 KB by default); other plays read their source two seconds ahead.
 *   [DTI1]    TimeSlots=24  Mode=T1     digital board dtiB1 (T1, E1 or ISDN)
 *   [IPLink1] Channels=30  Sip=127.0.0.1:5070   IP board ipmB1 of the DM3 family; its
 *                                       network side listens on the Sip= address
 * Without the file: one analog voice board of four channels. */
#ifndef QRVLX_DIALOGIC_FAREND_H
#define QRVLX_DIALOGIC_FAREND_H

#include <stddef.h>

/* The beep a recording started with RM_TONE sends before it records. */
#define QRVLX_FAREND_BEEP_HZ 1000
#define QRVLX_FAREND_BEEP_MS 250

#ifdef __cplusplus
extern "C" {
#endif

/* Runs one command; the reply (without line end) goes to reply. Returns 0 for "OK". */
int qrvlx_farend_command(const char* command, char* reply, size_t reply_size);

/* Conveniences over the same commands. */
long long qrvlx_farend_now_ms(void);
double qrvlx_farend_time_scale(void);
/* Sets the time scale like SCALE: 0 when set, -1 (scale unchanged) unless
 * 0 < factor <= 1000000. */
int qrvlx_farend_set_time_scale(double factor);

/* Inside an event handler: the simulated time (ms) at which the event happened. */
long long qrvlx_farend_event_time_ms(void);

/* Inside an event handler: real nanoseconds from the moment the event became due to
 * now (diagnostics for benchmarks). */
long long qrvlx_farend_event_latency_ns(void);

/* Inside an event handler: real nanoseconds the event waited in the runtime's queue
 * (the part of the latency after the runtime noticed the event). */
long long qrvlx_farend_event_queue_ns(void);

#ifdef __cplusplus
}
#endif

#endif
