// The validation suite against the reference, a correct byte loop and deliberately broken
// candidates: each fails in the test meant to catch it and in no earlier one, with the message
// the window would show, and the memory manager in force before every test is in force after it.
#include "validation/ValidationSuite.h"

#include <gtest/gtest.h>

#include <cstring>
#include <algorithm>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "candidates/Selection.h"
#include "platform/FaultGuard.h"
#include "strings/MemoryManager.h"
#include "support/CandidateChecks.h"
#include "support/SameManager.h"
#include "support/ValidationTestCandidates.h"
#include "validation/CountingMemoryManager.h"

namespace casewright {
namespace {

using testing::SameManager;

// ---- Broken candidates whose fault is not a processor fault -------------------------------

unsigned char Upper(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

// A correct conversion of length bytes of source into the result variable.
void ConvertInto(CountedString source, CountedString* result, std::int32_t length) {
    // No characters means no string: the result is released and not set to length 0.
    // NonNullEmptyResult breaks this rule and fails the first test for it.
    if (length <= 0) {
        ReleaseString(result);
        return;
    }
    // Comes before the first write, because it gives the variable a string of its own with this
    // length. InPlaceIntoSharedResult skips it for a held string of the right length and is caught
    // by the reference-count test.
    SetStringLength(result, length);
    for (std::int32_t i = 0; i < length; ++i)
        (*result)[i] = static_cast<char>(Upper(static_cast<unsigned char>(source[i])));
}

void Correct(CountedString source, CountedString* result) {
    ConvertInto(source, result, StringLength(source));
}

// A correct conversion followed by a change of the result for some strings.
using Spoiler = void (*)(const unsigned char* in, unsigned char* out, std::int32_t length);
// The change is a template argument, so each broken candidate is a plain function with its own
// address, as the selection needs. The change is made after a correct conversion and not at all
// for an empty source, which has no result to write to.
template <Spoiler Spoil>
void Spoiled(CountedString source, CountedString* result) {
    const std::int32_t length = StringLength(source);
    ConvertInto(source, result, length);
    if (length > 0)
        Spoil(reinterpret_cast<const unsigned char*>(source),
              reinterpret_cast<unsigned char*>(*result), length);
}

// E0 is no letter from a to z and has to stay. C0 is what subtracting 0x20 from it gives, as if it
// were one.
void WrongSingleE0(const unsigned char* in, unsigned char* out, std::int32_t length) {
    if (length == 1 && in[0] == 0xE0) out[0] = 0xC0;
}
// The length condition keeps single bytes right, so the three tests before the pairs still pass.
void PairStartingQUnconverted(const unsigned char* in, unsigned char* out, std::int32_t length) {
    if (length == 2 && in[0] == 'q') out[0] = 'q';
}
// The first triple with A in front is 41 50 B4, whose middle P becomes Q here. That is why the
// expected message shows AP and the byte B4.
void TripleStartingAWrongMiddle(const unsigned char* in, unsigned char* out, std::int32_t length) {
    if (length == 3 && in[0] == 'A') out[1] ^= 1;
}
// Strings of up to four bytes stay right, so pairs and triples pass. The growing run holds the
// byte values in order and so has its first lower-case letter at position 97, well past the limit.
void NothingPastFourConverted(const unsigned char* in, unsigned char* out, std::int32_t length) {
    for (std::int32_t i = 4; i < length; ++i) out[i] = in[i];
}
// The growing run ends at 256 bytes and cannot show this, so the growing triples have to. Position
// 256 is the middle of the 86th triple, as 85 * 3 = 255, and that byte is the first a at or after
// the limit. The expected message therefore holds 86 triples.
void NothingPast256Converted(const unsigned char* in, unsigned char* out, std::int32_t length) {
    for (std::int32_t i = 256; i < length; ++i) out[i] = in[i];
}
// The strings of four or more bytes in the tests before the random one start with a zero byte or
// with '<', so this shows first when a random suffix starts with a lower-case letter.
void LongStartingLowerUnconverted(const unsigned char* in, unsigned char* out,
                                  std::int32_t length) {
    if (length >= 4 && in[0] >= 'a' && in[0] <= 'z') out[0] = in[0];
}
// Before the isolated byte test no string of eight bytes starts with FF: the growing run starts
// with zero, the triples grow by three, and the random bytes leave out 255.
void EightStartingFFWrong(const unsigned char* in, unsigned char* out, std::int32_t length) {
    if (length == 8 && in[0] == 0xFF) out[0] = 0xDF;
}
// Writes to the place of the terminating zero, one past the last character. Earlier tests use
// lengths that are multiples of four and still pass, so only the terminator test looks at this
// byte.
void TerminatorOverwrittenAtMultiplesOfFour(const unsigned char*, unsigned char* out,
                                            std::int32_t length) {
    if (length % 4 == 0) out[length] = 'x';
}

// An empty source gives a non-null string whose Length is 0.
void NonNullEmptyResult(CountedString source, CountedString* result) {
    if (StringLength(source) > 0) return Correct(source, result);
    // Asks for one character to get a real string with a header, then sets the length field to 0
    // by hand, since asking for length 0 would not give such a string.
    SetStringLength(result, 1);
    HeaderOf(*result)->Length = 0;
}

// Takes the length from the terminating zero instead of the Length field.
void LengthFromTerminator(CountedString source, CountedString* result) {
    // The length test passes a string whose Length is 0 while its first byte is still z. This
    // finds one character there and returns Z where no result is due.
    ConvertInto(source, result,
                static_cast<std::int32_t>(std::strlen(CharPointer(source))));
}

// Converts in place into any non-constant result of the right length, shared or not.
void InPlaceIntoSharedResult(CountedString source, CountedString* result) {
    const std::int32_t length = StringLength(source);
    CountedString held = *result;
    // A count of -1 marks a constant, which is left alone. For any other string of the right
    // length the count is ignored, so a second holder of it sees its text change.
    if (length > 0 && held != nullptr && HeaderOf(held)->RefCount != -1 &&
        HeaderOf(held)->Length == length) {
        for (std::int32_t i = 0; i < length; ++i)
            held[i] = static_cast<char>(Upper(static_cast<unsigned char>(source[i])));
        return;
    }
    ConvertInto(source, result, length);
}

// Converts through a scratch string: two allocations per call.
void ConvertsThroughScratch(CountedString source, CountedString* result) {
    const std::int32_t length = StringLength(source);
    if (length <= 0) return ReleaseString(result);
    // The result comes out right and the scratch string is released again, so nothing but the
    // number of allocations gives this candidate away.
    CountedString scratch = NewString(length);
    for (std::int32_t i = 0; i < length; ++i)
        scratch[i] = static_cast<char>(Upper(static_cast<unsigned char>(source[i])));
    SetStringLength(result, length);
    std::memcpy(*result, scratch, static_cast<std::size_t>(length));
    ReleaseString(&scratch);
}

// Replaces a result of another length (or a shared one) without releasing it; the tests keep
// what it drops so they can release it afterwards.
std::vector<CountedString> droppedResults;
void LeaksPreviousResult(CountedString source, CountedString* result) {
    const std::int32_t length = StringLength(source);
    CountedString held = *result;
    if (length <= 0) return ReleaseString(result);
    // A string of the right length held by this variable alone is reused, so a drop takes nothing
    // more than a change of length. The tests with growing strings therefore fill the list long
    // before the reference-count test runs.
    if (held == nullptr || HeaderOf(held)->RefCount != 1 || HeaderOf(held)->Length != length) {
        if (held != nullptr) droppedResults.push_back(held);
        *result = NewString(length);
    }
    for (std::int32_t i = 0; i < length; ++i)
        (*result)[i] = static_cast<char>(Upper(static_cast<unsigned char>(source[i])));
}

// Raises an error when the result variable holds a constant (only the reference-count test
// passes one).
void ThrowsForConstantResult(CountedString source, CountedString* result) {
    // The reference-count test turns this error into a failure without a message, whereas the
    // error of the next candidate leaves the suite.
    if (*result != nullptr && HeaderOf(*result)->RefCount == -1) throw Error("constant result");
    Correct(source, result);
}

// Raises an error for a one-character constant source (only the overrun test passes one).
void ThrowsForOneCharacterConstant(CountedString source, CountedString* result) {
    if (source != nullptr && HeaderOf(source)->RefCount == -1 && HeaderOf(source)->Length == 1)
        throw Error("one-character constant");
    Correct(source, result);
}

// ---- Harness ------------------------------------------------------------------------------

// A forwarding manager other than the default, so a test that restored the default instead of
// the manager it found would be caught.
class ForwardingManager {
public:
    // The target has to be set before the installation, as the installed functions use it from the
    // first call on. One object at a time: a second one would save this manager as its target, and
    // the functions would call themselves without end.
    ForwardingManager() : saved_(ReadMemoryManager()) {
        forwardTo_ = saved_;
        InstallMemoryManager(Manager());
    }
    ~ForwardingManager() { InstallMemoryManager(saved_); }
    static MemoryManager Manager() { return {&Allocate, &Free, &Resize}; }

private:
    // The functions are static because a memory manager is a set of plain function pointers, which
    // carry no object. For the same reason the target they forward to is static.
    static void* Allocate(std::int32_t size) { return forwardTo_.AllocateBlock(size); }
    static std::int32_t Free(void* block) { return forwardTo_.FreeBlock(block); }
    static void* Resize(void* block, std::int32_t size) {
        return forwardTo_.ResizeBlock(block, size);
    }
    MemoryManager saved_;
    static inline MemoryManager forwardTo_{};
};

// One host serves all runs of a test and does not empty its lists, so a test with several runs
// clears what it checks between them.
class RecordingHost : public ValidationHost {
public:
    bool Ticked = true;
    std::vector<std::string> Messages;
    std::vector<std::string> Captions;
    std::vector<std::string> Passed;  // names of the tests that passed, in order
    std::string FailedTest;           // the test that returned false
    std::vector<std::string> ManagerChanged;
    std::function<void(const ValidationTest&)> OnFinished;

    bool ShowErrorDialog() const override { return Ticked; }
    void ShowMessage(const std::string& text, const std::string& caption) override {
        Messages.push_back(text);
        Captions.push_back(caption);
    }
    // Called for a test that returned, with either result. A test left by an error does not get
    // here, so FailedTest stays empty then, and the failing test is known from the list of passed
    // ones.
    void TestFinished(const ValidationTest& test, bool passed) override {
        // Looks at the manager right after each test, which names the test that changed it. A
        // check after the suite alone could not do that.
        if (!SameManager(ReadMemoryManager(), ForwardingManager::Manager()))
            ManagerChanged.push_back(test.Name);
        if (passed)
            Passed.push_back(test.Name);
        else
            FailedTest = test.Name;
        // Comes last, so the callback finds the lists already up to date.
        if (OnFinished) OnFinished(test);
    }
};

// Selects a candidate for the life of the object and puts the former one back, also when an error
// leaves the block.
class SelectedCandidate {
public:
    explicit SelectedCandidate(UpperCaseFunction candidate) : saved_(SelectedFunction) {
        SelectedFunction = candidate;
    }
    ~SelectedCandidate() { SelectedFunction = saved_; }

private:
    UpperCaseFunction saved_;
};

// Verdict is false both for a failed test and for an error that left the suite. The text in Error
// tells the two apart, and the last field singles out a processor fault.
struct Outcome {
    bool Verdict = false;
    std::string Error;  // what() of an error that left the suite
    bool ProcessorFaultLeft = false;
};

// The suite's twelve tests in the order they run.
const char* const kTestNames[] = {
    "ValidateEmptySource",    "ValidateLengthField",     "ValidateSingleBytes",
    "ValidateBytePairs",      "ValidateByteTriples",     "ValidateGrowingRun",
    "ValidateGrowingTriples", "ValidateRandomSuffixes",  "ValidateIsolatedByte",
    "ValidateReferenceCounts", "ValidateTerminator",     "ValidateResultOverrun",
};

// The names of the tests that run before the named one.
std::vector<std::string> TestsBefore(const std::string& name) {
    std::vector<std::string> names;
    for (const char* test : kTestNames) {
        if (name == test) return names;
        names.push_back(test);
    }
    // A misspelt name would otherwise return all twelve names and show up as a confusing mismatch.
    ADD_FAILURE() << "no test " << name;
    return names;
}

TEST(ValidationTests, TheTwelveTestsInTheirOrder) {
    // The table of names has twelve entries, and the loop below indexes it by this count.
    ASSERT_EQ(ValidationTestCount, 12);
    for (int i = 0; i < ValidationTestCount; ++i)
        EXPECT_EQ(ValidationTests()[i].Name, std::string(kTestNames[i])) << "test " << i;
}

std::string Printable(const std::string& text) {
    std::string shown;
    // The bytes are taken as unsigned, so one above 7F is not negative and gives two hex digits:
    // E0 is shown as \xE0.
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            shown += hex;
        }
    }
    return shown;
}

class ValidationSuiteTest : public ::testing::Test {
protected:
    // Frees what outlives a run: the strings that LeaksPreviousResult dropped and the two that the
    // length test keeps.
    void TearDown() override {
        for (CountedString& dropped : droppedResults) ReleaseString(&dropped);
        droppedResults.clear();
        ReleaseValidationStrings();
    }

