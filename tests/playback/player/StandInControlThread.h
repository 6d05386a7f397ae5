// A player whose controller exists but never starts: the test thread stands
// in for the control thread and hands the player its messages as the
// controller would, so batches can be set up message by message.
#pragma once

#include <memory>

#include "playback/player/Player.h"
#include "playback/player/PlayerDoubles.h"
#include "playback/presentation/Presentation.h"

// A recording host whose mouse stands where the test puts it; it notes the cursors it is given.
class CPointingHost : public CRecordingHost {
public:
    explicit CPointingHost(CCallLog& log) : CRecordingHost(log), m_Log(log) {}
    void SetCursor(int32_t cursor) override { m_Log.Add("SetCursor", {cursor}); }
    void GetMousePosition(int32_t& x, int32_t& y) override
    {
        x = mouse.x;
        y = mouse.y;
    }
    CPointerPosition mouse{-1, -1};

private:
    CCallLog& m_Log;
};

struct CStandInControlThread {
    CCallLog log;
    CPointingHost host{log};
    CPlayer player{RecordingServices(log, host)};

    explicit CStandInControlThread(const CPixelRect& view = {0, 0, 800, 600})
    {
        player.CreateController();
        player.GetPresentationManager().Initialize(1, &player);
        CCommandWait made;
        player.OnControllerMessage(kCommandCreateRenderContext, reinterpret_cast<intptr_t>(&made));
        CAttachRequest attach;
        attach.window = 3;
        attach.rect = view;
        player.OnControllerMessage(kCommandAttachWindow, reinterpret_cast<intptr_t>(&attach));
    }
    ~CStandInControlThread()
    {
        player.ClearDeferredMessages();
        player.GetPresentationManager().Shutdown();
        player.DestroyController();
    }
    CStandInControlThread(const CStandInControlThread&) = delete;
    CStandInControlThread& operator=(const CStandInControlThread&) = delete;

    // Registered with the player's manager, which owns it.
    CPresentation* Add()
    {
        auto* presentation = new CPresentation();
        EXPECT_EQ(player.GetPresentationManager().RegisterPresentation(presentation), 0);
        return presentation;
    }
    void Activate(const CPresentation* presentation)
    {
        player.OnControllerMessage(kCommandSetActivePresentation, presentation->GetId());
    }
    void Message(int32_t id, intptr_t parameter = 0) { player.OnControllerMessage(id, parameter); }
    template <class T>
    void Message(int32_t id, T* parameter)
    {
        player.OnControllerMessage(id, reinterpret_cast<intptr_t>(parameter));
    }
};
