// The player as its presentation manager and presentations see it.
#pragma once

#include <cstdint>
#include <memory>

class CCancellation;
class CICECoordinator;
class CPlayerInfo;
class IEventPoster;
class IKeyStateSource;
class IPlayerCursor;
class IPlayerRequest;
class IPlayerScriptHost;
class IPlayerSize;
class IPlayerHost;
class ITimeSource;

class IPlayerServices {
public:
    // Manager notification: a presentation became active (value: its id, 0 for none).
    static constexpr int32_t kNotifyPresentationActivated = 1;
    // A modal pause: the host hears it with the presentation frozen.
    static constexpr int32_t kNotifyModal = 2;

    virtual ~IPlayerServices() = default;
    virtual void OnManagerNotify(int32_t type, int32_t value) = 0;
    virtual IEventPoster* GetEventPoster() = 0;
    // Null before the player has a host.
    virtual IPlayerHost* GetHost() = 0;
    virtual CICECoordinator* GetInterpreterCoordinator() = 0;
    // Where the presentations' clocks read the time.
    virtual ITimeSource& GetTimeSource() = 0;
    // What every presentation hands its scripts; null where not offered.
    virtual IPlayerScriptHost* GetScriptHost() { return nullptr; }
    virtual IPlayerCursor* GetCursorInterface() { return nullptr; }
    virtual IPlayerSize* GetSizeInterface() { return nullptr; }
    virtual IPlayerRequest* GetRequestInterface() { return nullptr; }
    virtual IKeyStateSource* GetKeyStateSource() { return nullptr; }
    // What ends with the player; each run of its presentations is a child.
    virtual std::shared_ptr<CCancellation> GetPlayerEnding() { return nullptr; }
    // Yields the information objects one by one from index 0; false after the last.
    virtual bool EnumerateInfoObjects(int32_t& /*index*/, CPlayerInfo** /*info*/) { return false; }
};
