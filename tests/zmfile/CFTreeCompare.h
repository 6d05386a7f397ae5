// Node-by-node comparison of canonical-form trees for tests: the first
// difference as text, empty when the trees match.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "zmfile/CFNode.h"

namespace cftest {

inline bool SameValue(const CCFValueHolder& a, const CCFValueHolder& b)
{
    if (a.IsEmpty() || b.IsEmpty())
        return a.IsEmpty() == b.IsEmpty();
    const CCFValue& x = a.Get();
    const CCFValue& y = b.Get();
    if (x.GetType() != y.GetType())
        return false;
    switch (x.GetType()) {
        case CCFValue::GUID: {
            CGUID gx, gy;
            x.GetGuid(gx);
            y.GetGuid(gy);
            return gx == gy;
        }
        case CCFValue::LIST: {
            CCFValueList lx, ly;
            x.GetList(lx);
            y.GetList(ly);
            if (lx.GetSize() != ly.GetSize())
                return false;
            for (int32_t i = 0; i < lx.GetSize(); ++i) {
                if (!SameValue(lx.At(i), ly.At(i)))
                    return false;
            }
            return true;
        }
        default: {
            // Every other kind has an exact text form.
            CCFWideString tx, ty;
            return x.GetString(tx) && y.GetString(ty) && tx.Equals(ty);
        }
    }
}

inline std::string Describe(const std::string& path, const char* what, int32_t expected, int32_t actual)
{
    return path + ": " + what + " expected " + std::to_string(expected) + ", got " + std::to_string(actual);
}

inline std::string TreeDifference(const CCFNode& expected, const CCFNode& actual)
{
    std::vector<std::pair<std::pair<const CCFNode*, const CCFNode*>, std::string>> pending{
        {{&expected, &actual}, "root"}};
    while (!pending.empty()) {
        auto [nodes, path] = pending.back();
        pending.pop_back();
        const CCFNode& e = *nodes.first;
        const CCFNode& a = *nodes.second;
        if (e.GetType() != a.GetType())
            return Describe(path, "type", e.GetType(), a.GetType());
        if (e.GetPropertyCount() != a.GetPropertyCount())
            return Describe(path, "property count", e.GetPropertyCount(), a.GetPropertyCount());
        for (int32_t i = 0; i < e.GetPropertyCount(); ++i) {
            int32_t ide = 0, ida = 0;
            const CCFValueHolder& ve = e.GetPropertyAt(i, ide);
            const CCFValueHolder& va = a.GetPropertyAt(i, ida);
            if (ide != ida)
                return Describe(path, "property id", ide, ida);
            if (!SameValue(ve, va))
                return path + ": value of property " + std::to_string(ide) + " differs";
        }
        if (e.GetParamRecordCount() != a.GetParamRecordCount())
            return Describe(path, "record count", e.GetParamRecordCount(), a.GetParamRecordCount());
        for (int32_t i = 0; i < e.GetParamRecordCount(); ++i) {
            const CCFParamRecord& re = *e.GetParamRecord(i);
            const CCFParamRecord& ra = *a.GetParamRecord(i);
            if (!re.m_Name.Equals(ra.m_Name) || !SameValue(re.m_Value, ra.m_Value))
                return path + ": record " + std::to_string(i) + " differs";
        }
        if (e.GetChildCount() != a.GetChildCount())
            return Describe(path, "child count", e.GetChildCount(), a.GetChildCount());
        for (int32_t i = e.GetChildCount() - 1; i >= 0; --i)
            pending.push_back({{e.GetChild(i), a.GetChild(i)}, path + "/" + std::to_string(i)});
    }
    return {};
}

}  // namespace cftest
