// A command target and a resolver that record what property commands and
// references ask of them.
#pragma once

#include <map>
#include <vector>

#include "properties/attributes/Attribute.h"
#include "properties/commands/VAssetCommandTarget.h"
#include "properties/containers/Memento.h"

// Accepts whatever command it is given and keeps a record of it; the settings, the memento and the
// attached flag are public, so a test sets the answers beforehand.
class CTestCommandTarget : public IVAssetCommandTarget {
public:
    struct Command {
        int32_t command;
        // Copies of the attributes, so a record can be read after the caller's array is gone.
        std::vector<CAttribute> arguments;
        int32_t extra;
        // The pointer as passed, not owned.
        IVAssetResolver* resolver;
    };

    explicit CTestCommandTarget(CMementoPtr memento = CMementoPtr()) : m_Memento(std::move(memento)) {}

    bool ExecuteCommand(int32_t command, const CAttribute* arguments, int32_t count, int32_t extra,
                        IVAssetResolver* resolver) override
    {
        // The range constructor copies count elements starting at arguments; a count of 0 gives an
        // empty vector, and a negative one breaks its precondition.
        m_Commands.push_back({command, std::vector<CAttribute>(arguments, arguments + count), extra, resolver});
        return true;
    }
    IVAssetCommandTarget* FindByPath(const CString&) override { return nullptr; }
    IVAssetCommandTarget* FindById(const CGUID&) override { return nullptr; }
    CMementoPtr GetInstanceMemento() const override { return m_Memento; }
    bool IsRealAssetAttached() override { return m_Attached; }
    bool GetTimeContextSetting(const CString& name, CAttribute& value) override
    {
        // On a miss value is left as the caller set it, and only the false result tells.
        const auto found = m_Settings.find(name);
        if (found == m_Settings.end())
            return false;
        value = found->second;
        return true;
    }

    CMementoPtr m_Memento;
    bool m_Attached = true;
    std::map<CString, CAttribute> m_Settings;
    std::vector<Command> m_Commands;
};

// Resolves from two maps that the test fills, and gives null for an unknown key.
class CTestResolver : public IVAssetResolver {
public:
    IVAssetCommandTarget* FindByPath(const CString& path) override
    {
        // Counted before the search, so a failed lookup counts too; lookups by path and by id
        // share the one counter.
        ++m_Lookups;
        const auto found = m_ByPath.find(path);
        return found == m_ByPath.end() ? nullptr : found->second;
    }
    IVAssetCommandTarget* FindById(const CGUID& id) override
    {
        ++m_Lookups;
        const auto found = m_ById.find(id);
        return found == m_ById.end() ? nullptr : found->second;
    }

    // Neither map owns its targets, so they must outlive the resolver's use.
    std::map<CString, IVAssetCommandTarget*> m_ByPath;
    std::map<CGUID, IVAssetCommandTarget*> m_ById;
    int m_Lookups = 0;
};
