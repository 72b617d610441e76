// Figures of the look: for each view angle and pass, the mean colour error
// against the true geometry and the share of torn pixels, one line each:
//   look angle=<degrees> pass=<parallax|bump|occlusion> error=<mean> tear=<percent>
// then the ratio of each pass's error to the bump pass's, measured in the
// same run, and the same figures for the teapot at the demo's start view:
//   look view=teapot pass=<parallax|bump|occlusion> error=<mean> tear=<percent>
// Lines go to stdout and are appended to $PARALLAX_BENCH_RESULTS.
#include "tests/device/look/LookScene.h"
#include "tests/device/look/TeapotLook.h"

#include <cstdio>
#include <cstdlib>

namespace
{
void Emit(FILE* results, const char* line)
{
    std::fputs(line, stdout);
    if (results)
        std::fputs(line, results);
}
} // namespace

int main()
{
    CLookScene scene;
    HRESULT hr = scene.Open(PARALLAX_RUN_DIR);
    if (FAILED(hr))
    {
        std::fprintf(stderr, "look: cannot open the scene (0x%08lX)\n",
                     static_cast<unsigned long>(hr));
        return 1;
    }
    const char* resultsPath = std::getenv("PARALLAX_BENCH_RESULTS");
    FILE* results = resultsPath && resultsPath[0] ? std::fopen(resultsPath, "a") : nullptr;
    char line[256];
    for (int a = 0; a < kLookAngleCount && SUCCEEDED(hr); ++a)
    {
        const int angle = static_cast<int>(kLookAngles[a]);
        LookAngleFigures figures;
        hr = MeasureLookAngle(scene, kLookAngles[a], nullptr, figures);
        if (FAILED(hr))
            break;
        const struct
        {
            const char* name;
            const LookFigures& values;
        } rows[] = {{"parallax", figures.parallax},
                    {"bump", figures.bump},
                    {"occlusion", figures.occlusion}};
        for (const auto& row : rows)
        {
            if (row.values.error < 0)
                continue;
            std::snprintf(line, sizeof line, "look angle=%d pass=%s error=%.2f tear=%.2f\n", angle,
                          row.name, row.values.error, row.values.tearPercent);
            Emit(results, line);
        }
        for (const auto& row : rows)
        {
            if (row.values.error < 0 || &row.values == &figures.bump || figures.bump.error <= 0)
                continue;
            std::snprintf(line, sizeof line,
                          "look-ratio angle=%d pass=%s against=bump ratio=%.3f\n", angle, row.name,
                          row.values.error / figures.bump.error);
            Emit(results, line);
        }
    }
    scene.Close();

    CTeapotLook teapot;
    if (SUCCEEDED(hr))
        hr = teapot.Open(PARALLAX_RUN_DIR);
    TeapotLookFigures figures;
    if (SUCCEEDED(hr))
        hr = teapot.Measure(nullptr, figures);
    if (SUCCEEDED(hr))
    {
        const struct
        {
            const char* name;
            const LookFigures& values;
        } rows[] = {{"parallax", figures.parallax},
                    {"bump", figures.bump},
                    {"occlusion", figures.occlusion}};
        for (const auto& row : rows)
        {
            if (row.values.error < 0)
                continue;
            std::snprintf(line, sizeof line, "look view=teapot pass=%s error=%.2f tear=%.2f\n",
                          row.name, row.values.error, row.values.tearPercent);
            Emit(results, line);
        }
    }
    if (results)
        std::fclose(results);
    if (FAILED(hr))
    {
        std::fprintf(stderr, "look: a pass failed to render (0x%08lX)\n",
                     static_cast<unsigned long>(hr));
        return 1;
    }
    return 0;
}
