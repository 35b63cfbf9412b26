// The instances of one kind of test memory manager that are installed at a time. Managers of a
// kind may be nested (one installed while another is); their routines are shared, so each call
// finds its instance by how deep the forwarding chain already is: the outermost call goes to
// the newest instance, its forwarded call to the one installed before, and so on.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace casewright::testing {

// Manager is the manager's class, Kind its name for the message when a routine is called with
// no instance installed (which aborts).
template <class Manager, const char* Kind>
class ForwardingChain {
public:
    static void Install(Manager* manager) { Installed().push_back(manager); }
    static void Remove(Manager* manager) {
        auto& installed = Installed();
        installed.erase(std::remove(installed.begin(), installed.end(), manager), installed.end());
    }

    // Held for the length of one routine call: the instance that answers it, one level deeper
    // than the call that forwarded to it.
    class Dispatch {
    public:
        Dispatch() : instance_(Current()) { ++depth_; }
        ~Dispatch() { --depth_; }
        Dispatch(const Dispatch&) = delete;
        Dispatch& operator=(const Dispatch&) = delete;
        Manager* Instance() const { return instance_; }

    private:
        Manager* instance_;
    };

private:
    static std::vector<Manager*>& Installed() {
        static std::vector<Manager*> installed;
        return installed;
    }

    static Manager* Current() {
        auto& installed = Installed();
        if (depth_ >= installed.size()) {
            std::fprintf(stderr, "%s: routines called while no instance is installed\n", Kind);
            std::abort();
        }
        return installed[installed.size() - 1 - depth_];
    }

    static inline thread_local std::size_t depth_ = 0;
};

}  // namespace casewright::testing
