/*
 * Compares what a loaded effect or a rendered pixel gives with a test's expectation, going on
 * after a mismatch so that one run reports them all.
 */
#include "tests/device/effect/EffectChecks.h"

#include <gtest/gtest.h>

void ExpectParameterShape(ID3DXEffect* effect, const ParameterShape& expected,
                          D3DXPARAMETER_DESC& desc)
{
    D3DXHANDLE handle = effect->GetParameterByName(nullptr, expected.name);
    // ASSERT leaves just this function; a caller that must stop too wraps the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(handle, nullptr);
    desc = {};
    ASSERT_HRESULT_SUCCEEDED(effect->GetParameterDesc(handle, &desc));
    EXPECT_EQ(desc.Class, expected.parameterClass);
    EXPECT_EQ(desc.Type, expected.type);
    if (expected.parameterClass != D3DXPC_OBJECT)
    {
        EXPECT_EQ(desc.Rows, expected.rows);
        EXPECT_EQ(desc.Columns, expected.columns);
    }
}

void ExpectNearRgb(const Rgb& actual, const Rgb& expected, int tolerance)
{
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
}
