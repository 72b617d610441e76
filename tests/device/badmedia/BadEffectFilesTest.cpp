// Compiled effects that pass the effect check but hold what the platform's
// effect reader mishandles, one set per class of fault (the hostile effects
// of the effect's unit tests), each as the hlsl.fx of a copy of the run
// folder: the whole program starts, shows one "ERROR" box naming the file
// and the fault with its byte, draws its frames without the teapot and
// closes. None may crash or hang; the platform never sees their bytes.
#include "tests/device/badmedia/BadMediaRun.h"
#include "tests/support/CaseName.h"
#include "tests/unit/effect/HostileEffects.h"

#include <windows.h>

#include <cstdio>
#include <string>

using namespace EffectFixtures;

namespace
{
class BadEffectFiles : public testing::TestWithParam<HostileEffectCase>
{
};

TEST_P(BadEffectFiles, ShowOneErrorBoxAndRunWithoutTeapot)
{
    const HostileEffectCase& entry = GetParam();
    const std::string folder = CopyRunFolder();
    const std::vector<uint8_t> bytes = entry.make();
    WriteWholeFile(folder + "\\hlsl.fx", std::string(bytes.begin(), bytes.end()));

    const ProgramRun run = RunProgramIn(folder);
    std::string seen;
    for (const SeenBox& box : run.boxes)
        seen += "[" + box.title + "] " + box.text + "\n";
    std::printf("boxes:\n%s", seen.c_str());
    ASSERT_EQ(run.boxes.size(), 1u) << seen;
    EXPECT_EQ(run.boxes[0].title, "ERROR");
    EXPECT_EQ(run.boxes[0].type, static_cast<unsigned>(MB_OK));
    EXPECT_EQ(run.boxes[0].text, std::string("The effect file \"hlsl.fx\" could not be loaded:\n"
                                             "it holds what the program's effect cannot:\n") +
                                     entry.fault + ".\n\nThe scene is drawn without the teapot.");
    ASSERT_EQ(run.created, S_OK);
    EXPECT_FALSE(run.effect);
    EXPECT_EQ(run.framesDrawn, 3);
    EXPECT_TRUE(run.closedCleanly);
}

std::string CaseName(const testing::TestParamInfo<HostileEffectCase>& info)
{
    return CaseNameFromWords(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Effects, BadEffectFiles, testing::ValuesIn(HostileEffects()), CaseName);
} // namespace
