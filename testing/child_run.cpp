/*
 * Runs one program to its end through ChildProcess and gathers its exit code and both outputs into
 * a ChildResult.
 */
#include "testing/child_process.h"

ChildResult RunChild(const ChildOptions& options, int timeoutMs) {
    ChildResult result;
    std::string error;
    const std::unique_ptr<ChildProcess> child = ChildProcess::Start(options, &error);
    if (!child) {
        result.errorOutput = error;
        return result;
    }
    result.started = true;
    const std::optional<int> exitCode = child->WaitForExit(timeoutMs);
    if (!exitCode) {
        result.timedOut = true;
        child->Kill();
    }
    result.exitCode = exitCode.value_or(-1);
    // Lets the reader threads drain the pipes before the collected text is taken.
    child->WaitForOutputEnd(5000);
    result.output = child->UnreadOutput();
    result.errorOutput = child->ErrorOutput();
    return result;
}
