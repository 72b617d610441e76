// The numbers of the shaders, by name, each written once here; the def lines
// of the shaders name them (the assembler then reads the literal numbers).
//   kSpecular 0.6, kShininess 24: the highlight.
//   kBehindFade 4: 1 / the L.z over which the light fades out behind the surface.
//   kGrazingViewZ 0.4: the parallax pass follows the view ray as if it were
//       never flatter than this V.z (66 degrees from the normal): the offset
//       stays bounded (by 2.5 depths) and is damped where the view grazes
//       the surface, where a few samples could no longer find the relief.
//   kFadeNear 24, kFadeFar 48: eye distances (object units) over which the
//       offset fades out; beyond, a texel is smaller than the offset could
//       show, and an offset would only shimmer. The fade is linear in
//       1 / distance: kFadeSlope = 1 / (1 / kFadeNear - 1 / kFadeFar) = 48,
//       kFadeOffset = -kFadeSlope / kFadeFar = -1.
//   kTopGuard 1/512: added to the rise of q over the bracket, so the secant
//       never divides by zero where the bracket lies on the top surface.
//   kSearchTenth 0.9, kSearchQuarter 0.75, kSearchHalf 0.5: the parallax
//       pass's three samples between the top and the bottom, as fractions of
//       the offset from the bottom (a tenth, a quarter and half of the depth
//       down); the ray's depth there is e = minus the same number.
//   kHeadOnStepShare 0.25: the occlusion pass searches fSearchSteps steps
//       where the view grazes the surface and a quarter of them head-on.
//   kStepLimit 64: the bound of the occlusion pass's search loop, the most
//       steps fSearchSteps can ask for (the program keeps it within).
//   kMinViewZ 0.1: the occlusion pass's ray at most 10 times as long
//       sideways as deep.
//   kShadowSteps 8, kShadowSoftness 16: samples of the light ray and how
//       sharply height above it darkens; kMinLightZ 0.2 bounds its length.
//   kSecantGuard 1e-5: keeps the occlusion pass's secants finite where both
//       ends of a bracket lie on the relief.
// kStepLimit and kShadowSteps are loop counts, so they are whole numbers.
#define kSpecular 0.6
#define kShininess 24.0
#define kBehindFade 4.0
#define kGrazingViewZ 0.4
#define kFadeSlope 48.0
#define kFadeOffset -1.0
#define kTopGuard 0.001953125
#define kSearchTenth 0.9
#define kSearchQuarter 0.75
#define kSearchHalf 0.5
#define kHeadOnStepShare 0.25
#define kStepLimit 64
#define kMinViewZ 0.1
#define kShadowSteps 8
#define kShadowSoftness 16.0
#define kMinLightZ 0.2
#define kSecantGuard 0.00001
