// What the global keyboard object offers the DOM manager, which knows it
// only by its class id: the player's key state is handed to it once
// scripting starts.
#pragma once

class IKeyStateSource;

class IKeyStateClient {
public:
    virtual ~IKeyStateClient() = default;
    // The source stays the player's; null answers every key as up.
    virtual void SetKeyStateSource(IKeyStateSource* source) = 0;
};
