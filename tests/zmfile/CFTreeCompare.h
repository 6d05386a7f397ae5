// Node-by-node comparison of canonical-form trees for tests: the first
// difference as text, empty when the trees match.
//
// With a renaming, GUIDs compare equal when they map one to one (the null and
// the all-ones GUID only to themselves), as after a file that stores ids as
// numbers local to it.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zmfile/cf/CFNode.h"

namespace cftest {

// Compares two canonical-form trees pair by pair and reports the first mismatch as a path plus a
// reason. TreeDifference walks both trees with its own stack, checking type, properties, parameter
// records and child count of a pair before it queues the children. It hands values to SameValue,
// which recurses through lists and passes GUIDs to Matches when a renaming is given. That renaming
// gathers pairs over the whole walk, so one object should serve one comparison.
class CGuidRenaming {
public:
    bool Matches(const CGUID& expected, const CGUID& actual)
    {
        const CGUID ones(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
        if (expected.IsNull() || actual.IsNull() || expected == ones || actual == ones)
            return expected == actual;
        // try_emplace leaves an existing entry alone, so the first pairing of a GUID stands and
        // later ones are checked against it. After A pairs with X, the pair B and X adds B to the
        // forward map but finds A in the backward map, and fails. Forward alone would let two
        // GUIDs merge into one.
        auto [forward, addedForward] = m_Forward.try_emplace(expected, actual);
        auto [backward, addedBackward] = m_Backward.try_emplace(actual, expected);
        return forward->second == actual && backward->second == expected;
    }

private:
    std::map<CGUID, CGUID> m_Forward;
    std::map<CGUID, CGUID> m_Backward;
};

inline bool SameValue(const CCFValueHolder& a, const CCFValueHolder& b, CGuidRenaming* renaming = nullptr)
{
    // Get is reached only when both holders are filled; two empty ones are equal.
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
            return renaming != nullptr ? renaming->Matches(gx, gy) : gx == gy;
        }
        case CCFValue::LIST: {
            CCFValueList lx, ly;
            x.GetList(lx);
            y.GetList(ly);
            // Sizes must agree first, since the loop indexes both lists by the size of one.
            if (lx.GetSize() != ly.GetSize())
                return false;
            for (int32_t i = 0; i < lx.GetSize(); ++i) {
                if (!SameValue(lx.At(i), ly.At(i), renaming))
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

inline std::string TreeDifference(const CCFNode& expected, const CCFNode& actual, CGuidRenaming* renaming = nullptr)
{
    // Every pair met, with the pair it came from, so that the path of a
    // difference is built only when there is one (deep trees stay linear).
    struct CPair {
        const CCFNode* e;
        const CCFNode* a;
        size_t from;
        int32_t index;
    };
    // The root carries index -1, which ends the climb in path; its from of 0 is never followed.
    std::vector<CPair> met{{&expected, &actual, 0, -1}};
    std::vector<size_t> pending{0};
    while (!pending.empty()) {
        const size_t at = pending.back();
        pending.pop_back();
        // These refer to the nodes, not to entries of met, so they stay valid when push_back below
        // moves the vector's storage.
        const CCFNode& e = *met[at].e;
        const CCFNode& a = *met[at].a;
        auto path = [&] {
            std::string text;
            // Climbs from the pair to the root, putting each index in front: child 2 of child 0
            // gives "root/0/2".
            for (size_t i = at; met[i].index >= 0; i = met[i].from)
                text = "/" + std::to_string(met[i].index) + text;
            return "root" + text;
        };
        if (e.GetType() != a.GetType())
            return Describe(path(), "type", e.GetType(), a.GetType());
        if (e.GetPropertyCount() != a.GetPropertyCount())
            return Describe(path(), "property count", e.GetPropertyCount(), a.GetPropertyCount());
        for (int32_t i = 0; i < e.GetPropertyCount(); ++i) {
            int32_t ide = 0, ida = 0;
            const CCFValueHolder& ve = e.GetPropertyAt(i, ide);
            const CCFValueHolder& va = a.GetPropertyAt(i, ida);
            if (ide != ida)
                return Describe(path(), "property id", ide, ida);
            if (!SameValue(ve, va, renaming))
                return path() + ": value of property " + std::to_string(ide) + " differs";
        }
        if (e.GetParamRecordCount() != a.GetParamRecordCount())
            return Describe(path(), "record count", e.GetParamRecordCount(), a.GetParamRecordCount());
        for (int32_t i = 0; i < e.GetParamRecordCount(); ++i) {
            const CCFParamRecord& re = *e.GetParamRecord(i);
            const CCFParamRecord& ra = *a.GetParamRecord(i);
            if (!re.m_Name.Equals(ra.m_Name) || !SameValue(re.m_Value, ra.m_Value, renaming))
                return path() + ": record " + std::to_string(i) + " differs";
        }
        if (e.GetChildCount() != a.GetChildCount())
            return Describe(path(), "child count", e.GetChildCount(), a.GetChildCount());
        // Pushed last to first, so that child 0 is popped next and the difference reported is the
        // first in document order.
        for (int32_t i = e.GetChildCount() - 1; i >= 0; --i) {
            met.push_back({e.GetChild(i), a.GetChild(i), at, i});
            pending.push_back(met.size() - 1);
        }
    }
    return {};
}

}  // namespace cftest
