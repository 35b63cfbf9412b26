// Window title, machine tag and result file names, and the real ones of this machine.
#include <gtest/gtest.h>

#include "sysinfo/FakeProcessor.h"
#include "sysinfo/SystemInfoUnit.h"
#include "sysinfo/WindowTitle.h"

namespace casewright {
namespace {

// The caption the title starts with; any text will do.
constexpr std::string_view DesignCaption = "A design caption";

using testing::FakeProcessor;
namespace edx = testing::edx;

// The format is checked with fixed strings, so the result does not depend on the compiler or
// processor at hand. The description contains parentheses and commas of its own, which must pass
// through unchanged.
TEST(WindowTitle, HasThreeBlanksAndTheTargetBeforeTheDescription) {
    EXPECT_EQ(FormatWindowTitle("Casewright for Velotrix Version 3.6.5", "GCC 12.2.0", "O+,Q-,R-",
                                "SSE2", "Intel(R) Xeon(R) (GenuineIntel, ...), 3000.0 MHz"),
              "Casewright for Velotrix Version 3.6.5   (GCC 12.2.0 with O+,Q-,R-) "
              "(SSE2 : Intel(R) Xeon(R) (GenuineIntel, ...), 3000.0 MHz)");
}

// IA32, MMX, SSE and SSE2 cover many processors, so their tags add vendor, family and model in
// decimal. The size penalty variants, the generic targets and the targets named after a processor
// stand alone, and the arguments for vendor, family and model are then ignored. Blanks and
// parentheses in a vendor name are kept.
TEST(MachineTag, InstructionSetTargetsCarryVendorFamilyAndModel) {
    struct Case {
        ProcessorTarget target;
        const char* vendor;
        unsigned family, model;
        const char* tag;
    };
    for (const Case& c : {
             Case{ProcessorTarget::IA32, "Centaur (VIA)", 6, 9, "IA32_Centaur (VIA)_F6_M9"},
             Case{ProcessorTarget::IA32_SizePenalty, "Intel", 6, 5, "IA32_SizePenalty"},
             Case{ProcessorTarget::MMX, "Intel", 6, 5, "MMX_Intel_F6_M5"},
             Case{ProcessorTarget::SSE, "National Semiconductor", 5, 10,
                  "SSE_National Semiconductor_F5_M10"},
             Case{ProcessorTarget::SSE_SizePenalty, "Intel", 6, 5, "SSE_SizePenalty"},
             Case{ProcessorTarget::SSE2, "Intel", 15, 4, "SSE2_Intel_F15_M4"},
             Case{ProcessorTarget::SSE2, "AMD", 25, 1, "SSE2_AMD_F25_M1"},
             Case{ProcessorTarget::Generic, "Intel", 6, 5, "Generic"},
             Case{ProcessorTarget::Generic_SizePenalty, "Intel", 6, 5, "Generic_SizePenalty"},
             Case{ProcessorTarget::Dothan, "Intel", 6, 13, "Dothan"},
             Case{ProcessorTarget::Yonah, "Intel", 6, 14, "Yonah"},
             Case{ProcessorTarget::Northwood, "Intel", 15, 2, "Northwood"},
             Case{ProcessorTarget::Presler, "Intel", 15, 6, "Presler"},
             Case{ProcessorTarget::AMD_64, "AMD", 15, 4, "AMD_64"},
             Case{ProcessorTarget::AMD_64X2, "AMD", 15, 11, "AMD_64X2"},
         }) {
        EXPECT_EQ(MachineTag(c.target, c.vendor, c.family, c.model), c.tag);
    }
}

// The version is inserted as plain text, so "Unknown" is as good as a number. The three names
// differ in their middle word alone.
TEST(ResultFileNames, VersionAndTagInEachName) {
    const ResultFileNames sse2 = FormatResultFileNames("3.6.5", "SSE2_Intel_F15_M4");
    EXPECT_EQ(sse2.Validation, "UpperCase_3.6.5_Validation_SSE2_Intel_F15_M4.txt");
    EXPECT_EQ(sse2.Benchmark, "UpperCase_3.6.5_Benchmark_SSE2_Intel_F15_M4.txt");
    EXPECT_EQ(sse2.Results, "UpperCase_3.6.5_Results_SSE2_Intel_F15_M4.txt");
    const ResultFileNames unknown = FormatResultFileNames("Unknown", "Northwood");
    EXPECT_EQ(unknown.Validation, "UpperCase_Unknown_Validation_Northwood.txt");
    EXPECT_EQ(unknown.Benchmark, "UpperCase_Unknown_Benchmark_Northwood.txt");
    EXPECT_EQ(unknown.Results, "UpperCase_Unknown_Results_Northwood.txt");
}

// Runs the whole chain from signature to file name, so a change in detection or classification
// that would file results under another name is caught here.
TEST(MachineTexts, FromDetectionToFileNames) {
    struct Case {
        const char* vendor;
        std::uint32_t signature, features;
        const char* version;
        const char* validation;
    };
    constexpr std::uint32_t sse2 = edx::FPU | edx::CMOV | edx::MMX | edx::SSE | edx::SSE2;
    // For 0x506E3 the model is 5 * 16 + 14 = 94. For 0x900F22 the family is 15 + 9 = 24; that
    // vendor is not in the table, so its name is "Unknown" and its features select SSE2.
    for (const Case& c : {
             Case{"GenuineIntel", 0xF41, sse2, "3.6.5", "UpperCase_3.6.5_Validation_SSE2_Intel_F15_M4.txt"},
             Case{"GenuineIntel", 0xF29, sse2, "3.6.5", "UpperCase_3.6.5_Validation_Northwood.txt"},
             Case{"GenuineIntel", 0x652, edx::FPU | edx::CMOV | edx::MMX, "3.6.5",
                  "UpperCase_3.6.5_Validation_MMX_Intel_F6_M5.txt"},
             // Family 6 model 0x5E is filed under its full model, not as a Yonah.
             Case{"GenuineIntel", 0x506E3, sse2, "3.6.5",
                  "UpperCase_3.6.5_Validation_SSE2_Intel_F6_M94.txt"},
             Case{"AuthenticAMD", 0xF48, sse2, "Unknown", "UpperCase_Unknown_Validation_AMD_64.txt"},
             Case{"HygonGenuine", 0x900F22, sse2, "3.6.5",
                  "UpperCase_3.6.5_Validation_SSE2_Unknown_F24_M2.txt"},
         }) {
        FakeProcessor cpu;
        cpu.Vendor(c.vendor, 1).Leaf1(c.signature, c.features);
        const ProcessorInfoRecord info = DetectProcessor(cpu);
        const MachineTexts texts =
            BuildMachineTexts(DesignCaption, info, ClassifyTarget(info), "a processor", c.version);
        EXPECT_EQ(texts.FileNames.Validation, c.validation) << c.vendor << " " << c.signature;
        const std::string target(TargetName(ClassifyTarget(info)));
        // The tail is the target plus 16 characters: one for the opening parenthesis, three for "
        // : ", eleven for "a processor" and one for the closing parenthesis. Changing the
        // description above means changing this number.
        EXPECT_EQ(texts.Title.substr(texts.Title.size() - target.size() - 16),
                  "(" + target + " : a processor)");
    }
}

TEST(MachineTexts, OfThisMachine) {
    // Detection has to run before the texts are built, because this form of BuildMachineTexts is
    // given no processor record and describes the machine it runs on.
    InitializeVelotrixCPUID();
    const MachineTexts texts = BuildMachineTexts(DesignCaption);
    FinalizeVelotrixCPUID();
    std::cout << "Title: " << texts.Title << "\n"
              << "Validation file: " << texts.FileNames.Validation << "\n"
              << "Benchmark file: " << texts.FileNames.Benchmark << "\n"
              << "Results file: " << texts.FileNames.Results << "\n";
    // The expected start is put together from the same sources the title uses, since compiler and
    // target vary between machines.
    const std::string start = std::string(DesignCaption) + "   (" +
                              StringBytes(CompilerNameText().Get()) + " with O+,Q-,R-) (" +
                              std::string(TargetName(DetectedTarget)) + " : ";
    EXPECT_EQ(texts.Title.substr(0, start.size()), start);
    // What follows the start, less the closing parenthesis, must be the processor description; the
    // - 1 drops that last character.
    EXPECT_EQ(texts.Title.substr(start.size(), texts.Title.size() - start.size() - 1),
              StringBytes(CpuDescriptionText().Get()));
    // rfind with position 0 tests for a prefix. The rest of the name is the machine tag, which
    // differs from one machine to the next.
    EXPECT_EQ(texts.FileNames.Validation.rfind("UpperCase_3.6.5_Validation_", 0), 0u);
}

}  // namespace
}  // namespace casewright
