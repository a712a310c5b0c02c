// Test 6's geometry without a display: one cell of the wave worked out by hand, the
// wave's light, the city's boxes and their draws, a box's faces.
#include <gtest/gtest.h>

#include "video/city.h"
#include "video/wave.h"

namespace {

using namespace kxscope;

// The tolerance is absolute. Floats near 4.5 lie about 5e-7 apart, so 2e-6 leaves room for only a
// few rounding steps.
void ExpectNear(const Vec3& got, const Vec3& want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 2e-6) << what;
    EXPECT_NEAR(got.y, want.y, 2e-6) << what;
    EXPECT_NEAR(got.z, want.z, 2e-6) << what;
}

// The first cell of the first half, DrawWave(0.6, 0.7, -2.5): x = -4.5, z = 3.5, step
// 0.11; y = 0.6 cos(x / 0.7) + 0.6 cos(z / 0.7).
TEST(WaveTest, FirstCellHasTheCornersAndTheUnnormalisedNormalWorkedOutByHand) {
    const auto quads = WaveQuads(0.6f, 0.7f, -2.5f);
    ASSERT_FALSE(quads.empty());
    const WaveQuad& q = quads[0];
    ExpectNear(q.corner[0], {-4.5f, 0.7638673f, 3.5f}, "A");
    ExpectNear(q.corner[1], {-4.5f, 0.6717291f, 3.39f}, "B = (x, z - step)");
    ExpectNear(q.corner[2], {-4.39f, 0.6780177f, 3.39f}, "C = (x + step, z - step)");
    // Height is a term in x plus a term in z, so opposite corners have equal sums: A + C = B + D =
    // 1.441885. The cell is therefore flat, and one normal serves all four corners.
    ExpectNear(q.corner[3], {-4.39f, 0.7701559f, 3.5f}, "D = (x + step, z)");
    // (C - A) x (B - A), not normalised.
    EXPECT_NEAR(q.normal.x, -0.00069174f, 2e-7);
    // With C - A = (0.11, -0.08585, -0.11) and B - A = (0, -0.09214, -0.11), y is 0.11 * 0.11 =
    // 0.0121, the cell's area seen from above. The components are small, hence the tighter
    // tolerance.
    EXPECT_NEAR(q.normal.y, 0.0121000f, 2e-7);
    EXPECT_NEAR(q.normal.z, -0.0101352f, 2e-7);
}

TEST(WaveTest, EachHalfHas141RowsOf37Cells) {
    for (const float horizon : {-2.5f, 2.5f}) {
        const auto quads = WaveQuads(0.2f, 0.3f, horizon);
        ASSERT_EQ(quads.size(), 141u * 37u) << horizon;
        EXPECT_FLOAT_EQ(quads.front().corner[0].x, horizon - 2.0f);
        // The 37th cell starts 36 steps along, at horizon - 2 + 3.96 = horizon + 1.96. One more
        // would start at horizon + 2.07 and break this bound.
        EXPECT_LE(quads.back().corner[0].x, horizon + 2.01f);
        // The 141st row starts at 3.5 - 140 * 0.11 = -11.9, and its far edge is at -12.01.
        EXPECT_GE(quads.back().corner[0].z, -12.0f);
        EXPECT_LT(quads.back().corner[1].z, -12.0f) << "the last row reaches past -12";
    }
}

TEST(WaveTest, NormalIsTheCrossProductOfTheTwoEdgesFromTheFirstCorner) {
    struct Case {
        Vec3 a, b, c, normal;
    };
    // The edge to c comes first in the product. In the second case (3, 0, 0) x (0, 0, 2) gives (0,
    // -6, 0); swapping the edges would flip the sign.
    for (const Case& k :
         {Case{{0, 0, 0}, {0, 0, -1}, {1, 0, -1}, {0, 1, 0}},  // a flat cell faces up
          Case{{1, 1, 1}, {1, 1, 3}, {4, 1, 1}, {0, -6, 0}},
          Case{{0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {-6, 0, 0}}})
        EXPECT_EQ(CalculateVectorNormal(k.a, k.b, k.c), k.normal);
}

TEST(WaveTest, LightTermsAreLiftedByTheGlobalLight) {
    const WaveLight light = WaveLightFor(0.5f);
    const GLfloat ambient[4] = {0.52f, 0.55f, 0.6f, 0.54f},
                  diffuse[4] = {0.58f, 0.55f, 0.52f, 0.6f},
                  specular[4] = {0.6f, 0.51f, 0.55f, 0.54f}, position[4] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(light.ambient[i], ambient[i]);
        EXPECT_FLOAT_EQ(light.diffuse[i], diffuse[i]);
        EXPECT_FLOAT_EQ(light.specular[i], specular[i]);
        // A fourth component of 0 makes this a directional light in OpenGL, so (1, 1, 1) is a
        // direction and not a place.
        EXPECT_FLOAT_EQ(light.position[i], position[i]);
    }
}

