// One step of a run that a candidate's failure must not end: the error handling that every
// command shares. It sits with the out-of-memory error, below every layer that runs candidates.
#pragma once

#include <exception>
#include <new>
#include <utility>

#include "strings/MemoryManager.h"

namespace casewright {

// Runs work; true when it ended normally. Running out of memory (OutOfMemoryError,
// std::bad_alloc) passes on: the machine's memory, not the candidate, ends the run. Any other
// error goes to onFailure, and the step is false.
template <class Work, class OnFailure>
bool CandidateStep(Work&& work, OnFailure&& onFailure) {
    try {
        std::forward<Work>(work)();
        return true;
    } catch (const OutOfMemoryError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& failure) {
        std::forward<OnFailure>(onFailure)(failure);
        return false;
    }
}

}  // namespace casewright
