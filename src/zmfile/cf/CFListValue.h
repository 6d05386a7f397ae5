// The LIST kind: an ordered list of values of any kinds. It gives and takes
// only lists; its setter appends rather than replaces.
#pragma once

#include "zmfile/cf/CFValueHolder.h"

class CCFListValue : public CCFValue {
public:
    CCFListValue() = default;
    explicit CCFListValue(const CCFValueList& list) : m_List(list) {}
    int32_t GetType() const override { return LIST; }
    std::unique_ptr<CCFValue> Clone() const override;
    CCFValueList* GetListRef() override { return &m_List; }

    // Appends copies of the elements to the caller's list.
    bool GetList(CCFValueList& out) const override;
    // Appends copies of the given elements (a list given its own content
    // changes nothing).
    bool SetList(const CCFValueList& list) override;
    void AppendList(const CCFValueList& list) { SetList(list); }

private:
    CCFValueList m_List;
};