// 121 blocks of five boxes; per block one 15-bit draw for the height scale (0 counts as
// half height), then per box four 31-bit draws d1..d4 giving z1, y2, x2 and x1.
TEST(CityTest, BoxesFollowTheirDrawsInOrder) {
    RandomSources random;
    random.Seed(1024);
    const auto boxes = CityBoxes(random);
    ASSERT_EQ(boxes.size(), 605u);
    // A second source with the same seed replays the sequence that CityBoxes consumed. One draw
    // too many or too few on either side shifts every later value.
    RandomSources draws;
    draws.Seed(1024);
    bool saw_half_height = false;
    std::size_t k = 0;
    for (int x = -400; x <= 400; x += 80) {
        for (int z = -400; z <= 400; z += 80) {
            // Drawn once per block, outside the box loop, so the five boxes of a block share one
            // scale.
            const int s = draws.Draw15() % 10;
            for (int end = 20; end <= 60; end += 10, ++k) {
                const CityBox& b = boxes[k];
                EXPECT_EQ(b.bx, x);
                EXPECT_EQ(b.bz, z);
                EXPECT_EQ(b.scale, s == 0 ? 0.5f : s) << "block " << x << "," << z;
                if (s == 0) saw_half_height = true;
                // Declarators in one declaration are initialised left to right, which fixes the
                // draw order. As arguments of a single call the draws would have no guaranteed
                // order.
                const int d1 = draws.Draw31(), d2 = draws.Draw31(), d3 = draws.Draw31(),
                          d4 = draws.Draw31();
                // A draw of 37 gives 37 % 10 - 20 = -17 + 4 = -13. The ranges keep z1 at most -11
                // and x1 at most -7, below z2 and x2, so no box is turned inside out.
                EXPECT_EQ(b.z1, d1 % 10 - 20);
                EXPECT_EQ(b.y2, d2 % 30 + 18);
                EXPECT_EQ(b.x2, d3 % 20 + 10);
                EXPECT_EQ(b.x1, d4 % 10 - 16);
                EXPECT_EQ(b.y1, 0);
                EXPECT_EQ(b.z2, end);
            }
        }
    }
    // Without this check the half-height case could go untested unnoticed, should the seed's draws
    // never give a 0.
    EXPECT_TRUE(saw_half_height) << "the city of seed 1024 has a block at half height";
}

TEST(CityTest, EveryFrameBuildsTheSameCityAndTheCameraStaysInItsRanges) {
    RandomSources a, b;
    a.Seed(1024);
    b.Seed(1024);
    const auto first = CityBoxes(a), second = CityBoxes(b);
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].y2, second[i].y2);
    for (std::uint32_t seed : {0u, 1u, 1766390400u}) {
        RandomSources r;
        r.Seed(seed);
        const CityCamera c = CameraFromDraws(r);
        // Both ends of each range are allowed: 60 values for ty, 100 for tz, 22 for rx and 40 for
        // ry.
        EXPECT_GE(c.ty, -220);
        EXPECT_LE(c.ty, -161);
        EXPECT_GE(c.tz, -1220);
        EXPECT_LE(c.tz, -1121);
        EXPECT_GE(c.rx, 12);
        EXPECT_LE(c.rx, 33);
        EXPECT_GE(c.ry, 60);
        EXPECT_LE(c.ry, 99);
    }
    const GLfloat* order[6] = {glfCyan, glfRed, glfGreen, glfYellow, glfBlue, glfRed};
    // This compares pointers, not colour values, so FrameMaterial has to hand back the named array
    // itself. Red appears twice, at frames 1 and 5.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FrameMaterial(i), order[i]) << "frame " << i;
}

TEST(CityTest, ABoxHasSixFacesWoundCounterClockwiseAroundTheirNormals) {
    // The arguments run x1, x2, y1, y2, z1, z2. All six differ, so a mixed-up pair shows in the
    // corners.
    const auto faces = BoxFaces(-10, 20, 0, 30, -15, 40);
    const Vec3 front[4] = {{-10, 0, 40}, {20, 0, 40}, {20, 30, 40}, {-10, 30, 40}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(faces[0].v[i], front[i]);
    EXPECT_EQ(faces[0].normal, (Vec3{0, 0, 1}));
    const Vec3 normals[6] = {{0, 0, 1}, {0, 0, -1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(faces[f].normal, normals[f]) << "face " << f;
        // Seen from outside (along the normal) the corners run counter-clockwise: the
        // cross product of the first two edges points along the normal.
        const Vec3& p0 = faces[f].v[0];
        const Vec3& p1 = faces[f].v[1];
        const Vec3& p2 = faces[f].v[2];
        const Vec3 e1{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z},
            e2{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
        // For the front face e1 = (30, 0, 0) and e2 = (0, 30, 0) give n = (0, 0, 900), whose dot
        // product with the normal is 900. Clockwise corners would make it negative.
        const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                     e1.x * e2.y - e1.y * e2.x};
        EXPECT_GT(n.x * normals[f].x + n.y * normals[f].y + n.z * normals[f].z, 0) << "face " << f;
        // Every corner lies on the face's plane of the box.
        for (const Vec3& v : faces[f].v) {
            // Each normal has one nonzero component, so one of these three checks applies per
            // face. They also cover the fourth corner, which the winding check does not look at.
            if (normals[f].x != 0) {
                EXPECT_EQ(v.x, normals[f].x > 0 ? 20 : -10);
            }
            if (normals[f].y != 0) {
                EXPECT_EQ(v.y, normals[f].y > 0 ? 30 : 0);
            }
            if (normals[f].z != 0) {
                EXPECT_EQ(v.z, normals[f].z > 0 ? 40 : -15);
            }
        }
    }
}

}  // namespace
