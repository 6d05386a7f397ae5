// A scope with the program's own component classes in the class table.
#pragma once

#include <array>

#include "dom/components/ComponentClasses.h"
#include "foundation/values/ComponentTypes.h"
#include "script/engine/ScriptClassTable.h"

// Installs the real component classes for its lifetime (the stand-ins of the
// kinds without a real class stay), then gives the table back as it was.
class CScopedRealComponentClasses {
public:
    CScopedRealComponentClasses()
    {
        for (size_t i = 0; i < kKinds.size(); ++i)
            m_Saved[i] = GetScriptClassRegistration(kKinds[i]);
        InstallComponentScriptClasses();
    }
    ~CScopedRealComponentClasses()
    {
        for (size_t i = 0; i < kKinds.size(); ++i)
            InstallScriptClassRegistration(kKinds[i], m_Saved[i]);
    }
    CScopedRealComponentClasses(const CScopedRealComponentClasses&) = delete;
    CScopedRealComponentClasses& operator=(const CScopedRealComponentClasses&) = delete;

private:
    static constexpr std::array<int32_t, 13> kKinds = {
        kTypeScene, kTypeGroup,    kTypeCamera, kTypeImage, kTypeAnimationTrack, kTypeLayer, kTypeLight,
        kTypeText,  kTypeMaterial, kTypeModel,  kTypeMusic, kTypeSound,          kTypeVideo};
    std::array<CScriptClassRegistration, kKinds.size()> m_Saved{};
};
