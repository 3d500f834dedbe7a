#pragma once
// What a grenade blast needs of a destructible structure, which belongs to the destruction
// subsystem: whether the piece can still break, and its demolition. The structure's handler
// (DamageHandler) implements it next to being a component; the blast finds it on the touched
// object with GetComponent<GrenadeDemolishable>().
namespace game {

class GrenadeDemolishable {
  public:
    virtual ~GrenadeDemolishable() = default;
    // The piece's fracture component is still there (it has not been demolished yet).
    virtual bool FracturePresent() const = 0;
    // Releases the piece and breaks it through its fracture component, skipping the sound, dust
    // and coin of the handler's own demolitions.
    virtual void Demolish_() = 0;
};

}  // namespace game
