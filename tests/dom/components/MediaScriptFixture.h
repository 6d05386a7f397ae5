// The component-script fixture with a scene and a layer, for the media
// classes; the media kinds' registrations are given back (to none) after.
#pragma once

#include <string>

#include "dom/components/ComponentScriptFixture.h"

class MediaScriptTest : public ComponentScriptTest {
protected:
    ~MediaScriptTest() override
    {
        for (int32_t kind : {kTypeMusic, kTypeSound, kTypeVideo})
            InstallScriptClassRegistration(kind, CScriptClassRegistration{});
    }
    void SetUp() override
    {
        ComponentScriptTest::SetUp();
        m_Scene = &Make(u"Root", kTypeScene);
        m_Layer = &Make(u"Front", kTypeLayer);
        Attach(*m_Scene, *m_Layer);
    }

    // One table row: a line of script, its result, and the component's own
    // reading afterwards.
    template <class C>
    struct Row {
        const char16_t* script;
        const char16_t* expected;
        double (*read)(C&);
        double componentValue;
    };
    template <class C>
    void RunRows(C& component, std::initializer_list<Row<C>> rows)
    {
        for (const Row<C>& row : rows) {
            SCOPED_TRACE(std::string(row.script, row.script + std::char_traits<char16_t>::length(row.script)));
            EXPECT_EQ(Run(row.script), row.expected);
            EXPECT_DOUBLE_EQ(row.read(component), row.componentValue);
        }
    }

    CTestVAsset* m_Scene = nullptr;
    CTestVAsset* m_Layer = nullptr;
};
