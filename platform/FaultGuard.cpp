#include "platform/FaultGuard.h"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <ucontext.h>

namespace casewright {

namespace {

// What the handler records before it jumps back to the guard.
struct FaultRecord {
    int Signal = 0;
    std::uintptr_t Instruction = 0;  // address of the faulting instruction
    std::uintptr_t Data = 0;         // address the instruction accessed (invalid access)
};

struct GuardFrame {
    sigjmp_buf Jump;
    FaultRecord Fault;
};

// The innermost guard of this thread; null outside any guard.
thread_local GuardFrame* activeGuard = nullptr;
// This thread's signal stack. The one it replaced is put back when the thread ends: the
// sanitizers' runtime releases the stack it finds then as its own.
struct AltStack {
    std::vector<char> Memory;
    stack_t Former{};
    bool Installed = false;
    ~AltStack() {
        if (Installed) sigaltstack(&Former, nullptr);
    }
};
thread_local AltStack altStack;

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};

void Handler(int signal, siginfo_t* info, void* context) {
    GuardFrame* guard = activeGuard;
    if (guard == nullptr) {
        // Not ours: the default action takes over when the instruction runs again.
        std::signal(signal, SIG_DFL);
        return;
    }
    auto* uc = static_cast<ucontext_t*>(context);
    guard->Fault.Signal = signal;
    guard->Fault.Instruction = static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    guard->Fault.Data = reinterpret_cast<std::uintptr_t>(info->si_addr);
    siglongjmp(guard->Jump, 1);
}

void InstallAltStack() {
    if (altStack.Installed) return;
    altStack.Memory.resize(64 * 1024);
    stack_t stack{};
    stack.ss_sp = altStack.Memory.data();
    stack.ss_size = altStack.Memory.size();
    if (sigaltstack(&stack, &altStack.Former) != 0) throw Error("Cannot install the signal stack");
    altStack.Installed = true;
}

std::once_flag handlersOnce;

void InstallHandlers() {
    std::call_once(handlersOnce, [] {
        struct sigaction action {};
        action.sa_sigaction = &Handler;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (int signal : kSignals) sigaction(signal, &action, nullptr);
    });
}

std::string Hex(std::uintptr_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
    return text;
}

std::string FaultMessage(const FaultRecord& fault) {
    switch (fault.Signal) {
    case SIGSEGV:
    case SIGBUS:
        return "Access violation at address " + Hex(fault.Instruction) + ". Access of address " +
               Hex(fault.Data);
    case SIGILL:
        return "Illegal instruction at address " + Hex(fault.Instruction);
    case SIGFPE:
        return "Arithmetic fault at address " + Hex(fault.Instruction);
    default:
        return "Processor fault at address " + Hex(fault.Instruction);
    }
}

// Empties the MMX state, so x87 arithmetic works again after a fault inside MMX code.
void EmptyMmxState() { __asm__ volatile("emms"); }

// The jump target must live in a frame that outlasts the guarded call; this function is that
// frame. Returns true when the routine ran to its end.
bool __attribute__((noinline)) RunUnderJump(GuardFrame& frame, void (*routine)(void*), void* context) {
    if (sigsetjmp(frame.Jump, 0) != 0) return false;
    routine(context);
    return true;
}

}  // namespace

void InstallFaultHandlers() {
    InstallAltStack();
    InstallHandlers();
}

void GuardedCall(void (*routine)(void*), void* context) {
    InstallFaultHandlers();
    GuardFrame frame;
    GuardFrame* outer = activeGuard;
    activeGuard = &frame;
    bool finished;
    try {
        finished = RunUnderJump(frame, routine, context);
    } catch (...) {
        activeGuard = outer;
        throw;
    }
    activeGuard = outer;
    if (!finished) {
        EmptyMmxState();
        throw ProcessorFault(FaultMessage(frame.Fault), frame.Fault.Signal, frame.Fault.Instruction);
    }
}

}  // namespace casewright
