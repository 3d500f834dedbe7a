// A collider scaled in play is rebuilt at its new size, whatever holds it, and also when its
// shape is built again in the room of the old one.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace physics_test {
namespace {

enum class Kind { Box, Sphere, Capsule };
enum class Holder { None, BodyBare, BodyChild };

struct RescaleCase {
    const char* name;
    Kind kind;
    Holder holder;
};

// Where a ray along +x from x = -10 meets the collider's surface.
float FrontAt(Engine& e) {
    const auto hit = e.physics().Raycast({-10, 0, 0}, {1, 0, 0}, 20.0f);
    return hit ? hit->point.x : 1e9f;
}

class ColliderRescale : public testing::TestWithParam<RescaleCase> {};

TEST_P(ColliderRescale, FollowsTheScaleUpAndDown) {
    const RescaleCase& c = GetParam();
    Engine e;
    // The scaled object holds the collider; with BodyChild a body above holds it, off its origin.
    Object* holderObject = nullptr;
    Object* scaled = nullptr;
    if (c.holder == Holder::BodyChild) {
        holderObject = &e.CreateObject("body");
        holderObject->transform().SetPosition({0, -1, 0});
        Body(*holderObject, true);
        scaled = &e.CreateObject("part", holderObject);
        scaled->transform().localPosition = {0, 1, 0};
    } else {
        scaled = &e.CreateObject("part");
        if (c.holder == Holder::BodyBare) Body(*scaled, true);
    }
    switch (c.kind) {
        case Kind::Box:
            scaled->AddComponent<BoxCollider>();
            break;
        case Kind::Sphere:
            scaled->AddComponent<SphereCollider>();
            break;
        case Kind::Capsule:
            scaled->AddComponent<CapsuleCollider>();
            break;
    }
    Steps(e, 1);
    EXPECT_NEAR(FrontAt(e), -0.5f, 0.05f);
    for (float s : {3.0f, 1.0f, 2.0f}) {
        scaled->transform().localScale = glm::vec3(s);
        Steps(e, 1);
        EXPECT_NEAR(FrontAt(e), -0.5f * s, 0.05f) << "scale " << s;
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, ColliderRescale,
                         testing::Values(RescaleCase{"box_alone", Kind::Box, Holder::None},
                                         RescaleCase{"box_bare_body", Kind::Box, Holder::BodyBare},
                                         RescaleCase{"box_in_compound", Kind::Box, Holder::BodyChild},
                                         RescaleCase{"sphere_alone", Kind::Sphere, Holder::None},
                                         RescaleCase{"sphere_bare_body", Kind::Sphere, Holder::BodyBare},
                                         RescaleCase{"capsule_alone", Kind::Capsule, Holder::None},
                                         RescaleCase{"capsule_in_compound", Kind::Capsule,
                                                     Holder::BodyChild}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace physics_test
