/*
 * Checks the geometry that drawing relies on: built shapes must have matching vertex arrays, valid
 * indices, outward normals and the size asked for, whether they come from a direct call or from a
 * JSON description. Further tests cover what happens to a mesh afterwards, when bad triangles are
 * dropped, parts are appended into a batch and colours are packed into bytes. Expected values are
 * worked out apart from the code under test, by summing areas, moving corners one by one or
 * scanning all vertices.
 */
#include "engine/render/mesh.h"

#include <limits>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

namespace engine {
namespace {

// One shape with the extent its bounds must have; a plane is flat, so its height is 0.
struct ShapeCase {
    const char* name;
    MeshPtr mesh;
    Vec3 size;
    bool convex;  // normals must point away from the centre
};

TEST(Meshes, EveryShapeIsConsistentWithOutwardNormalsAndItsSize) {
    const Color c(1, 0.5f, 0);
    const ShapeCase cases[] = {
        {"box", meshes::box({2, 1, 3}, c), {2, 1, 3}, true},
        {"plane", meshes::plane({4, 2}, c), {4, 0, 2}, false},
        {"cylinder", meshes::cylinder(0.5f, 2, 12, c), {1, 2, 1}, true},
        {"wedge", meshes::wedge({1, 1, 2}, c), {1, 1, 2}, true},
        {"sphere", meshes::sphere(1, 16, c), {2, 2, 2}, true},
        {"rounded_box", meshes::rounded_box({2, 1, 2}, 0.3f, c), {2, 1, 2}, true},
        {"extrude L",
         meshes::extrude({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 1, c),
         {2, 1, 2},
         false},
    };
    for (const ShapeCase& sc : cases) {
        SCOPED_TRACE(sc.name);
        const Mesh& m = *sc.mesh;
        // The asserts stop at the first broken mesh, because the loops below index these arrays
        // without checking.
        ASSERT_GT(m.triangle_count(), 0u);
        ASSERT_EQ(m.normals.size(), m.positions.size());
        ASSERT_EQ(m.colors.size(), m.positions.size());
        ASSERT_EQ(m.uvs.size(), m.positions.size());
        for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
        Vec3 s = m.bounds.size();
        EXPECT_NEAR(s.x, sc.size.x, 1e-4f);
        EXPECT_NEAR(s.y, sc.size.y, 1e-4f);
        EXPECT_NEAR(s.z, sc.size.z, 1e-4f);
        Vec3 centre = m.bounds.center();
        // The normal of a triangle's first vertex stands for the whole triangle here.
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                 cc = m.positions[m.indices[t + 2]];
            Vec3 n = m.normals[m.indices[t]];
            EXPECT_NEAR(glm::length(n), 1, 1e-4f);
            if (sc.convex) {
                // The vector from the centre to the triangle's middle must not run against the
                // normal. For the 2 wide box the right face gives 1 * 1 = 1; the small negative
                // bound leaves room for rounding. A concave outline can have walls that face the
                // centre, so such shapes are left out.
                EXPECT_GT(glm::dot(n, (a + b + cc) / 3.0f - centre), -1e-4f);
            }
        }
    }
}

// This L is wound the other way round from the one in the shape table, so between them the tests
// cover both directions of an outline.
TEST(Meshes, ConcaveExtrusionCapsCoverItsAreaOnce) {
    // An L of area 3: the top cap's triangles must add up to exactly that.
    MeshPtr m = meshes::extrude({{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}}, 1, Color());
    float top = 0;
    for (size_t t = 0; t < m->indices.size(); t += 3) {
        Vec3 a = m->positions[m->indices[t]], b = m->positions[m->indices[t + 1]],
             c = m->positions[m->indices[t + 2]];
        // Side walls have corners at both heights and the bottom cap lies low, so only top cap
        // triangles pass. Half the length of the cross product is a triangle's area: an overlap
        // would push the sum above 3, a hole would leave it below.
        if (a.y > 0.5f && b.y > 0.5f && c.y > 0.5f && m->normals[m->indices[t]].y > 0.9f)
            top += glm::length(glm::cross(b - a, c - a)) * 0.5f;
    }
    EXPECT_NEAR(top, 3, 1e-4f);
}

TEST(Meshes, DescriptionsBuildShapesOrSayWhatIsWrong) {
    std::string error;
    MeshPtr m = meshes::from_json(
        Json::parse(R"({"shape":"box","size":[1,2,3],"color":"#FF8800","offset":[0,1,0]})"), error);
    ASSERT_TRUE(m) << error;
    // The box is 2 high and centred, so it reaches down to -1 before the offset lifts it by 1.
    EXPECT_NEAR(m->bounds.min.y, 0, 1e-5f);
    EXPECT_EQ(m->colors[0], Rgba8(Color(1, 0x88 / 255.0f, 0)));

    struct Bad {
        const char* json;
        const char* says;
    };
    const Bad bad[] = {
        {R"({"size":[1,1,1]})", "shape"},
        {R"({"shape":"teapot"})", "teapot"},
        {R"({"shape":"box","size":"big"})", "size"},
        {R"({"shape":"box","colour":"#fff"})", "colour"},
        {R"({"shape":"extrude","points":[[0,0],[1,0]]})", "points"},
    };
    for (const Bad& b : bad) {
        // Cleared so that the message of the case before can't satisfy the search below.
        error.clear();
        EXPECT_FALSE(meshes::from_json(Json::parse(b.json), error)) << b.json;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

TEST(Meshes, MakeConsistentDropsTrianglesThatPointPastTheVertices) {
    Mesh m;
    m.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The second triangle names vertex 7 of 3, and the last index has no partners to form a
    // triangle; both must go.
    m.indices = {0, 1, 2, 0, 1, 7, 2};
    m.make_consistent();
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(m.normals.size(), 3u);
}

// Meshes appended one after another (a scenery batch) end up with every vertex moved, their
// indices shifted, and bounds holding every vertex: the first part's bounds replace what an
// empty mesh held, each later part grows them.
TEST(Meshes, AppendedPartsAreMovedAndTheBoundsHoldThemAll) {
    const MeshPtr box = meshes::box({2, 2, 2}, Color::white());
    Mesh batch;
    batch.bounds.encapsulate(Vec3(100, 100, 100));  // stale: the batch has no vertices yet
    batch.reserve(3 * box->positions.size(), 3 * box->indices.size());
    const Vec3 places[] = {{10, 0, 0}, {-4, 1, 0}, {0, 0, 7}};
    for (const Vec3& p : places) batch.append(*box, glm::translate(Mat4(1), p));
    ASSERT_EQ(batch.positions.size(), 3 * box->positions.size());
    // Capacity equal to size shows that the one reserve was exact and no append had to grow the
    // arrays.
    EXPECT_EQ(batch.positions.capacity(), batch.positions.size());
    EXPECT_EQ(batch.indices.capacity(), batch.indices.size());
    EXPECT_EQ(batch.positions[box->positions.size()], box->positions[0] + places[1]);
    EXPECT_EQ(batch.indices[box->indices.size()], box->indices[0] + box->positions.size());
    Bounds all;
    for (const Vec3& v : batch.positions) all.encapsulate(v);
    EXPECT_EQ(batch.bounds.min, all.min);
    EXPECT_EQ(batch.bounds.max, all.max);
    // The boxes reach 1 from their centres: x runs from -4 - 1 to 10 + 1, y from 0 - 1 to 1 + 1
    // and z from 0 - 1 to 7 + 1.
    EXPECT_EQ(all.min, Vec3(-5, -1, -1));
    EXPECT_EQ(all.max, Vec3(11, 2, 8));
}

TEST(Meshes, VertexColoursRoundToTheNearestByteAndClampOutOfRange) {
    struct Case {
        float in;
        uint8_t byte;
    };
    // NaN compares false with everything, so a careless clamp lets it through to the integer
    // conversion, where the result is undefined.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {0, 0},   {1, 255},         {0.5f, 128},      {-0.2f, 0},           {1.7f, 255},
        {nan, 0}, {1.49f / 255, 1}, {1.51f / 255, 2}, {254.49f / 255, 254}, {254.51f / 255, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const Rgba8 packed(Color(c.in, c.in, c.in, c.in));
        for (uint8_t channel : packed.v) EXPECT_EQ(channel, c.byte);
    }
    // Every byte comes back as itself through a colour, so a mesh copied or appended keeps
    // its colours exactly.
    for (int b = 0; b < 256; ++b) {
        const float f = static_cast<float>(b) / 255;
        EXPECT_EQ(Rgba8(Color(Rgba8(Color(f, f, f, f)))).v[0], b);
    }
}

TEST(Bounds, MovedBoundsHoldEveryMovedCornerAndNoMore) {
    Bounds b;
    b.encapsulate(Vec3(-1, 0, 2));
    b.encapsulate(Vec3(3, 0.5f, 4));
    // A shift, a turn that makes the box wider, and a mix with a negative scale, under which a
    // minimum corner can become a maximum.
    const Mat4 moves[] = {
        glm::translate(Mat4(1), Vec3(5, -2, 1)),
        glm::rotate(Mat4(1), glm::radians(45.0f), Vec3(0, 1, 0)),
        glm::scale(glm::rotate(glm::translate(Mat4(1), Vec3(1, 2, 3)), glm::radians(130.0f),
                               glm::normalize(Vec3(1, 2, -1))),
                   Vec3(2, -0.5f, 3)),
    };
    for (const Mat4& m : moves) {
        Bounds want;
        // The three bits of i pick the corner: i = 5 is binary 101, so max x, min y and max z.
        for (int i = 0; i < 8; ++i)
            want.encapsulate(Vec3(m * Vec4(i & 1 ? b.max.x : b.min.x, i & 2 ? b.max.y : b.min.y,
                                           i & 4 ? b.max.z : b.min.z, 1)));
        Bounds got = b.transformed(m);
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR(got.min[a], want.min[a], 1e-4f);
            EXPECT_NEAR(got.max[a], want.max[a], 1e-4f);
        }
    }
    // An empty box has no corners to move, so turning it must not make a real box out of it.
    EXPECT_TRUE(Bounds{}.transformed(moves[1]).empty());
}

}  // namespace
}  // namespace engine