    Outcome Run(UpperCaseFunction candidate) {
        Outcome outcome;
        // Lives to the end of the method, so the check below still finds it in force, while the
        // candidate's selection ends with the inner block.
        ForwardingManager forwarding;
        {
            SelectedCandidate selected(candidate);
            try {
                // An error is recorded and not passed on, so the checks of the manager below are
                // made after such a run too.
                outcome.Verdict = RunValidationSuite(host);
            } catch (const ProcessorFault& fault) {
                outcome.Error = fault.what();
                outcome.ProcessorFaultLeft = true;
            } catch (const std::exception& error) {
                outcome.Error = error.what();
            }
        }
        EXPECT_TRUE(SameManager(ReadMemoryManager(), ForwardingManager::Manager()))
            << "the manager in force before the suite is not in force after it";
        // A test that counts allocations installs its own manager, which must be gone even when
        // the candidate threw in the middle of the test.
        EXPECT_FALSE(CountingInstalled);
        EXPECT_TRUE(host.ManagerChanged.empty())
            << "manager changed by " << ::testing::PrintToString(host.ManagerChanged);
        return outcome;
    }

    RecordingHost host;
};

// A false verdict is right here: the reference itself writes past its result as the last test sees
// it, and this behaviour is pinned. The message says Validate13 although the test is the twelfth.
TEST_F(ValidationSuiteTest, ReferencePassesEverythingButTheOverrunTest) {
    const Outcome outcome = Run(&UpperCase);
    EXPECT_FALSE(outcome.Verdict);
    EXPECT_EQ(outcome.Error, "");
    EXPECT_EQ(host.Passed, TestsBefore("ValidateResultOverrun"));
    EXPECT_EQ(host.FailedTest, "ValidateResultOverrun");
    ASSERT_EQ(host.Messages.size(), 1u);
    EXPECT_EQ(host.Messages[0], "Function failed in Validate13 String: a");
    EXPECT_EQ(host.Captions[0], "Error");
}

TEST_F(ValidationSuiteTest, NoMessageBoxWhileTheBoxIsUnticked) {
    host.Ticked = false;
    // One candidate fails in the last test and one in the third, and both would show a message
    // with the box ticked. The verdict has to stay false without it.
    for (UpperCaseFunction candidate :
         std::initializer_list<UpperCaseFunction>{&UpperCase, &Spoiled<WrongSingleE0>}) {
        host.Passed.clear();
        EXPECT_FALSE(Run(candidate).Verdict);
    }
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(ValidationSuiteTest, CorrectCandidatesPassEveryTest) {
    struct Case {
        const char* name;
        UpperCaseFunction candidate;
    } cases[] = {{"byte loop in assembly", &ValidationByteLoop}, {"C++ byte loop", &Correct}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The host is the same for both candidates, so the names of the first run would stand
        // before those of the second.
        host.Passed.clear();
        const Outcome outcome = Run(c.candidate);
        EXPECT_TRUE(outcome.Verdict);
        EXPECT_EQ(outcome.Error, "");
        EXPECT_EQ(host.Passed,
                  std::vector<std::string>(std::begin(kTestNames), std::end(kTestNames)));
        EXPECT_TRUE(host.Messages.empty());
    }
}

// The first 99 steps of test 7's growing string: the triples x, y, z with x = 0x3C ('<'),
// y from 0x5A to 0x62 (one line each), z from 0xF5 to 0xFF.
const std::string kTriplesOf3C =
    "<Z\xF5<Z\xF6<Z\xF7<Z\xF8<Z\xF9<Z\xFA<Z\xFB<Z\xFC<Z\xFD<Z\xFE<Z\xFF"  // 0x5A
    "<[\xF5<[\xF6<[\xF7<[\xF8<[\xF9<[\xFA<[\xFB<[\xFC<[\xFD<[\xFE<[\xFF"  // 0x5B
    "<\\\xF5<\\\xF6<\\\xF7<\\\xF8<\\\xF9<\\\xFA<\\\xFB<\\\xFC<\\\xFD<\\\xFE<\\\xFF"  // 0x5C
    "<]\xF5<]\xF6<]\xF7<]\xF8<]\xF9<]\xFA<]\xFB<]\xFC<]\xFD<]\xFE<]\xFF"  // 0x5D
    "<^\xF5<^\xF6<^\xF7<^\xF8<^\xF9<^\xFA<^\xFB<^\xFC<^\xFD<^\xFE<^\xFF"  // 0x5E
    "<_\xF5<_\xF6<_\xF7<_\xF8<_\xF9<_\xFA<_\xFB<_\xFC<_\xFD<_\xFE<_\xFF"  // 0x5F
    "<`\xF5<`\xF6<`\xF7<`\xF8<`\xF9<`\xFA<`\xFB<`\xFC<`\xFD<`\xFE<`\xFF"  // 0x60
    "<a\xF5<a\xF6<a\xF7<a\xF8<a\xF9<a\xFA<a\xFB<a\xFC<a\xFD<a\xFE<a\xFF"  // 0x61
    "<b\xF5<b\xF6<b\xF7<b\xF8<b\xF9<b\xFA<b\xFB<b\xFC<b\xFD<b\xFE<b\xFF";  // 0x62

// FNV-1a (64 bits) of the bytes, to fix a long string by one number.
std::uint64_t Fnv1a(const std::string& bytes) {
    std::uint64_t hash = 0xCBF29CE484222325u;
    // The exclusive or comes before the multiplication, which is what tells FNV-1a from FNV-1. The
    // product wraps at 64 bits by design.
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001B3u;
    return hash;
}

TEST_F(ValidationSuiteTest, BrokenCandidatesFailInTheirTestWithItsMessage) {
    const std::string prefix = "Function failed in Validate";
    // A message shows the text up to its first zero byte. The growing run starts with one and so
    // shows nothing, and the isolated byte FF shows alone without the seven zeros behind it.
    struct Case {
        const char* fault;
        UpperCaseFunction candidate;
        const char* failingTest;
        std::string message;  // "" when the test shows none
    } cases[] = {
        {"non-null result of length 0 for an empty source", &NonNullEmptyResult,
         "ValidateEmptySource", prefix + "1 String: "},
        {"length taken from the terminator", &LengthFromTerminator, "ValidateLengthField",
         prefix + "2 String: "},
        {"single byte E0 wrong", &Spoiled<WrongSingleE0>, "ValidateSingleBytes",
         prefix + "3 String: \xE0"},
        {"pair starting with q unconverted", &Spoiled<PairStartingQUnconverted>,
         "ValidateBytePairs", prefix + "4 String: q"},
        {"triple starting with A wrong in the middle", &Spoiled<TripleStartingAWrongMiddle>,
         "ValidateByteTriples", prefix + "5 String: AP\xB4"},
        {"nothing past position 4 converted", &Spoiled<NothingPastFourConverted>,
         "ValidateGrowingRun", prefix + "6 String: "},
        {"nothing past position 256 converted", &Spoiled<NothingPast256Converted>,
         "ValidateGrowingTriples", prefix + "7 String: " + kTriplesOf3C.substr(0, 3 * 86)},  // 'a' at 256
        {"eight bytes starting with FF wrong", &Spoiled<EightStartingFFWrong>,
         "ValidateIsolatedByte", prefix + "10 String: \xFF"},
        {"converted in place into a shared result", &InPlaceIntoSharedResult,
         "ValidateReferenceCounts", ""},
        {"two allocations per call", &ConvertsThroughScratch, "ValidateReferenceCounts", ""},
        {"previous result leaked", &LeaksPreviousResult, "ValidateReferenceCounts", ""},
        {"error on a constant result", &ThrowsForConstantResult, "ValidateReferenceCounts", ""},
        {"terminator overwritten at lengths 4k", &Spoiled<TerminatorOverwrittenAtMultiplesOfFour>,
         "ValidateTerminator", prefix + "11 String: AAAA"},
        {"write two bytes past the terminator", &ValidationOverrunByTwo, "ValidateResultOverrun",
         prefix + "13 String: a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Clears what the former candidate left. ManagerChanged is not cleared, as it has to stay
        // empty over all runs.
        host.Messages.clear();
        host.Passed.clear();
        host.FailedTest.clear();
        const Outcome outcome = Run(c.candidate);
        EXPECT_FALSE(outcome.Verdict);
        EXPECT_EQ(outcome.Error, "");
        // Shows that the fault was caught where it should be: all tests before the named one
        // passed, and none after it ran.
        EXPECT_EQ(host.Passed, TestsBefore(c.failingTest));
        EXPECT_EQ(host.FailedTest, c.failingTest);
        if (c.message.empty()) {
            EXPECT_TRUE(host.Messages.empty()) << Printable(host.Messages.front());
        } else {
            ASSERT_EQ(host.Messages.size(), 1u);
            EXPECT_EQ(host.Messages[0], c.message)
                << Printable(host.Messages[0]) << " against " << Printable(c.message);
        }
    }
}

// Inverse of the generator's step, to name the seed a run started from.
std::uint32_t SeedBefore(std::uint32_t seed, int steps) {
    // The multiplier is odd, so as its own inverse it is right in the lowest 3 bits. Each round
    // doubles that to 6, 12, 24 and 48, so five rounds are more than enough for 32 bits.
    std::uint32_t inverse = 134775813u;  // Newton: x := x * (2 - a * x) doubles correct bits
    for (int i = 0; i < 5; ++i) inverse *= 2u - 134775813u * inverse;
    // The generator multiplies the seed and adds 1, so going back subtracts the 1 first and then
    // multiplies by the inverse. Wrapping at 32 bits is part of the sum.
    for (int i = 0; i < steps; ++i) seed = (seed - 1u) * inverse;
    return seed;
}

TEST_F(ValidationSuiteTest, RandomSuffixFailuresAreReportedPassAfterPass) {
    const Outcome outcome = Run(&Spoiled<LongStartingLowerUnconverted>);
    // The test draws 256 numbers, one for each pass, so going back as many steps gives the seed
    // with which a failed run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(SeedBefore(ValidationRandomSeed, 256)));
    EXPECT_FALSE(outcome.Verdict);
    EXPECT_EQ(host.Passed, TestsBefore("ValidateRandomSuffixes"));
    EXPECT_EQ(host.FailedTest, "ValidateRandomSuffixes");
    // Once a failing suffix exists, every later pass holds it too and reports again.
    ASSERT_GE(host.Messages.size(), 2u);
    const std::string prefix = "Function failed in Validate9 String: ";
    for (std::size_t i = 0; i < host.Messages.size(); ++i) {
        // Searching backwards from position 0 finds the prefix at the very start or not at all.
        // The text is cut by the length of the prefix next, so a mismatch has to stop the test.
        ASSERT_EQ(host.Messages[i].rfind(prefix, 0), 0u) << Printable(host.Messages[i]);
        const std::string shown = host.Messages[i].substr(prefix.size());
        EXPECT_LE(shown.size(), 256u);
        EXPECT_EQ(shown.find('\xFF'), std::string::npos) << "byte 255 generated";
        if (i + 1 < host.Messages.size()) {
            // The whole accumulated string is reported, and it only grows.
            const std::string next = host.Messages[i + 1].substr(prefix.size());
            EXPECT_EQ(next.rfind(shown, 0), 0u) << Printable(shown) << " / " << Printable(next);
        }
    }
}

TEST_F(ValidationSuiteTest, ProcessorFaults) {
    // A report calls the candidate once more. In test 3 a fault that comes once is therefore
    // reported, while one that comes again in that call leaves the suite before a message is
    // shown. Test 5 does not catch the first fault at all.
    struct Case {
        const char* what;
        UpperCaseFunction candidate;
        bool armed;
        const char* failingTest;  // the test that ran when the fault happened
        bool leavesSuite;
        std::string message;
    } cases[] = {
        {"fault in test 5 leaves the suite without a box", &ValidationFaultInTriples, false,
         "ValidateByteTriples", true, ""},
        {"fault in test 3 is caught and reported", &ValidationFaultOnceInSingles, true,
         "ValidateSingleBytes", false, "Function failed in Validate3 String: \x80"},
        {"fault again in the report's call leaves the suite", &ValidationFaultInSingles, false,
         "ValidateSingleBytes", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.Messages.clear();
        host.Passed.clear();
        host.FailedTest.clear();
        // Set for every case before its run, so that no case depends on what the one before it
        // left.
        ValidationFaultArmed = c.armed ? 1 : 0;
        const Outcome outcome = Run(c.candidate);
        EXPECT_FALSE(outcome.Verdict);
        EXPECT_EQ(host.Passed, TestsBefore(c.failingTest));
        EXPECT_EQ(outcome.ProcessorFaultLeft, c.leavesSuite) << outcome.Error;
        if (c.leavesSuite) {
            // Compares the start alone, because the address differs from build to build.
            EXPECT_EQ(outcome.Error.rfind("Illegal instruction at address ", 0), 0u)
                << outcome.Error;
            EXPECT_EQ(host.FailedTest, "");
            EXPECT_TRUE(host.Messages.empty());
        } else {
            EXPECT_EQ(host.FailedTest, c.failingTest);
            ASSERT_EQ(host.Messages.size(), 1u);
            EXPECT_EQ(host.Messages[0], c.message) << Printable(host.Messages[0]);
        }
    }
}

TEST_F(ValidationSuiteTest, AnErrorInTheOverrunTestLeavesTheSuiteAfterTheManagerIsBack) {
    // The candidate throws in the last test, while the memory manager is replaced. Run itself
    // checks that the former one is back, so the lines below look only at the error and the tests
    // passed.
    const Outcome outcome = Run(&ThrowsForOneCharacterConstant);
    EXPECT_FALSE(outcome.Verdict);
    EXPECT_EQ(outcome.Error, "one-character constant");
    EXPECT_EQ(host.Passed, TestsBefore("ValidateResultOverrun"));
    EXPECT_TRUE(host.Messages.empty());
}

// A correct candidate that records, per test, what it was called with.
struct CallRecord {
    int Calls = 0;
    std::string FirstSource, LastSource;
    const CountedString* Variable = nullptr;
    CountedString LeftBehind = nullptr;  // what the last call left in the variable
    int Variables = 0;                   // distinct result variables seen
    bool EntryValueDiffered = false;     // a call found another value than the last call left
    bool FirstEntryNonNull = false;
    bool SawZeroOr255 = false;
};
// Global because a candidate is a plain function without an object. There is one record from the
// start, since the candidate writes to the last one.
std::vector<CallRecord> records(1);

void RecordingCandidate(CountedString source, CountedString* result) {
    CallRecord& record = records.back();
    const std::string bytes = StringBytes(source);
    // The state at entry has to be read before the conversion, which replaces the value in the
    // variable.
    if (record.Calls++ == 0) {
        record.FirstSource = bytes;
        record.FirstEntryNonNull = *result != nullptr;
    }
    record.LastSource = bytes;
    if (bytes.find('\0') != std::string::npos || bytes.find('\xFF') != std::string::npos)
        record.SawZeroOr255 = true;
    // A new address means another result variable. With the same address, a value other than the
    // one left behind means that the test changed it between two calls.
    if (result != record.Variable) {
        ++record.Variables;
        record.Variable = result;
    } else if (*result != record.LeftBehind) {
        record.EntryValueDiffered = true;
    }
    Correct(source, result);
    record.LeftBehind = *result;
}

TEST_F(ValidationSuiteTest, EveryTestMakesItsCallsWithItsStrings) {
    records.assign(1, CallRecord{});
    // Opens a new record after each test, so record i belongs to test i. Twelve tests leave a
    // thirteenth record, which stays empty.
    host.OnFinished = [](const ValidationTest&) { records.emplace_back(); };
    ASSERT_TRUE(Run(&RecordingCandidate).Verdict);
    ASSERT_EQ(records.size(), 13u);

    const std::string zero(1, '\0');
    // The counts follow from the ranges: 256 * 256 pairs, and triples from 00 50 B4 to 64 C8 FF,
    // which are 101 * 121 * 76. The growing triples take 11 * 9 * 11 = 1089 steps and the isolated
    // byte 8 places with 256 values. The random test makes 2 + 3 + ... + 257 = 33152 calls, as
    // pass n tries n + 1 suffixes, the empty one included.
    struct Expected {
        const char* test;
        int calls;
        std::string first, last;
        bool comparison;  // one result variable, handed from call to call
    } expected[] = {
        {"ValidateEmptySource", 1, "", "", false},
        {"ValidateLengthField", 1, "", "", false},
        {"ValidateSingleBytes", 256, zero, "\xFF", true},
        {"ValidateBytePairs", 65536, std::string(2, '\0'), "\xFF\xFF", true},
        {"ValidateByteTriples", 101 * 121 * 76, std::string("\0\x50\xB4", 3), "\x64\xC8\xFF", true},
        {"ValidateGrowingRun", 256, zero, "", true},
        {"ValidateGrowingTriples", 1089, "<Z\xF5", "", true},  // last: see below
        {"ValidateRandomSuffixes", 33152, "", "", true},
        {"ValidateIsolatedByte", 2048, std::string(8, '\0'), std::string(7, '\0') + "\xFF", true},
        {"ValidateReferenceCounts", 4, "abcde", "abc", false},
        {"ValidateTerminator", 157, "A", std::string(157, 'A'), false},
        {"ValidateResultOverrun", 2, "a", "a", false},
    };
    std::string growingRun;
    // The counter is an int because an unsigned char could not get past 255 to end the loop.
    for (int b = 0; b <= 255; ++b) growingRun += static_cast<char>(b);
    // Index 5 is the growing run. Its last string holds all byte values in order and is easier to
    // build than to write in the table.
    expected[5].last = growingRun;

    int total = 0;
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        const CallRecord& r = records[i];
        SCOPED_TRACE(e.test);
        ASSERT_EQ(ValidationTests()[i].Name, std::string(e.test));
        EXPECT_EQ(r.Calls, e.calls);
        total += r.Calls;
        if (std::string(e.test) == "ValidateGrowingTriples") {
            // 11 x 9 x 11 triples, x from '<' to 'F': 3267 bytes, the last triple F b FF.
            EXPECT_EQ(r.FirstSource, e.first) << testing::HexBytes(r.FirstSource);
            EXPECT_EQ(r.LastSource.size(), 3267u);
            EXPECT_EQ(r.LastSource.substr(0, kTriplesOf3C.size()), kTriplesOf3C);
            EXPECT_EQ(r.LastSource.substr(r.LastSource.size() - 3), "Fb\xFF");
            // Fixes all 3267 bytes by one number, where the checks above cover the length, the
            // first 99 triples and the last one.
            EXPECT_EQ(Fnv1a(r.LastSource), 0x6EDB0B94D14782E0u);
        } else if (std::string(e.test) != "ValidateRandomSuffixes") {
            EXPECT_EQ(r.FirstSource, e.first) << testing::HexBytes(r.FirstSource);
            EXPECT_EQ(r.LastSource, e.last) << testing::HexBytes(r.LastSource);
        } else {
            // Suffixes cut at their first zero, never holding byte 255; the last one is empty.
            EXPECT_FALSE(r.SawZeroOr255);
            EXPECT_LE(r.FirstSource.size(), 1u);
            EXPECT_EQ(r.LastSource, "");
        }
        if (e.comparison) {
            EXPECT_EQ(r.Variables, 1) << "one result variable for all calls";
            EXPECT_FALSE(r.FirstEntryNonNull) << "the first call receives an empty result";
            EXPECT_FALSE(r.EntryValueDiffered) << "each call receives the previous result";
        }
    }
    // The sum of the counts in the table, so changing the calls of one test means changing this
    // number too.
    EXPECT_EQ(total, 1031298);
}

TEST_F(ValidationSuiteTest, LengthTestStringsStayUntilReleased) {
    Run(&UpperCase);
    ASSERT_NE(LengthTestSource, nullptr);
    EXPECT_EQ(HeaderOf(LengthTestSource)->RefCount, 1);
    EXPECT_EQ(HeaderOf(LengthTestSource)->Length, 0);
    // The length field is 0, but the z and its terminating zero are still in the buffer. This is
    // what makes the string a trap for a candidate that ignores the field.
    EXPECT_EQ(std::string(LengthTestSource, 2), std::string("z\0", 2));
    EXPECT_EQ(LengthTestResult, nullptr) << "the reference releases for Length 0";

    // A candidate that keeps a result there: the next run still replaces both strings.
    Run(&LengthFromTerminator);
    EXPECT_NE(LengthTestSource, nullptr);
    ASSERT_NE(LengthTestResult, nullptr);
    EXPECT_EQ(StringBytes(LengthTestResult), "Z");

    ReleaseValidationStrings();
    EXPECT_EQ(LengthTestSource, nullptr);
    EXPECT_EQ(LengthTestResult, nullptr);
}

int reportCalls = 0;
std::string reportSource;
void CountingCandidate(CountedString source, CountedString* result) {
    ++reportCalls;
    reportSource = StringBytes(source);
    Correct(source, result);
}

TEST_F(ValidationSuiteTest, ReportCallsTheCandidateOnceMoreAndShowsTheTextUpToItsFirstZero) {
    SelectedCandidate selected(&CountingCandidate);
    // The five bytes include a zero in the middle, so the text for the candidate and the text in
    // the message differ: the candidate gets all five, the message shows ab.
    StringVar s(StringFromBytes("ab\0cd", 5));
    for (bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        host.Ticked = ticked;
        host.Messages.clear();
        reportCalls = 0;
        ReportValidationFailure(host, s.Get(), 4);
        // The extra call is made with the box unticked as well; the tick decides about the message
        // and nothing else.
        EXPECT_EQ(reportCalls, 1);
        EXPECT_EQ(reportSource, std::string("ab\0cd", 5));
        if (ticked) {
            ASSERT_EQ(host.Messages.size(), 1u);
            EXPECT_EQ(host.Messages[0], "Function failed in Validate4 String: ab");
            EXPECT_EQ(host.Captions[0], "Error");
        } else {
            EXPECT_TRUE(host.Messages.empty());
        }
    }
}

TEST(ValidationRandom, FollowsTheLinearCongruentialGeneratorAndStaysBelowItsRange) {
    // Each step multiplies the seed by 134775813 and adds 1, and the value is seed * range / 2^32,
    // rounded down. From seed 0 the first step gives 1 and so the value 0, and the second gives
    // 134775814, which times 255 / 2^32 is 8.
    struct Case {
        std::uint32_t seed;
        std::vector<std::uint32_t> values;
        std::uint32_t seedAfter;
    } cases[] = {
        {0u, {0, 8, 219, 51, 69, 171}, 0xABF18B42u},
        {0xFFFFFFFFu, {246, 51, 132, 33, 222, 6}, 0x064D5639u},
        {12345u, {98, 73, 20, 141, 161, 87}, 0x57730A43u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        ValidationRandomSeed = c.seed;
        std::vector<std::uint32_t> values;
        for (std::size_t i = 0; i < c.values.size(); ++i) values.push_back(ValidationRandom(255));
        EXPECT_EQ(values, c.values);
        // The seed after six steps also checks the low bits, which hardly affect the values.
        EXPECT_EQ(ValidationRandomSeed, c.seedAfter);
    }
    // Values stay below the range: 254 is the largest that occurs.
    std::uint32_t largest = 0;
    // A fixed seed makes the 100000 numbers the same in every run, so finding 254 among them does
    // not depend on luck.
    ValidationRandomSeed = 0;
    for (int i = 0; i < 100000; ++i) largest = std::max(largest, ValidationRandom(255));
    EXPECT_EQ(largest, 254u);
}

}  // namespace
}  // namespace casewright
