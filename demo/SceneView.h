// How the scene is seen and lit: the camera's start, the projection and the
// light fixed in the world. The program and the tests that measure its
// pictures read them from here, so that both look at one scene.
#pragma once

#include <d3dx9.h>

constexpr float kStartPitch = -0.31415927f;
constexpr float kStartYaw = 1.5707964f;
constexpr float kStartEyeDistance = 5.0f;

constexpr float kFieldOfView = 0.78539819f;
constexpr float kNearPlane = 1.0f;
constexpr float kFarPlane = 100.0f;

const D3DXVECTOR4 kWorldLight(-0.577f, -0.577f, -0.577f, 0.0f);
// The w the effect receives with the light direction.
constexpr float kLightWeightW = -0.7f;
