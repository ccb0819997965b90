// The request to stop that a user gives a console program: SIGINT, SIGTERM and SIGHUP (its
// terminal closed) on Linux, Ctrl+C and console close on Windows. Also makes a send to a
// vanished peer an error rather than a signal that ends the process (SIGPIPE).
#pragma once

// Installs the handlers. Call once, from the main thread, before other threads start.
void InstallStopSignalHandlers();

// True once a stop was requested. Any thread may call.
bool StopWasRequested();
