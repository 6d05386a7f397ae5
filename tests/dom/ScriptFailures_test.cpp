// Every native, accessor and constructor of the script classes fails the one
// way: an exception carrying its error's text. A script may catch it and go
// on; uncaught, it stops the script and reaches the host once, with the
// script's name and line. A script's own "throw" function has no say.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/node/Group.h"
#include "dom/components/ComponentScriptFixture.h"
#include "dom/xml/XmlClasses.h"
#include "script/ScriptTestSupport.h"

namespace {

struct FailingCall {
    const char16_t* call;
    const char16_t* error;
};

class ScriptFailuresTest : public ComponentScriptTest {
protected:
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        ReportedTexts().clear();
        CScriptEngine& engine = *m_Dom.GetEngine();
        engine.GetGlobalObject()->SetErrorSink(&m_Sink);
        ASSERT_TRUE(engine.DefineGlobalFunction(CString(u"report"), &ReportNative, 1));
        CTestVAsset& scene = Make(u"Root", kTypeScene);
        CTestVAsset& layer = Make(u"Front", kTypeLayer);
        Attach(scene, layer);
        Attach(layer, MakeComponent<CGroup>(u"Crowd", kTypeGroup));
    }
    // Runs as a behaviour's script runs: errors that escape reach the sink.
    bool Execute(const std::u16string& script)
    {
        return m_Dom.GetEngine()->ExecuteScript(CString(u"Failing"), CString(script), nullptr, 77);
    }

    struct XmlClasses {
        XmlClasses() { InstallXmlScriptClasses(); }
    } m_Xml;
    RecordingErrorSink m_Sink;
};

// Value classes, component classes, the global functions and objects, and
// the XML classes: methods, accessors and constructors.
const FailingCall kFailingCalls[] = {
    {u"new Color().copy(1)", u"Incorrect Number of Arguments"},
    {u"new Color().toString(1)", u"Incorrect Number of Arguments"},
    {u"new Color().add(5)", u"Invalid Type Assignment"},
    {u"new Color().add(new Vector())", u"Invalid Argument"},
    {u"new Vector().dot()", u"Incorrect Number of Arguments"},
    {u"new Rotation().lookAt(1)", u"Invalid Type Assignment"},
    {u"new Matrix().multiply({})", u"Invalid Argument"},
    {u"scene.layers[0].attach(5)", u"Invalid Type Assignment"},
    {u"scene.layers[0].attach()", u"Incorrect Number of Arguments"},
    {u"scene.layers[0].Crowd.windowToLocal(1, 2, new Color())", u"Invalid Argument"},
    {u"new Group('library://Missing')", u"Invalid Argument"},
    {u"new Behavior('plain')",
     u"An empty Behavior Asset is not valid. Please create an Behavior from a base library Asset."},
    {u"new ZVEvent('e').object", u"General Script Error"},
    {u"new ZVEvent('e').extra = {}", u"General Script Error"},
    {u"Memory.sizeOf({})", u"Invalid Argument"},
    {u"output()", u"Incorrect Number of Arguments"},
    {u"navigate('file:///etc/passwd')", u"The specified protocol is not supported."},
    {u"navigate(1, 2, 3, 4, 5, 6, 7, 8)", u"Incorrect Number of Arguments"},
    {u"reportError()", u"Incorrect Number of Arguments"},
    {u"new XMLNode().getNode({})", u"Invalid Argument"},
    {u"new XMLNode().addNode(5)", u"Invalid Type Assignment"},
};

}  // namespace

TEST_F(ScriptFailuresTest, EveryFailureIsAnExceptionWithItsText)
{
    for (const FailingCall& row : kFailingCalls) {
        const std::u16string call(row.call);
        SCOPED_TRACE(CString(row.call).ToUtf8());
        // Caught: the script goes on, and nothing reaches the host.
        ReportedTexts().clear();
        m_Sink.errors.clear();
        EXPECT_TRUE(Execute(u"try { " + call +
                            u"; report('no error'); } catch (e) { report(e.message); }\n"
                            u"report('went on');"));
        EXPECT_EQ(ReportedTexts(), (std::vector<std::u16string>{row.error, u"went on"}));
        EXPECT_TRUE(m_Sink.errors.empty());

        // Uncaught: the script stops there with exactly one report, and a
        // "throw" function anywhere on the way changes nothing.
        for (const char16_t* prelude : {u"", u"Object.prototype['throw'] = function () { return true; };"}) {
            ReportedTexts().clear();
            m_Sink.errors.clear();
            EXPECT_FALSE(Execute(prelude + std::u16string(u"\nreport('before');\n") + call + u";\nreport('after');"));
            EXPECT_EQ(ReportedTexts(), std::vector<std::u16string>{u"before"});
            ASSERT_EQ(m_Sink.errors.size(), 1u);
            EXPECT_EQ(m_Sink.errors[0].message, row.error);
            EXPECT_EQ(m_Sink.errors[0].file, u"Failing");
            EXPECT_EQ(m_Sink.errors[0].line, 3);
            Execute(u"delete Object.prototype['throw'];");
        }
    }
}
