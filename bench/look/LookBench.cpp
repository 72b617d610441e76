// Figures of the look: for each view angle and pass, the mean colour error
// against the true geometry and the share of torn pixels, one line each:
//   look angle=<degrees> pass=<parallax|bump|occlusion> error=<mean> tear=<percent>
// then the ratio of each pass's error to the bump pass's, measured in the
// same run, and the same figures for the teapot at the demo's start view:
//   look view=teapot pass=<parallax|bump|occlusion> error=<mean> tear=<percent>
// Lines go to stdout and are appended to $PARALLAX_BENCH_RESULTS.
#include "tests/device/look/LookScene.h"
#include "tests/device/look/TeapotLook.h"

#include <array>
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

struct PassRow
{
    const char* name;
    const LookFigures& values;
};

// The passes of one view in the order they are reported; Figures is one
// view's LookFigures of each pass.
template <typename Figures> std::array<PassRow, 3> PassRows(const Figures& figures)
{
    return {
        {{"parallax", figures.parallax}, {"bump", figures.bump}, {"occlusion", figures.occlusion}}};
}

// "look VIEW pass=... error=... tear=..." for each pass that was measured.
void EmitErrors(FILE* results, const char* view, const std::array<PassRow, 3>& rows)
{
    char line[256];
    for (const PassRow& row : rows)
    {
        if (row.values.error < 0)
            continue;
        std::snprintf(line, sizeof line, "look %s pass=%s error=%.2f tear=%.2f\n", view, row.name,
                      row.values.error, row.values.tearPercent);
        Emit(results, line);
    }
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
        const std::array<PassRow, 3> rows = PassRows(figures);
        char view[32];
        std::snprintf(view, sizeof view, "angle=%d", angle);
        EmitErrors(results, view, rows);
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
        EmitErrors(results, "view=teapot", PassRows(figures));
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
