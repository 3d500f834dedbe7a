#pragma once
// What an enemy is (its kind) and how it behaves on the way (runs, hides).
#include <cstdint>

namespace game {

class EnemyType {
  public:
    enum Type : int32_t { EnemyUnarmored = 0, EnemyArcher = 1, EnemySpear = 2, EnemyGaintUnarmored = 3 };

    Type enemyType = EnemyUnarmored;
    bool Run = false;
    bool Hide = false;

    bool IsEnemyUnarmored() const { return enemyType == EnemyUnarmored; }
    bool IsEnemyArcher() const { return enemyType == EnemyArcher; }
    bool IsEnemySpear() const { return enemyType == EnemySpear; }
    bool IsEnemyGaintUnarmored() const { return enemyType == EnemyGaintUnarmored; }

    // The kind's enumeration name ("EnemyArcher"), or "unknown" for a value outside the four.
    static const char* Name(Type type);
};

}  // namespace game
