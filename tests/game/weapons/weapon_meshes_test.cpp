#include <gtest/gtest.h>

#include "engine/media/mesh.h"

namespace {

// The shapes point along +Z: the one foremost vertex is the tip, on the axis and of iron; the
// hindmost vertices are fletching (arrow) or wood (spear), and the shape is thin across.
TEST(WeaponMeshes, ArrowAndSpearPointForwardWithTheirTipOnTheAxis) {
    struct Case {
        const char* id;
        float length;
        float maxWidth;
    };
    for (const Case& c : {Case{"arrow", 0.77f, 0.09f}, Case{"spear", 3.4f, 0.2f}}) {
        SCOPED_TRACE(c.id);
        const auto mesh = engine::MakePrimitiveMesh(c.id);
        ASSERT_NE(mesh, nullptr);
        EXPECT_TRUE(mesh->Validate().empty()) << mesh->Validate();
        const engine::Bounds& b = mesh->bounds();
        EXPECT_NEAR(b.size().z, c.length, 0.03f);
        EXPECT_LT(b.size().x, c.maxWidth);
        EXPECT_LT(b.size().y, c.maxWidth);
        size_t tip = 0;
        for (size_t i = 1; i < mesh->vertexCount(); ++i)
            if (mesh->vertices()[i].z > mesh->vertices()[tip].z) tip = i;
        const glm::vec3 p = mesh->vertices()[tip];
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);
        EXPECT_NEAR(p.y, 0.0f, 1e-4f);
        EXPECT_GT(p.z, b.max.z - 1e-4f);
        const glm::vec4 iron = mesh->colors()[tip];
        EXPECT_LT(std::abs(iron.r - iron.b), 0.1f);  // grey, not wood or feather
    }
    // The arrow's tail carries red vanes wider than its shaft.
    const auto arrow = engine::MakePrimitiveMesh("arrow");
    bool redVane = false;
    for (size_t i = 0; i < arrow->vertexCount(); ++i) {
        const glm::vec3 p = arrow->vertices()[i];
        const glm::vec4 c = arrow->colors()[i];
        if (p.z < -0.2f && std::abs(p.y) > 0.03f && c.r > 0.8f && c.g < 0.3f) redVane = true;
    }
    EXPECT_TRUE(redVane);
}

}  // namespace
