// A global object that reads the player's view size or mouse state; the DOM
// manager hands it the player's sources right after making it.
#pragma once

class IPlayerCursor;
class IPlayerSize;

class IPlayerSourceUser {
public:
    virtual ~IPlayerSourceUser() = default;
    virtual void TakePlayerSources(IPlayerCursor* mouse, IPlayerSize* size) = 0;
};
