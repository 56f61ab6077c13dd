/*
 * Sorts a stored exception by rethrowing it into typed catch clauses: one function turns it into
 * text, the other drops cancellations and logs the rest.
 */
#include "engine/routine/task.h"

#include "engine/core/log.h"

namespace trephine {

std::string DescribeException(const std::exception_ptr& e) {
    if (!e) return "no error";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
        return "unknown error";
    }
}

void LogUnhandledTaskError(const std::string& what, const std::exception_ptr& e) {
    // Needs a non-null e, since std::rethrow_exception does.
    try {
        std::rethrow_exception(e);
    } catch (const TaskCancelled&) {
        return;
    } catch (...) {
    }
    Log::Error(what + " failed: " + DescribeException(e));
}

}  // namespace trephine
