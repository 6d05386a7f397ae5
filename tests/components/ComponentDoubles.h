// Components that count how many of them live and record what is asked of them.
#pragma once

#include <string>
#include <vector>

#include "components/Asset.h"
#include "components/Node.h"

// Counts live instances and logs the component operations it receives.
template <class Base>
class CRecordingComponent : public Base {
public:
    CRecordingComponent(const CString& name, int32_t typeCode) : Base(name, typeCode) { ++s_Live; }
    CRecordingComponent(const CRecordingComponent& other) : Base(other) { ++s_Live; }
    ~CRecordingComponent() override { --s_Live; }

    void Assign(const CAsset& other) override { m_Log.push_back("assign " + other.GetName().ToUtf8()); }
    CAsset* Clone(bool deep) override
    {
        m_Log.push_back(deep ? "clone deep" : "clone");
        return new CRecordingComponent(*this);
    }
    int32_t AddChild(CAsset* child) override
    {
        m_Log.push_back("add " + child->GetName().ToUtf8());
        return 11;
    }
    int32_t RemoveChild(CAsset* child) override
    {
        m_Log.push_back("remove " + child->GetName().ToUtf8());
        return 12;
    }

    std::vector<std::string> m_Log;
    static inline int s_Live = 0;
};

using CTestAsset = CRecordingComponent<CAsset>;
using CTestNode = CRecordingComponent<CNode>;
