// The wave of the 3-D test: a lit surface y = h cos(x / w) + h cos(z / w) drawn as
// quadrilaterals in two halves, each by its own thread in its own context. The
// geometry is pure and tested on its own; DrawWave and initialize issue the GL calls.
#pragma once

#include <atomic>
#include <vector>

#include "video/gl/gl_api.h"

namespace kxscope {

struct Vec3 {
    float x, y, z;
    bool operator==(const Vec3&) const = default;
};

// The wave's height at (x, z).
float solve(float x, float z, float fHeight, float fWidth);

// The face normal of a polygon with corners a, b, c: P x Q with P = c - a and
// Q = b - a, not normalised.
Vec3 CalculateVectorNormal(const Vec3& a, const Vec3& b, const Vec3& c);

// One cell of the wave: corners A, B, C, D in drawing order and its normal.
struct WaveQuad {
    Vec3 corner[4];
    Vec3 normal;
};

// The cells of one half, rows from z = 3.5 down to -12 and columns from
// fHorizon - 2 to fHorizon + 2.01 in steps of 0.11.
std::vector<WaveQuad> WaveQuads(float fHeight, float fWidth, float fHorizon);

// Draws one half in the current context.
void DrawWave(const GlApi& gl, float fHeight, float fWidth, float fHorizon);

// The wave's light, lifted by g: ambient, diffuse, specular and the position of a
// directional light.
struct WaveLight {
    GLfloat ambient[4], diffuse[4], specular[4], position[4];
};
WaveLight WaveLightFor(float g);

// Raised by 0.1 at every wave set-up (by both threads of every frame).
extern std::atomic<float> globlight;
// The eye's distance from the object: near plane + object size / 2.
extern std::atomic<float> radius;

// The set-up of a wave context: globlight raised, the light, the clear values, depth
// test and normalised normals, a 45 degree projection with the aspect of a
// width x height window, near 3, far 70.
void initialize(const GlApi& gl, int width, int height);

}  // namespace kxscope
