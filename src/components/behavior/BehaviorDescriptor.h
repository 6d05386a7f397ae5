// The records of what a behaviour publishes: its functions (actions a
// presentation can send it) with their argument parameters, and its events.
// Both have four texts; a function's key is its formal name, an event's its
// name.
#pragma once

#include "foundation/text/CString.h"
#include "properties/containers/DynamicParamHolder.h"

// Takes parameters one at a time; a parameter whose name is present replaces
// that entry's value.
class IParamSink {
public:
    virtual ~IParamSink() = default;
    virtual void AddParam(const CBVSParam& parameter) = 0;
};

// A behaviour function: formal name (the key), help, the script function's
// name and a category, with the function's argument parameters.
class CBehaviorDescriptor : public CDynamicParamHolder, public IParamSink {
public:
    CBehaviorDescriptor() = default;
    CBehaviorDescriptor(const CBehaviorDescriptor& other) = default;
    CBehaviorDescriptor& operator=(const CBehaviorDescriptor& other) = default;
    CBehaviorDescriptor(const CString& formalName, const CString& help, const CString& function,
                        const CString& category);

    void AddParam(const CBVSParam& parameter) override { Add(parameter); }

    CString GetFormalName() const { return m_FormalName; }
    void SetFormalName(const CString& text) { m_FormalName = text; }
    CString GetHelp() const { return m_Help; }
    void SetHelp(const CString& text) { m_Help = text; }
    CString GetFunction() const { return m_Function; }
    void SetFunction(const CString& text) { m_Function = text; }
    CString GetCategory() const { return m_Category; }
    void SetCategory(const CString& text) { m_Category = text; }
    const CString& GetKey() const { return m_FormalName; }

    // The four texts (case-sensitive) and the argument parameters, in any order.
    bool operator==(const CBehaviorDescriptor& other) const;
    bool operator!=(const CBehaviorDescriptor& other) const { return !(*this == other); }

private:
    CString m_FormalName;
    CString m_Help;
    CString m_Function;
    CString m_Category;
};

// A behaviour event: name (the key), formal name, help and category. Its
// parameter list stays empty.
class CBehaviorEventDescriptor : public CDynamicParamHolder, public IParamSink {
public:
    CBehaviorEventDescriptor() = default;
    CBehaviorEventDescriptor(const CBehaviorEventDescriptor& other) = default;
    CBehaviorEventDescriptor& operator=(const CBehaviorEventDescriptor& other) = default;
    CBehaviorEventDescriptor(const CString& name, const CString& formalName, const CString& help,
                             const CString& category);

    void AddParam(const CBVSParam& parameter) override { Add(parameter); }

    CString GetName() const { return m_Name; }
    void SetName(const CString& text) { m_Name = text; }
    CString GetFormalName() const { return m_FormalName; }
    void SetFormalName(const CString& text) { m_FormalName = text; }
    CString GetHelp() const { return m_Help; }
    void SetHelp(const CString& text) { m_Help = text; }
    CString GetCategory() const { return m_Category; }
    void SetCategory(const CString& text) { m_Category = text; }
    const CString& GetKey() const { return m_Name; }

    // The four texts, case-sensitive.
    bool operator==(const CBehaviorEventDescriptor& other) const;
    bool operator!=(const CBehaviorEventDescriptor& other) const { return !(*this == other); }

private:
    CString m_Name;
    CString m_FormalName;
    CString m_Help;
    CString m_Category;
};
