/*
 * Provokes real processor faults inside a guard and checks that each comes back as a
 * ProcessorFault with its signal and message. Small routines raise the faults, and the guard takes
 * them either as a function with a pointer argument or as a callable. The later tests check what
 * must hold around a fault: repeated and nested guards, ordinary exceptions, the floating-point
 * state, and a fault with no guard at all.
 */
#include "platform/FaultGuard.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>

#include "support/FaultRoutines.h"
#include "support/VectorStateProbes.h"

namespace casewright {
namespace {

// A page that may be read but not written.
struct ReadOnlyPage {
    ReadOnlyPage() {
        size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        base = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    ~ReadOnlyPage() { munmap(base, size); }
    void* base;
    std::size_t size;
};

TEST(FaultGuard, EachKindOfFaultBecomesAnErrorWithItsMessage) {
    ReadOnlyPage page;
    ASSERT_NE(page.base, MAP_FAILED);
    struct Case {
        const char* what;
        void (*provoke)(void*);
        int signal;
        const char* messageStart;
    } cases[] = {
        {"illegal instruction", [](void*) { ExecuteIllegalInstruction(); }, SIGILL,
         "Illegal instruction at address "},
        {"read of address 0", [](void*) { ReadByteAt(nullptr); }, SIGSEGV,
         "Access violation at address "},
        {"write to read-only memory", [](void* p) { WriteByteAt(p, 1); }, SIGSEGV,
         "Access violation at address "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            GuardedCall(c.provoke, page.base);
            ADD_FAILURE() << "no error raised";
        } catch (const ProcessorFault& fault) {
            EXPECT_EQ(fault.Signal(), c.signal);
            // Searching backwards from position 0 can match only at the start, so this tests the
            // prefix and leaves the address after it open.
            EXPECT_EQ(std::string(fault.what()).rfind(c.messageStart, 0), 0u) << fault.what();
            // This holds for the read of address 0 too, so Address() is not the accessed address
            // there.
            EXPECT_NE(fault.Address(), 0u);
        }
    }
}

TEST(FaultGuard, AccessViolationNamesTheAccessedAddress) {
    ReadOnlyPage page;
    try {
        // The offset tells the accessed address apart from the start of the page.
        GuardedCall([](void* p) { WriteByteAt(static_cast<char*>(p) + 0x10, 1); }, page.base);
        FAIL() << "no error raised";
    } catch (const ProcessorFault& fault) {
        char expected[32];
        // The message is expected to hold the address as 16 upper-case hex digits with leading
        // zeros.
        std::snprintf(expected, sizeof expected, "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(page.base) + 0x10));
        EXPECT_NE(std::string(fault.what()).find(expected), std::string::npos) << fault.what();
    }
}

TEST(FaultGuard, ASecondFaultIsCaughtTooAndNormalCallsRunThrough) {
    // Repeating both kinds shows that catching one fault leaves its signal usable. Were SIGSEGV
    // still blocked after the first round, the next fault would kill the process.
    for (int round = 0; round < 3; ++round) {
        EXPECT_THROW(GuardedCall([](void*) { ReadByteAt(nullptr); }, nullptr), ProcessorFault);
        EXPECT_THROW(GuardedCall([](void*) { ExecuteIllegalInstruction(); }, nullptr), ProcessorFault);
    }
    int ran = 0;
    Guarded([&] { ++ran; });
    EXPECT_EQ(ran, 1);
}

TEST(FaultGuard, ExceptionsPassThroughAndNestedGuardsUnwindToTheInnermost) {
    EXPECT_THROW(Guarded([] { throw Error("passes"); }), Error);
    // After an exception left the guard, a fault must still be caught by a fresh guard.
    EXPECT_THROW(GuardedCall([](void*) { ReadByteAt(nullptr); }, nullptr), ProcessorFault);
    // The inner guard must take the fault. If it went to the outer one, the catch inside the
    // callable would be skipped and the flag would stay false.
    bool innerCaught = false;
    Guarded([&] {
        try {
            GuardedCall([](void*) { ExecuteIllegalInstruction(); }, nullptr);
        } catch (const ProcessorFault&) {
            innerCaught = true;
        }
    });
    EXPECT_TRUE(innerCaught);
}

// MMX registers share the x87 register stack. A fault in the middle of MMX code skips the
// instruction that frees them, and x87 loads would then overflow the stack and give NaN, unless
// the state is reset on the way out.
TEST(FaultGuard, X87ArithmeticIsRightAfterAFaultInsideMmxCode) {
    EXPECT_THROW(GuardedCall([](void*) { FaultInsideMmxCode(); }, nullptr), ProcessorFault);
    EXPECT_EQ(X87Add(1.5, 2.25), 3.75);
    // Both sums are exact in a double, so they can be compared for equality.
    EXPECT_EQ(X87Add(1e10, -1.0), 9999999999.0);
}

TEST(FaultGuardDeathTest, AFaultOutsideAnyGuardKeepsItsDefaultAction) {
    // The handlers are installed first, so the test covers their passing on of a fault that no
    // guard awaits. The read runs in a child process, which must die of the signal.
    InstallFaultHandlers();
    EXPECT_EXIT(ReadByteAt(nullptr), ::testing::KilledBySignal(SIGSEGV), "");
}

}  // namespace
}  // namespace casewright
