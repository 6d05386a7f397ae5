/*
 * Checks a text's script object against the CText component behind it, both while bound and while
 * bound to nothing. The fixture builds a scene, a layer and a text and leaves the text's script
 * object in x. Numbers and flags run through a table, strings and colours are checked separately,
 * and the binding test switches the object between no asset, its text and a layer to see what
 * survives.
 */
#include "dom/components/TextScriptObject.h"

#include <gtest/gtest.h>

#include "components/node/Layer.h"
#include "components/text/Text.h"
#include "dom/components/ComponentPropertyRows.h"
#include "dom/components/ComponentScriptFixture.h"
#include "foundation/ThrownCode.h"

namespace {

class TextScriptObjectTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        CTestVAsset& scene = Make(u"Root", kTypeScene);
        m_Layer = &MakeComponent<CLayer>(u"Front", kTypeLayer);
        m_Text = &MakeComponent<CText>(u"Title", kTypeText);
        Attach(scene, *m_Layer);
        Attach(*m_Layer, *m_Text);
        // Declares x for the tests' scripts and proves that the text collection and the name lead
        // to one object.
        ASSERT_EQ(Run(u"var x = scene.layers[0].text[0]; x === scene.layers[0].Title"), u"true");
    }
    CText& Text() { return ComponentOf<CText>(*m_Text); }
    // The cast is unchecked and relies on the text asset having a CTextScriptObject; the binding
    // test uses it to rebind the object that x stands for.
    CTextScriptObject& Object() { return *static_cast<CTextScriptObject*>(m_Text->GetScriptObject(0)); }
    ScriptRunner Runner()
    {
        return [this](const std::u16string& script) { return Run(script); };
    }

    CTestVAsset* m_Layer = nullptr;
    CTestVAsset* m_Text = nullptr;
};

using Row = PropertyRow<CText>;

}  // namespace

TEST_F(TextScriptObjectTest, PropertiesAreTheTexts)
{
    // Readers return a double whatever the getter's type, so one table serves flags and numbers
    // alike: true is compared as 1 and false as 0.
    const Row rows[] = {
        {u"x.useBackColor = true; x.useBackColor", u"true", [](CText& c) -> double { return c.GetUseBackColor(); }, 1},
        {u"x.antialiased = false; x.antialiased", u"false", [](CText& c) -> double { return c.GetAntialiased(); }, 0},
        {u"x.size = 36; x.size", u"36", [](CText& c) -> double { return c.GetSize(); }, 36},
        {u"x.boxWidth = 0.5; x.boxWidth", u"0.5", [](CText& c) -> double { return c.GetBoxWidth(); }, 0.5},
        {u"x.boxHeight = 0.75; x.boxHeight", u"0.75", [](CText& c) -> double { return c.GetBoxHeight(); }, 0.75},
        {u"x.italic = true; x.italic", u"true", [](CText& c) -> double { return c.GetItalic(); }, 1},
        {u"x.bold = true; x.bold", u"true", [](CText& c) -> double { return c.GetBold(); }, 1},
        {u"x.underline = true; x.underline", u"true", [](CText& c) -> double { return c.GetUnderline(); }, 1},
        {u"x.wordWrap = false; x.wordWrap", u"false", [](CText& c) -> double { return c.GetWordWrap(); }, 0},
        {u"x.horzAlign = 2; x.horzAlign", u"2", [](CText& c) -> double { return c.GetHorzAlign(); }, 2},
        {u"x.vertAlign = 0; x.vertAlign", u"0", [](CText& c) -> double { return c.GetVertAlign(); }, 0},
        {u"x.horzScroll = 12; x.horzScroll", u"12", [](CText& c) -> double { return c.GetHorzScroll(); }, 12},
        {u"x.vertScroll = -3; x.vertScroll", u"-3", [](CText& c) -> double { return c.GetVertScroll(); }, -3},
        {u"x.leading = 1.5; x.leading", u"1.5", [](CText& c) -> double { return c.GetLeading(); }, 1.5},
        {u"x.tracking = 2; x.tracking", u"2", [](CText& c) -> double { return c.GetTracking(); }, 2},
        {u"x.textType = 1; x.textType", u"1", [](CText& c) -> double { return c.GetTextType(); }, 1},
        {u"x.renderStyle = 2; x.renderStyle", u"2", [](CText& c) -> double { return c.GetRenderStyle(); }, 2},
    };
    ExpectPropertyRows<CText>(Runner(), Text(), rows);
    // Strings do not fit the table's numeric readers, so both are written and read back in one
    // script and then compared with the component.
    EXPECT_EQ(Run(u"x.textString = 'Hello'; x.font = 'Serif'; x.textString + '/' + x.font"), u"Hello/Serif");
    EXPECT_EQ(Text().GetTextString().ToU16String(), u"Hello");
    EXPECT_EQ(Text().GetFont().ToU16String(), u"Serif");
}

TEST_F(TextScriptObjectTest, ColorsAreSharedWithTheText)
{
    ExpectSharedColor(Runner(), u"x", u"textColor", [this]() -> const CSharedColor& { return Text().GetTextColor(); });
    ExpectSharedColor(Runner(), u"x", u"backColor", [this]() -> const CSharedColor& { return Text().GetBackColor(); });
}

// A text holds no positioned children: only the component collections.
TEST_F(TextScriptObjectTest, HasOnlyTheComponentCollections)
{
    // typeof answers "undefined" for a missing property instead of raising an error, so one script
    // can ask for both the absent and the present collections.
    EXPECT_EQ(Run(u"[typeof x.models, typeof x.cameras, typeof x.text, typeof x.behaviors, typeof x.tracks].join()"),
              u"undefined,undefined,undefined,object,object");
}

// Unbound, reads answer the defaults and writes do nothing, where other
// classes fail; a colour assigned meanwhile is kept and shared once bound
// again. Binding to another kind is not refused.
TEST_F(TextScriptObjectTest, UnboundTextAnswersDefaults)
{
    // Gives the size a known value before unbinding, so the later read can tell whether the
    // script's 12 ever reached the component.
    Text().SetSize(30);
    Object().Bind(nullptr);
    // The defaults are 0, an empty string, false and 0; join shows the empty string as nothing
    // between two commas.
    EXPECT_EQ(Run(u"x.size = 12; [x.size, x.textString, x.bold, x.horzAlign].join()"), u"0,,false,0");
    // The strict comparison shows that the unbound object hands back the very colour it was given,
    // not a copy or a default.
    EXPECT_EQ(Run(u"var c = new Color(255, 0, 0); x.textColor = c; x.textColor === c"), u"true");
    Object().Bind(m_Text);
    // Still 30, so the write of 12 was dropped and not held back until the text was bound again.
    EXPECT_EQ(Run(u"x.size"), u"30");
    // A code of 0 stands for a call that threw nothing, unlike the light and the material, which
    // answer kErrorGeneric here.
    EXPECT_EQ(ThrownCode([&] { Object().Bind(m_Layer); }), 0u);
    // The layer was accepted, so the object has to be bound to its own text again before the
    // fixture is torn down.
    Object().Bind(m_Text);
}
