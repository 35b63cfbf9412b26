// Priority of the calling thread, as its nice value: below normal is the thread's normal nice
// value + 5, above normal is normal - 5. The normal value is the one the thread had when its
// priority was first changed here, so repeated changes never drift and switching from below
// to above normal really lands above normal.
#pragma once

#include <sys/types.h>

namespace casewright {

enum class ThreadPriority { BelowNormal, AboveNormal };

inline constexpr int BelowNormalNiceOffset = 5;
inline constexpr int AboveNormalNiceOffset = -5;

// Sets the calling thread's priority. Returns true when it was set. When raising is refused
// for lack of privilege (EPERM, EACCES) the thread keeps its priority, a note goes to standard
// error and the result is false. Any other failure raises Error with the message
// "SetThreadPriority to THREAD_PRIORITY_BELOW_NORMAL failed" (or ..._ABOVE_NORMAL).
bool SetCurrentThreadPriority(ThreadPriority priority);

// The same for the thread with id `thread` whose normal nice value is `normalNice`.
bool SetThreadPriorityOf(pid_t thread, int normalNice, ThreadPriority priority);

// The message raised when a priority cannot be set.
const char* ThreadPriorityErrorMessage(ThreadPriority priority);

}  // namespace casewright
