// The city of the 3-D test: 121 blocks of five lit boxes on an 11 x 11 grid, the same
// city in every frame (its draws are seeded by 1024), seen by a camera placed by draws
// seeded with the time, in a colour that changes from frame to frame. The geometry is
// pure and tested on its own; DrawScene and DrawBox issue the GL calls.
#pragma once

#include <array>
#include <vector>

#include "video/gl/gl_api.h"
#include "video/scope_state.h"
#include "video/wave.h"

namespace kxscope {

extern const GLfloat glfLightAmbient[4], glfLightDiffuse[4], glfLightSpecular[4];
extern const GLfloat glfCyan[4], glfRed[4], glfGreen[4], glfYellow[4], glfBlue[4];

// The material of frame `count` (0..5): cyan, red, green, yellow, blue, red.
const GLfloat* FrameMaterial(int count);

// Where the camera stands: a translation and two rotations (degrees, about x then y),
// from four 31-bit draws.
struct CityCamera {
    float ty, tz, rx, ry;
};
CityCamera CameraFromDraws(RandomSources& random);

// One box of a block: the block's place, its height scale, and the box's corners.
struct CityBox {
    float bx, bz, scale;
    float x1, x2, y1, y2, z1, z2;
};
// The 121 blocks' 605 boxes, in drawing order, from sources seeded by the caller.
std::vector<CityBox> CityBoxes(RandomSources& random);

// The six faces of a box, each with its normal.
struct BoxFace {
    Vec3 normal;
    Vec3 v[4];
};
std::array<BoxFace, 6> BoxFaces(float x1, float x2, float y1, float y2, float z1, float z2);

void DrawBox(const GlApi& gl, float x1, float x2, float y1, float y2, float z1, float z2);

// One frame in the current context: the camera from sources seeded by `camera_seed`,
// the city from sources seeded by 1024. The caller flushes and swaps.
void DrawScene(const GlApi& gl, int count, std::uint32_t camera_seed);

// The projection and viewport of the city on a width x height window.
void CityProjection(const GlApi& gl, int width, int height);

}  // namespace kxscope
