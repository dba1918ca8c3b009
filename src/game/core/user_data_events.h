#pragma once
// The game's two events: a change of saved player data (queued, delivered at the next
// framework update) and the exit step (delivered at once when the app pauses or quits).
#include <any>

#include "platform/framework.h"

namespace game {

// The kind of a player data change. No value is 0 (0 is the cleared state).
enum class UserDataType {
    MONEY = 1,
    ADD_EFFECT = 2,  // declared for listeners; never fired
    GAME_LEVEL = 3,
    CAR_SKIN_ID = 4,
    AD2MONEY_LV = 5,
    OWN_CARS = 6,
    UNLOCK_PROGRESS = 7,
};

// Old and new value of a change: ints (the stored value before, the clamped value after)
// for every type but OWN_CARS, whose values are empty. Pooled by the event component: a
// handler reads it during delivery and keeps no pointer to it.
class UserDataChangedEventArgs : public fw::GameEventArgs {
  public:
    static constexpr int EventId = fw::event_id_of("UserDataChangedEventArgs");
    int Id() const override { return EventId; }

    UserDataType Type() const { return mType; }
    const std::any& OldValue() const { return mOldValue; }
    const std::any& Value() const { return mValue; }

    UserDataChangedEventArgs& Fill(UserDataType type, std::any oldValue, std::any value) {
        mType = type;
        mOldValue = std::move(oldValue);
        mValue = std::move(value);
        return *this;
    }
    void Clear() override {
        mType = static_cast<UserDataType>(0);
        mOldValue.reset();
        mValue.reset();
    }

  private:
    UserDataType mType = static_cast<UserDataType>(0);
    std::any mOldValue;
    std::any mValue;
};

// The application pauses or quits; carries no data.
class ExitGameEventArgs : public fw::GameEventArgs {
  public:
    static constexpr int EventId = fw::event_id_of("ExitGameEventArgs");
    int Id() const override { return EventId; }
    void Clear() override {}
};

}  // namespace game
