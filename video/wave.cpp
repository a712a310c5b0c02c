/*
 * Samples a cosine surface into independent cells, each with one face normal, and sends them to
 * whichever GL context is current. initialize sets up light, depth and projection, and DrawWave
 * then relies on that state. The cell geometry makes no GL calls; only the two atomics are shared
 * between threads.
 */
#include "video/wave.h"

#include <cmath>

namespace kxscope {

std::atomic<float> globlight{0.0f};
std::atomic<float> radius{4.5f};

float solve(float x, float z, float fHeight, float fWidth) {
    return fHeight * std::cos(x / fWidth) + fHeight * std::cos(z / fWidth);
}

// For a flat cell of side s, P = (s, 0, -s) and Q = (0, 0, -s) give (0, s * s, 0), so this corner
// order makes normals point up.
Vec3 CalculateVectorNormal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 p{c.x - a.x, c.y - a.y, c.z - a.z};
    const Vec3 q{b.x - a.x, b.y - a.y, b.z - a.z};
    return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

std::vector<WaveQuad> WaveQuads(float fHeight, float fWidth, float fHorizon) {
    const float step = 0.11f;
    std::vector<WaveQuad> quads;
    for (float z = 3.5f; z >= -12.0f; z -= step) {
        // The last column starts near fHorizon + 1.96 and ends near + 2.07, so the halves reach
        // slightly past their nominal edge.
        for (float x = fHorizon - 2.0f; x <= fHorizon + 2.01f; x += step) {
            WaveQuad q;
            q.corner[0] = {x, solve(x, z, fHeight, fWidth), z};
            q.corner[1] = {x, solve(x, z - step, fHeight, fWidth), z - step};
            q.corner[2] = {x + step, solve(x + step, z - step, fHeight, fWidth), z - step};
            q.corner[3] = {x + step, solve(x + step, z, fHeight, fWidth), z};
            q.normal = CalculateVectorNormal(q.corner[0], q.corner[1], q.corner[2]);
            quads.push_back(q);
        }
    }
    return quads;
}

void DrawWave(const GlApi& gl, float fHeight, float fWidth, float fHorizon) {
    for (const WaveQuad& q : WaveQuads(fHeight, fWidth, fHorizon)) {
        gl.Begin(GL_POLYGON);
        gl.Normal3f(q.normal.x, q.normal.y, q.normal.z);
        for (const Vec3& v : q.corner) gl.Vertex3f(v.x, v.y, v.z);
        gl.End();
    }
}

WaveLight WaveLightFor(float g) {
    return {{g + 0.02f, g + 0.05f, g + 0.1f, g + 0.04f},
            {g + 0.08f, g + 0.05f, g + 0.02f, g + 0.1f},
            {g + 0.1f, g + 0.01f, g + 0.05f, g + 0.04f},
            {1.0f, 1.0f, 1.0f, 0.0f}};
}

void initialize(const GlApi& gl, int width, int height) {
    // fetch_add returns the old value, so adding 0.1 again gives this call's own level even if
    // another thread raises globlight meanwhile.
    const float g = globlight.fetch_add(0.1f) + 0.1f;
    const WaveLight light = WaveLightFor(g);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.ClearDepth(70.0);
    gl.Enable(GL_DEPTH_TEST);
    // The face normals are not unit length, so GL must rescale them for lighting.
    gl.Enable(GL_NORMALIZE);
    gl.MatrixMode(GL_PROJECTION);
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    const double nearPlane = 3.0, farPlane = 70.0, objectSize = 3.0;
    gl.Perspective(45.0, aspect, nearPlane, farPlane);
    gl.MatrixMode(GL_MODELVIEW);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, light.ambient);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, light.diffuse);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, light.specular);
    // GL transforms the position by the current modelview matrix; w = 0 makes it a direction.
    gl.Lightfv(GL_LIGHT0, GL_POSITION, light.position);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_LIGHT0);
    gl.DepthFunc(GL_LESS);
    radius = static_cast<float>(nearPlane + objectSize / 2.0);
}

}  // namespace kxscope
