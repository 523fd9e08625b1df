// game/leaderboard/i_user_data_provider.h — what a list of players hands to whoever shows one
// of its entries.
#pragma once

#include "game/service/user.h"

namespace game {

class IUserDataProvider {
public:
    virtual ~IUserDataProvider() = default;
    // The player at position `pos` of the provider's list; null outside the list.
    virtual const User* GetDatos(int pos) const = 0;
};

}  // namespace game
