/*
 * Generates a city of boxes and draws it as one lit frame. One random source serves two stages:
 * with the caller's seed it places the camera, then with a fixed seed it yields the boxes, so the
 * view changes while the city does not. Boxes are stored five to a block, and the drawing relies
 * on that stride to nest a block's translation around each box's scaling. The projection is set
 * separately, and drawing a frame leaves it as it is.
 */
#include "video/city.h"

namespace kxscope {

const GLfloat glfLightAmbient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
const GLfloat glfLightDiffuse[4] = {0.7f, 0.7f, 0.7f, 1.0f};
// With black specular light the faces show no highlights, only ambient and diffuse shading.
const GLfloat glfLightSpecular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
const GLfloat glfCyan[4] = {0.0f, 1.0f, 1.0f, 1.0f};
const GLfloat glfRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
const GLfloat glfGreen[4] = {0.0f, 1.0f, 0.0f, 1.0f};
const GLfloat glfYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
const GLfloat glfBlue[4] = {0.0f, 0.0f, 1.0f, 1.0f};

const GLfloat* FrameMaterial(int count) {
    static const GLfloat* const materials[6] = {glfCyan,   glfRed,  glfGreen,
                                                glfYellow, glfBlue, glfRed};
    // The second remainder keeps a negative count in range: -1 % 6 is -1 in C++, which becomes 5.
    return materials[((count % 6) + 6) % 6];
}

CityCamera CameraFromDraws(RandomSources& random) {
    // The first draw feeds tz and the second ty; swapping them would give another view for the
    // same seed.
    const int a = random.Draw31();
    const int b = random.Draw31();
    CityCamera camera;
    // The ranges are -220 to -161 for ty, -1220 to -1121 for tz, 12 to 33 degrees for rx and 60 to
    // 99 for ry.
    camera.ty = static_cast<float>(b % 60 - 220);
    camera.tz = static_cast<float>(a % 100 - 1220);
    camera.rx = static_cast<float>(random.Draw31() % 22 + 12);
    camera.ry = static_cast<float>(random.Draw31() % 40 + 60);
    return camera;
}

std::vector<CityBox> CityBoxes(RandomSources& random) {
    std::vector<CityBox> boxes;
    boxes.reserve(121 * 5);
    for (int x = -400; x <= 400; x += 80) {
        for (int z = -400; z <= 400; z += 80) {
            const int draw = random.Draw15() % 10;
            // A scale of 0 would flatten the block, so a draw of 0 becomes 0.5. The five boxes of
            // a block share the scale.
            const float s = draw == 0 ? 0.5f : static_cast<float>(draw);
            for (int end = 20; end <= 60; end += 10) {
                CityBox box;
                box.bx = static_cast<float>(x);
                box.bz = static_cast<float>(z);
                box.scale = s;
                // The order and number of draws fix the city: one more, one fewer or two swapped
                // would change the boxes that follow. The ranges keep x1 below x2 and z1 below z2,
                // for example x1 from -16 to -7 and x2 from 10 to 29.
                box.z1 = static_cast<float>(random.Draw31() % 10 - 20);
                box.y2 = static_cast<float>(random.Draw31() % 30 + 18);
                box.x2 = static_cast<float>(random.Draw31() % 20 + 10);
                box.x1 = static_cast<float>(random.Draw31() % 10 - 16);
                box.y1 = 0.0f;
                box.z2 = static_cast<float>(end);
                boxes.push_back(box);
            }
        }
    }
    return boxes;
}

// Corners run counter-clockwise seen from outside, given x1 < x2, y1 < y2 and z1 < z2. DrawScene
// culls back faces on that basis, so a face listed the other way round would vanish.
std::array<BoxFace, 6> BoxFaces(float x1, float x2, float y1, float y2, float z1, float z2) {
    return {{
        {{0, 0, 1}, {{x1, y1, z2}, {x2, y1, z2}, {x2, y2, z2}, {x1, y2, z2}}},   // front
        {{0, 0, -1}, {{x2, y1, z1}, {x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}}},  // back
        {{-1, 0, 0}, {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}}},  // left
        {{1, 0, 0}, {{x2, y1, z2}, {x2, y1, z1}, {x2, y2, z1}, {x2, y2, z2}}},   // right
        {{0, 1, 0}, {{x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}, {x1, y2, z1}}},   // top
        {{0, -1, 0}, {{x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}, {x2, y1, z1}}},  // bottom
    }};
}

void DrawBox(const GlApi& gl, float x1, float x2, float y1, float y2, float z1, float z2) {
    gl.Begin(GL_QUADS);
    for (const BoxFace& face : BoxFaces(x1, x2, y1, y2, z1, z2)) {
        // The normal stays current in GL until changed, so one call covers the four corners of the
        // face.
        gl.Normal3f(face.normal.x, face.normal.y, face.normal.z);
        for (const Vec3& v : face.v) gl.Vertex3f(v.x, v.y, v.z);
    }
    gl.End();
}

void CityProjection(const GlApi& gl, int width, int height) {
    // A window of height 0 gets an aspect of 1 in place of a division by zero.
    const double aspect = height > 0 ? static_cast<double>(width) / height : 1.0;
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    gl.Perspective(30.0, aspect, 1.0, 8000.0);
    gl.Viewport(0, 0, width, height);
}

void DrawScene(const GlApi& gl, int count, std::uint32_t camera_seed) {
    RandomSources random;
    random.Seed(camera_seed);
    gl.FrontFace(GL_CCW);
    gl.CullFace(GL_BACK);
    gl.Enable(GL_CULL_FACE);
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_DEPTH_TEST);
    gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Lightfv(GL_LIGHT0, GL_AMBIENT, glfLightAmbient);
    gl.Lightfv(GL_LIGHT0, GL_DIFFUSE, glfLightDiffuse);
    gl.Lightfv(GL_LIGHT0, GL_SPECULAR, glfLightSpecular);
    gl.Enable(GL_LIGHTING);
    gl.Enable(GL_LIGHT0);
    gl.Materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, glfCyan);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    const CityCamera camera = CameraFromDraws(random);
    // GL applies the last of these calls to the vertices first: the city is turned about y, tilted
    // about x, then moved away from the eye.
    gl.Translatef(0.0f, camera.ty, camera.tz);
    gl.Rotatef(camera.rx, 1.0f, 0.0f, 0.0f);
    gl.Rotatef(camera.ry, 0.0f, 1.0f, 0.0f);
    // Without this the boxes would follow from the camera's seed and differ from frame to frame.
    random.Seed(1024);
    gl.Materialfv(GL_FRONT, GL_AMBIENT_AND_DIFFUSE, FrameMaterial(count));
    const std::vector<CityBox> boxes = CityBoxes(random);
    // Reads boxes k to k + 4, so the list's length must be a multiple of five.
    for (std::size_t k = 0; k < boxes.size(); k += 5) {
        gl.PushMatrix();
        gl.Translatef(boxes[k].bx, 0.0f, boxes[k].bz);
        for (std::size_t n = k; n < k + 5; ++n) {
            const CityBox& b = boxes[n];
            gl.PushMatrix();
            // Only the height is stretched, and since y1 is 0 the base stays on the ground: y2 =
            // 30 at scale 3 stands 90 high.
            gl.Scalef(1.0f, b.scale, 1.0f);
            DrawBox(gl, b.x1, b.x2, b.y1, b.y2, b.z1, b.z2);
            gl.PopMatrix();
        }
        gl.PopMatrix();
    }
}

}  // namespace kxscope
