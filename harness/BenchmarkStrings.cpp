/*
 * Assembles each set as std::string text first and then turns each text into a counted string in a
 * global array, so the work of composing the texts is over before any workload is timed. Both
 * builders empty their array before filling it, because overwriting a slot would lose the string
 * it holds. They must run after static initialization, since the first set copies a
 * namespace-scope std::string.
 */
#include "harness/BenchmarkStrings.h"

#include <string>

namespace casewright {

std::array<CountedString, Bench1StringCount> Bench1Strings{};
std::array<CountedString, Bench2StringCount> Bench2Strings{};

namespace {

// Element 27: letters, digits and punctuation around the bytes 0xA3, '$' and 0x80.
const std::string Bench1Element27 =
    std::string("aQwE26hY7K7kq1W3@") + "\xA3" + "$" + "\x80" + "{{]]liutWER";

std::array<std::string, Bench1StringCount> Bench1Texts() {
    std::array<std::string, Bench1StringCount> texts = {
        "", "A", "aA", "B", "bB",
        "z", "Zz", "+", "-8u", "aa",
        "BBsd", "Cc", "aAa", "poiY", "PO",
        "123", "AAAA", "uuuuu", "eRe", "yTRr",
        "0OI", "hy657ytF", "uytr", "QWrtyB", "kuWRwyiI",
        "o9i8uy65tr43ws", std::string(23, 'A'), Bench1Element27, "AQWETYUIIPaqwertyuiqWeRtCz",
        std::string(20, 'a') + std::string(11, 'D'),
        "Verlan", "Pomst", "Walbergunde", "Tuvo", "Hurno",
        "Brimovald", "Kelditra", "Ulas Pomero", "Tobbin Da Velum", "Galmir Suvotek",
        "Ivel Bradlewick", "Mado Frintu", "Quorn Tiebe", "Wemsy Cladro", "Liseboe Kranut",
        "AaAaAaAAaAaAaaAAaaAA", "AqWaSweDrfTgJ", "Tavela Snorkeby", "Pelinor Gudmorse",
        "Harko Kranut",
        "MURO KRANUT", "tovi pelvos", "Microsoft", "Gudro Nemlath",
    };
    // Elements 54 to 74: "h" repeated 75 - index times.
    for (int i = 54; i < Bench1StringCount; ++i) {
        // Lengths fall from 21 at index 54 to 1 at index 74.
        texts[static_cast<std::size_t>(i)] = std::string(static_cast<std::size_t>(75 - i), 'h');
    }
    return texts;
}

CountedString HeapString(const std::string& text) {
    // The length is passed explicitly because texts of the second set contain zero bytes, for
    // example from element 256 on.
    return StringFromBytes(text.data(), static_cast<std::int32_t>(text.size()));
}

template <std::size_t N>
void ReleaseAll(std::array<CountedString, N>& set) {
    for (CountedString& s : set) ReleaseString(&s);
}

}  // namespace

void BuildBench1Strings() {
    ReleaseAll(Bench1Strings);
    const auto texts = Bench1Texts();
    for (int i = 0; i < Bench1StringCount; ++i) {
        Bench1Strings[static_cast<std::size_t>(i)] = HeapString(texts[static_cast<std::size_t>(i)]);
    }
}

void BuildBench2Strings() {
    ReleaseAll(Bench2Strings);
    const std::string seed(Bench2Seed);
    std::string text = seed;
    Bench2Strings[0] = HeapString(text);
    for (int i = 1; i < Bench2StringCount; ++i) {
        text += static_cast<char>(i % 256);
        // The seed has 22 bytes, so element 78 reaches 100; at 79 the text would be 101 and starts
        // over, dropping that step's byte.
        if (text.size() > static_cast<std::size_t>(Bench2MaxLength)) text = seed;
        Bench2Strings[static_cast<std::size_t>(i)] = HeapString(text);
    }
}

void ReleaseBenchmarkStrings() {
    ReleaseAll(Bench1Strings);
    ReleaseAll(Bench2Strings);
}

}  // namespace casewright
