// What the DOM manager offers the player and the presentation besides the
// components' objects: the player's information object, host commands and
// scriptlets run in an asset's scope.
#include <gtest/gtest.h>

#include <vector>

#include "playback/player/PlayerInfo.h"
#include "properties/events/BuiltInEvents.h"
#include "properties/events/Event.h"
#include "properties/events/EventController.h"
#include "properties/events/EventParameters.h"
#include "properties/events/EventTargets.h"
#include "properties/events/IEventListener.h"
#include "script/asset/AssetScriptFixture.h"

namespace {

class CHeard : public IEventListener {
public:
    bool OnEvent(const CEvent& event) override
    {
        heard.push_back(event);
        return false;
    }
    std::vector<CEvent> heard;
};

using DOMManagerServicesTest = AssetScriptTest;

}  // namespace

// Scripts read the player's information object as "player"; without a frame
// record its figures are not there yet.
TEST_F(DOMManagerServicesTest, ThePlayersInformationObjectIsPlayer)
{
    CPlayerInfo info;
    m_Dom.AddInfoObject(&info);
    EXPECT_EQ(Run(u"[typeof player, player.version, player.platform, player.container, typeof player.frameRate,"
                  u" player.totalFrames].join()"),
              u"object,3.5,Win32,,object,");
    EXPECT_EQ(Run(u"player.version = '9'; player.version"), u"3.5");
}

// A host command goes to the scripts as the presentation's "onCommand".
TEST_F(DOMManagerServicesTest, AHostCommandIsAnOnCommandForThePresentation)
{
    CHeard listener;
    m_Presentation.GetEventRegistry()->AddListener(g_GlobalEventTarget, kEventOnCommand, &listener);
    m_Dom.HandleScriptCommand(CString(u"go"), CString(u"now"));
    m_Presentation.GetEventRegistry()->RemoveListener(g_GlobalEventTarget, kEventOnCommand, &listener);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(GetEventInternalCommand(listener.heard[0]), CString(u"go"));
    EXPECT_EQ(GetEventInternalCommandParam(listener.heard[0]), CString(u"now"));
}

// A scriptlet of an asset runs with the asset's object as its scope.
TEST_F(DOMManagerServicesTest, AScriptletRunsInItsAssetsScope)
{
    // The presentation's scene is what a scriptlet keeps the frame away from.
    m_Presentation.Initialize(1, nullptr, nullptr, nullptr, nullptr, nullptr);
    CTestVAsset& scene = Make(u"Root", kTypeScene);
    CTestVAsset& layer = Make(u"Front", kTypeLayer);
    Attach(scene, layer);
    int32_t length = 0;
    EXPECT_TRUE(m_Dom.EvaluateScriptlet(CString(u"name"), &length, &layer));
    EXPECT_EQ(m_Dom.GetScriptletResult(), CString(u"Front"));
    EXPECT_EQ(length, 5);
    // Without an asset, the global scope.
    EXPECT_TRUE(m_Dom.EvaluateScriptlet(CString(u"typeof name"), &length, nullptr));
    EXPECT_EQ(m_Dom.GetScriptletResult(), CString(u"undefined"));
}
