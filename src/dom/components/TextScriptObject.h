// The script class "Text": a positioned string. Scripts read and write its
// string, font, size, box, style, alignment and scrolling, and share its
// text and background colours through "Color" objects. Unlike the other
// component classes, a text object whose component is gone answers the
// defaults (0, false, "") instead of failing, and its writes do nothing.
// A text holds no positioned children, so it has no node collections.
#pragma once

#include "foundation/values/ComponentTypes.h"
#include "script/asset/ComponentScriptClass.h"

class CTextScriptObject : public CComponentScriptClass<CTextScriptObject, CNodeScriptObject> {
public:
    static constexpr const char* ClassName = "Text";
    static constexpr int32_t ClassId = kTypeText;
    static constexpr bool Constructible = true;

    static void AddOwnProperties(CScriptPropertyBuilder<CTextScriptObject>& builder);

    const CollectionNameMap& GetCollectionMap() const override;
    // A text object binds to any asset: its properties only read and write
    // the container by identifier.
    void Bind(CVAsset* asset) override;
    void SetPropertyContainer(CPropertyContainer* container) override;
    void Mark(CScriptTracer& tracer) override;

    // Each tiny id stands for one fixed property of the text component.
    CString GetText(int32_t tinyId);
    void SetText(CString value, int32_t tinyId);
    float GetNumber(int32_t tinyId);
    void SetNumber(float value, int32_t tinyId);
    int32_t GetInteger(int32_t tinyId);
    void SetInteger(int32_t value, int32_t tinyId);
    bool GetFlag(int32_t tinyId);
    void SetFlag(bool value, int32_t tinyId);
    CBaseScriptObject* GetColorObject(int32_t tinyId);
    void SetColorObject(CBaseScriptObject* value, int32_t tinyId);

private:
    // The container while bound, else null: nothing here raises for it.
    CPropertyContainer* FindContainer() const;
    // The kept colour objects share the component's colours.
    void PointColorObjects();

    // textColor, backColor; traced.
    CBaseScriptObject* m_Colors[2] = {};
};
