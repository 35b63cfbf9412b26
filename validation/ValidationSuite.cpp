// The validation suite and its failure report.
#include "validation/ValidationSuite.h"

#include <chrono>
#include <cstring>
#include <exception>

#include "candidates/Selection.h"
#include "candidates/UpperCaseFunction.h"
#include "platform/Counter.h"
#include "platform/FaultGuard.h"
#include "strings/CandidateStep.h"
#include "strings/MemoryManager.h"
#include "validation/CountingMemoryManager.h"
#include "validation/MarkingMemoryManager.h"

namespace casewright {

CountedString LengthTestSource = nullptr;
CountedString LengthTestResult = nullptr;
std::uint32_t ValidationRandomSeed = 0;

namespace {

constexpr auto LowerZ = MakeConstantBlock("z");
constexpr auto UpperZ = MakeConstantBlock("Z");
constexpr auto LowerA = MakeConstantBlock("a");
constexpr auto LowerB = MakeConstantBlock("b");
constexpr auto Abcde = MakeConstantBlock("abcde");
constexpr auto Abcdefg = MakeConstantBlock("abcdefg");
constexpr auto Abc = MakeConstantBlock("abc");

// One candidate call under the fault guard: a processor fault becomes a ProcessorFault error.
void CallGuarded(UpperCaseFunction candidate, CountedString source, CountedString* result) {
    struct Call {
        UpperCaseFunction Candidate;
        CountedString Source;
        CountedString* Result;
    } call{candidate, source, result};
    GuardedCall([](void* c) {
        auto* call = static_cast<Call*>(c);
        call->Candidate(call->Source, call->Result);
    }, &call);
}

std::int32_t LengthOrZero(CountedString s) {
    if (s == nullptr) return 0;
    std::int32_t length;
    std::memcpy(&length, s - sizeof length, sizeof length);
    return length < 0 ? 0 : length;
}

// String equality (lengths and bytes; null counts as length 0). Inline and byte by byte for
// short strings: most comparisons are of two or three bytes just stored by the candidate,
// where a library call, and its wider loads of freshly stored bytes, would cost more than the
// conversions themselves.
inline bool SameString(CountedString a, CountedString b) {
    const std::int32_t length = LengthOrZero(a);
    if (length != LengthOrZero(b)) return false;
    if (length > 16) return std::memcmp(a, b, static_cast<std::size_t>(length)) == 0;
    for (std::int32_t i = 0; i < length; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// The expected and the actual result variable of one comparison test, kept across all its
// calls so that every call receives the previous call's result.
class Comparison {
public:
    // Runs inside the fault guard, so it owns nothing that needs destroying.
    bool Matches(CountedString source) {
        UpperCase(source, expected_.Address());
        candidate_(source, actual_.Address());
        return SameString(expected_.Get(), actual_.Get());
    }

private:
    UpperCaseFunction candidate_ = SelectedFunction;
    StringVar expected_;
    StringVar actual_;
};

// The characters of a fixed-length source, rewritten in place from step to step; a source some
// candidate took a reference to is copied first, so no other holder sees the change.
char* Rewritable(StringVar& s) {
    if (ReadRefCount(s.Get()) != 1) MakeUnique(s.Address());
    return s.Get();
}

// Stores characters 0..3 of a two- or three-character source at once (the terminator and, for
// two characters, the zero byte after it included; both lie inside the block NewString made),
// so a candidate's first 4-byte load of the source is served by the store.
void StoreGroup(char* chars, std::uint32_t littleEndianGroup) {
    std::memcpy(chars, &littleEndianGroup, sizeof littleEndianGroup);
}

void AppendBytes(StringVar& s, const unsigned char* bytes, std::int32_t count) {
    const std::int32_t length = s.Length();
    SetStringLength(s.Address(), length + count);
    std::memcpy(s.Get() + length, bytes, static_cast<std::size_t>(count));
}

void AppendByte(StringVar& s, unsigned char byte) { AppendBytes(s, &byte, 1); }

// t := the count bytes at from (null for none).
void SetText(StringVar& t, const char* from, std::int32_t count) {
    SetStringLength(t.Address(), count);
    if (count > 0) std::memcpy(t.Get(), from, static_cast<std::size_t>(count));
}

// The number of bytes at from before the first zero byte, at most limit.
std::size_t BytesBeforeZero(const char* from, std::size_t limit) {
    const void* zero = std::memchr(from, 0, limit);
    return zero != nullptr ? static_cast<std::size_t>(static_cast<const char*>(zero) - from) : limit;
}

// The number of bytes before the first zero at r's first character equals its Length.
bool TerminatorRight(CountedString r) {
    const std::int32_t length = StringLength(r);
    if (length < 0) return false;
    const std::size_t limit = static_cast<std::size_t>(length) + 1;
    return BytesBeforeZero(CharPointer(r), limit) == static_cast<std::size_t>(length);
}

// Runs loop (true while every string matched, false at the first difference, leaving s at
// the failing string) under the fault guard and reports a difference with s. When catchErrors
// is set an error inside the loop is reported with the string of the current step; otherwise
// it passes on. One guard covers the whole loop rather than each call, so the hot loops pay for
// it once: a fault in any call ends the loop at that step just as a guarded call would, and the
// loop's frames own nothing, as the guard requires.
template <class Loop>
bool CompareAll(ValidationHost& host, StringVar& s, int number, bool catchErrors, Loop loop) {
    bool same = true;
    auto guarded = [&] { same = loop(); };
    if (catchErrors) {
        const bool ended = CandidateStep([&] { Guarded(guarded); },
                                         [&](const std::exception&) { ReportValidationFailure(host, s.Get(), number); });
        if (!ended) return false;
    } else {
        Guarded(guarded);
    }
    if (same) return true;
    ReportValidationFailure(host, s.Get(), number);
    return false;
}

void SeedValidationRandom() {
    CounterSource& counter = SystemCounter();
    std::int64_t frequency = 0;
    if (counter.Frequency(frequency)) {
        ValidationRandomSeed = static_cast<std::uint32_t>(counter.Ticks());
    } else {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        ValidationRandomSeed = static_cast<std::uint32_t>(
            std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    }
}

}  // namespace

std::uint32_t ValidationRandom(std::uint32_t range) {
    ValidationRandomSeed = ValidationRandomSeed * 134775813u + 1u;
    return static_cast<std::uint32_t>((std::uint64_t{ValidationRandomSeed} * range) >> 32);
}

void ReleaseValidationStrings() {
    ReleaseString(&LengthTestSource);
    ReleaseString(&LengthTestResult);
}

void ReportValidationFailure(ValidationHost& host, CountedString s, int testNumber) {
    {
        StringVar discarded;
        CallGuarded(SelectedFunction, s, discarded.Address());
    }
    if (!host.ShowErrorDialog()) return;
    const std::int32_t length = StringLength(s);
    const char* chars = CharPointer(s);
    const std::size_t shown = length > 0 ? BytesBeforeZero(chars, static_cast<std::size_t>(length)) : 0;
    host.ShowMessage("Function failed in Validate" + std::to_string(testNumber) + " String: " +
                         std::string(chars, shown),
                     "Error");
}

bool ValidateEmptySource(ValidationHost& host) {
    StringVar r;
    CallGuarded(SelectedFunction, nullptr, r.Address());
    if (r.Get() == nullptr) return true;
    ReportValidationFailure(host, nullptr, 1);
    return false;
}

bool ValidateLengthField(ValidationHost& host) {
    // A unique heap "z" whose Length says 0; its character and terminator stay in memory.
    AssignString(&LengthTestSource, ConstantValue(LowerZ));
    WriteLengthField(LengthTestSource, 0);
    StringVar r;
    CallGuarded(SelectedFunction, LengthTestSource, r.Address());
    AssignString(&LengthTestResult, r.Get());
    if (!StringsEqual(LengthTestResult, ConstantValue(UpperZ))) return true;
    ReportValidationFailure(host, LengthTestSource, 2);
    return false;
}

bool ValidateSingleBytes(ValidationHost& host) {
    Comparison comparison;
    StringVar s(NewString(1));
    return CompareAll(host, s, 3, true, [&] {
        for (int b = 0; b <= 255; ++b) {
            Rewritable(s)[0] = static_cast<char>(b);
            if (!comparison.Matches(s.Get())) return false;
        }
        return true;
    });
}

bool ValidateBytePairs(ValidationHost& host) {
    Comparison comparison;
    StringVar s(NewString(2));
    return CompareAll(host, s, 4, true, [&] {
        for (int i = 0; i <= 255; ++i) {
            for (int j = 0; j <= 255; ++j) {
                StoreGroup(Rewritable(s), static_cast<std::uint32_t>(i | j << 8));
                if (!comparison.Matches(s.Get())) return false;
            }
        }
        return true;
    });
}

bool ValidateByteTriples(ValidationHost& host) {
    Comparison comparison;
    StringVar s(NewString(3));
    return CompareAll(host, s, 5, false, [&] {
        for (int i = 0; i <= 100; ++i) {
            for (int j = 80; j <= 200; ++j) {
                for (int k = 180; k <= 255; ++k) {
                    StoreGroup(Rewritable(s), static_cast<std::uint32_t>(i | j << 8 | k << 16));
                    if (!comparison.Matches(s.Get())) return false;
                }
            }
        }
        return true;
    });
}

bool ValidateGrowingRun(ValidationHost& host) {
    Comparison comparison;
    StringVar s;
    return CompareAll(host, s, 6, true, [&] {
        for (int b = 0; b <= 255; ++b) {
            AppendByte(s, static_cast<unsigned char>(b));
            if (!comparison.Matches(s.Get())) return false;
        }
        return true;
    });
}

bool ValidateGrowingTriples(ValidationHost& host) {
    Comparison comparison;
    StringVar s;
    return CompareAll(host, s, 7, false, [&] {
        for (int x = 60; x <= 70; ++x) {
            for (int y = 90; y <= 98; ++y) {
                for (int z = 245; z <= 255; ++z) {
                    const unsigned char triple[3] = {static_cast<unsigned char>(x),
                                                     static_cast<unsigned char>(y),
                                                     static_cast<unsigned char>(z)};
                    AppendBytes(s, triple, 3);
                    if (!comparison.Matches(s.Get())) return false;
                }
            }
        }
        return true;
    });
}

bool ValidateRandomSuffixes(ValidationHost& host) {
    SeedValidationRandom();
    Comparison comparison;
    StringVar s;
    StringVar t;
    bool passed = true;
    for (int pass = 0; pass < 256; ++pass) {
        AppendByte(s, static_cast<unsigned char>(ValidationRandom(255)));
        bool same = true;
        Guarded([&] {
            const std::int32_t length = s.Length();
            for (std::int32_t i = 0; i <= length; ++i) {
                const char* from = s.Get() + i;
                const auto count = static_cast<std::int32_t>(
                    BytesBeforeZero(from, static_cast<std::size_t>(length - i)));
                SetText(t, from, count);
                if (!comparison.Matches(t.Get())) {
                    same = false;
                    return;
                }
            }
        });
        if (!same) {
            // Reported with the whole accumulated string; the next pass still runs.
            ReportValidationFailure(host, s.Get(), 9);
            passed = false;
        }
    }
    return passed;
}

bool ValidateIsolatedByte(ValidationHost& host) {
    Comparison comparison;
    StringVar s(NewString(8));
    return CompareAll(host, s, 10, false, [&] {
        for (int p = 0; p <= 7; ++p) {
            for (int v = 0; v <= 255; ++v) {
                char* chars = Rewritable(s);
                std::memset(chars, 0, 8);
                chars[p] = static_cast<char>(v);
                if (!comparison.Matches(s.Get())) return false;
            }
        }
        return true;
    });
}

bool ValidateReferenceCounts(ValidationHost& /*host*/) {
    const UpperCaseFunction candidate = SelectedFunction;
    StringVar s;
    StringVar t;
    CountingMemoryManagerScope counting;
    bool ok = false;
    CandidateStep([&] {
        // The source is a constant and the result variable holds that same constant.
        ShareString(s.Address(), ConstantValue(Abcde));
        ShareString(t.Address(), s.Get());
        if (StringsEqual(t.Get(), s.Get())) CallGuarded(candidate, s.Get(), t.Address());

        // The result variable holds the very heap string passed as source (RefCount 2).
        MakeUnique(s.Address());
        ShareString(t.Address(), s.Get());
        if (StringsEqual(t.Get(), s.Get())) CallGuarded(candidate, s.Get(), t.Address());
        // The candidate released t's reference and did not convert the shared buffer in place.
        ok = ReadRefCount(s.Get()) == 1;

        // A unique result of another length: one resize, or one allocate plus one free.
        ShareString(s.Address(), ConstantValue(Abcdefg));
        AllocatorCallCount = 0;
        CallGuarded(candidate, s.Get(), t.Address());
        ok = ok && AllocatorCallCount == 8;

        ShareString(s.Address(), ConstantValue(Abc));
        AllocatorCallCount = 0;
        CallGuarded(candidate, s.Get(), t.Address());
        ok = ok && AllocatorCallCount == 8;
    }, [&](const std::exception&) { ok = false; });
    return ok;
}

bool ValidateTerminator(ValidationHost& host) {
    const UpperCaseFunction candidate = SelectedFunction;
    StringVar s;
    StringVar r;
    bool right = true;
    Guarded([&] {
        for (int step = 0; step < 157; ++step) {
            AppendByte(s, 'A');
            candidate(s.Get(), r.Address());
            if (!TerminatorRight(r.Get())) {
                right = false;
                return;
            }
        }
    });
    if (right) return true;
    ReportValidationFailure(host, s.Get(), 11);
    return false;
}

bool ValidateResultOverrun(ValidationHost& host) {
    const UpperCaseFunction candidate = SelectedFunction;
    {
        MarkingMemoryManagerScope marking;
        StringVar t;  // released through the marking manager, before it is removed
        for (int pass = 0; pass < 2; ++pass) {
            CallGuarded(candidate, ConstantValue(LowerA), t.Address());
            AppendString(t.Address(), ConstantValue(LowerB));
            if (t.Length() == 0) break;
        }
    }
    if (MarkerIntact) return true;
    ReportValidationFailure(host, ConstantValue(LowerA), 13);
    return false;
}

const std::array<ValidationTest, ValidationTestCount>& ValidationTests() {
    static const std::array<ValidationTest, ValidationTestCount> tests = {{
        {"ValidateEmptySource", 1, &ValidateEmptySource},
        {"ValidateLengthField", 2, &ValidateLengthField},
        {"ValidateSingleBytes", 3, &ValidateSingleBytes},
        {"ValidateBytePairs", 4, &ValidateBytePairs},
        {"ValidateByteTriples", 5, &ValidateByteTriples},
        {"ValidateGrowingRun", 6, &ValidateGrowingRun},
        {"ValidateGrowingTriples", 7, &ValidateGrowingTriples},
        {"ValidateRandomSuffixes", 9, &ValidateRandomSuffixes},
        {"ValidateIsolatedByte", 10, &ValidateIsolatedByte},
        {"ValidateReferenceCounts", 0, &ValidateReferenceCounts},
        {"ValidateTerminator", 11, &ValidateTerminator},
        {"ValidateResultOverrun", 13, &ValidateResultOverrun},
    }};
    return tests;
}

bool RunValidationSuite(ValidationHost& host) {
    for (const ValidationTest& test : ValidationTests()) {
        host.TestStarting(test);
        const bool passed = test.Run(host);
        host.TestFinished(test, passed);
        if (!passed) return false;
    }
    return true;
}

}  // namespace casewright
