// The convex hull of a set of points.
#include <gtest/gtest.h>

#include "engine/physics/convex_hull.h"

using engine::ComputeConvexHull;

TEST(PhysicsConvexHull, KeepsTheOuterCornersAndJoinsCoplanarFaces) {
    std::vector<glm::vec3> points;
    // The three low bits of i pick the signs, so i = 5 gives (1, -2, 3) and the loop covers all 8
    // corners of a 2 by 4 by 6 box.
    for (int i = 0; i < 8; ++i) points.emplace_back(i & 1 ? 1 : -1, i & 2 ? 2 : -2, i & 4 ? 3 : -3);
    points.emplace_back(0.2f, -0.5f, 1.0f);  // inside
    points.emplace_back(1.0f, 0.0f, 0.0f);   // on a face
    points.emplace_back(NAN, 0.0f, 0.0f);    // left out
    const engine::ConvexHull hull = ComputeConvexHull(points);
    ASSERT_EQ(hull.corners.size(), 8u);
    // Absolute values make the check independent of corner order.
    for (const glm::vec3& c : hull.corners) EXPECT_EQ(glm::abs(c), glm::vec3(1, 2, 3));
    ASSERT_EQ(hull.faces.size(), 6u);
    for (const auto& face : hull.faces) {
        // Four corners per face means the triangles lying in one plane were merged; unmerged, the
        // box would have 12 faces.
        ASSERT_EQ(face.size(), 4u);
        for (uint32_t i : face) EXPECT_LT(i, hull.corners.size());
    }
}

TEST(PhysicsConvexHull, PointsWithoutVolumeHaveNoFaces) {
    const std::vector<std::vector<glm::vec3>> cases = {
        {},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0.5f, 0.5f, 0}},  // flat
    };
    // The point count in the message tells the cases apart: 0, 3 or 5.
    for (const auto& points : cases) EXPECT_TRUE(ComputeConvexHull(points).faces.empty()) << points.size();
}
