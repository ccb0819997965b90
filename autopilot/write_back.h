// The autopilot write-back: what clients have sent, written into the simulator.
#pragma once

// Queues a write for every pending item of g_mcpWrite (flagged items by ascending bit,
// then the one-shot commands: altitude, vertical speed, speed, heading), exchanges them
// in one message, and on success returns g_mcpWrite to idle. Holds g_mcpLock throughout,
// the exchange included. True when everything pending was written, or nothing was
// pending; false when there is no session object, it cannot be opened, or the exchange
// failed (then the session is closed and g_mcpWrite keeps everything). Window's thread.
bool WriteBackAutopilot();
