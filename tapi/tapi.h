// The TAPI back end: lines of the line control that are TAPI line devices, served
// through the "TAPI" operation table. TAPI32.DLL is bound at run time; without it
// start-up finds no TAPI lines and every TAPI call fails cleanly.
#pragma once

namespace qrvlx::tapi {

// Hands the back end's operations to the "TAPI" table (once per process start).
void ProvideTapiOperations();

// Initialises TAPI for the process (first control instance): lineInitialize, the
// device count the channel table numbers TAPI lines with, and with LogStartup a
// description of every device. False only when memory runs out.
bool TapiInit();
// The same as the channel layer's start-up hook.
void StartTapi();
// Closes the line and shuts TAPI down (last control instance).
void TapiShutdown();

}  // namespace qrvlx::tapi
