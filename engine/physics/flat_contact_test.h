#pragma once
// Internal to engine/physics: the library's contact test of one query object against the world,
// with the children of compound shapes tested one by one. The library's own test makes a
// compound algorithm per compound it meets, and that algorithm allocates its list of children on
// the heap each time; this finds the same contacts, in the same order, with the same numbers.
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>

namespace engine::detail {

void FlatContactTest(btCollisionWorld& world, btCollisionObject& query,
                     btCollisionWorld::ContactResultCallback& callback);

}  // namespace engine::detail
