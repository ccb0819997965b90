// One poll of the simulator: the read batch in one exchange, the conversion into a
// working copy of the record, and its publication.
#pragma once

// Opens the FSUIPC session when it is not open, reads the batch and publishes the new
// record. True when the record was refreshed; false when there is no session object,
// it cannot be opened, or the exchange failed (then the session is closed, and the
// record and counter stay as they were). Window's thread only.
bool PollSimulator();
