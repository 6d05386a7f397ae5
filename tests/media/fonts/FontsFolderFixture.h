// A fonts folder of the test's own ($ZM_FONTS_DIR): copies of DejaVu faces and
// one file that is no font, an empty settings store, and a system font
// lookup that knows only the faces a test gives it.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "foundation/ScratchDirectory.h"
#include "foundation/settings/MemoryRegistryStore.h"
#include "foundation/settings/RegistrySettings.h"
#include "foundation/settings/SystemFontLookup.h"
#include "media/fonts/FontLibrary.h"
#include "media/fonts/FontTestSupport.h"

namespace fonttest {

// A face is found only when the name equals a key of faces exactly, case included. A miss leaves
// path and faceIndex as they were, and a hit reports face 0 of the listed file.
class CListedFontLookup : public ISystemFontLookup {
public:
    bool FindFontFile(const std::string& faceName, std::string& path, int32_t& faceIndex) override
    {
        auto found = faces.find(faceName);
        if (found == faces.end())
            return false;
        path = found->second;
        faceIndex = 0;
        return true;
    }
    std::map<std::string, std::string> faces;  // face name -> file
};

class FontsFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown.
        ASSERT_FALSE(folder.Path().empty());
        for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"})
            AddFont(file, file);
        // With this text file and the directory below, code that scans the folder also meets
        // entries that are not fonts.
        folder.Write("readme.txt", "not a font");
        std::filesystem::create_directory(folder.Path() / "subfolder");
        ::setenv("ZM_FONTS_DIR", folder.Path().c_str(), 1);
        store = std::make_shared<CMemoryRegistryStore>();
        SetRegistryStore(store);
        // The fixture keeps a pointer to the same object it installs, so a test can fill
        // lookup->faces after SetUp.
        lookup = std::make_shared<CListedFontLookup>();
        SetSystemFontLookup(lookup);
    }
    void TearDown() override
    {
        // The store, the lookup and the environment variable are process-wide, so they are reset
        // here, while the scratch folder still exists as a member.
        SetSystemFontLookup(nullptr);
        SetRegistryStore(nullptr);
        ::unsetenv("ZM_FONTS_DIR");
    }

    // A file already called `as` is replaced, so a test can swap the font behind a name. A missing
    // DejaVu file makes copy_file throw.
    void AddFont(const std::string& dejaVuFile, const std::string& as)
    {
        std::filesystem::copy_file(kDejaVuFolder + dejaVuFile, folder.Path() / as,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    CString PathOf(const std::string& name) const { return CString::FromAnsi((folder.Of(name)).c_str()); }
    static int64_t Opens() { return CFontLibrary::Get().GetOpenCount(); }
    static CRegistrySettings Cache() { return CRegistrySettings::ForCurrentUserSubKey(CString(u"ZEVRO_FONTINFO")); }

    CScratchDirectory folder;
    std::shared_ptr<CMemoryRegistryStore> store;
    std::shared_ptr<CListedFontLookup> lookup;
};

}  // namespace fonttest
